// Times the module's comparisons beside glibc's on strings that are equal up
// to their last byte, then prints each routine's time as a ratio to glibc's:
//
//   8 to 65536 bytes, both strings aligned to 64 bytes, the short ones at
//   16 points of a page;
//   4096 bytes, the left string 3 and the right one 10 bytes past 64;
//   a mix of 512 pairs of random lengths 0 to 32 at random offsets;
//
// and the same ratios again of each vector path the routines do not take on
// this CPU, through the list of paths (src/ctype_paths.hpp). The
// case-insensitive routines are also timed on accented text at 64, 256 and
// 4096 bytes, which glibc does not fold, as ratios to the same calls on
// ASCII letters, to glibc's on those, and to the module's byte loop.
//
//   ctype_bench [--record=FILE] [benchmark options]
//   ctype_bench --summarize FILE...
//
// --record appends each benchmark's fastest repetition to FILE, a line of
// name and nanoseconds each. --summarize runs nothing: it takes each FILE
// for one build of the benchmark, a placement of its code, with its fastest
// time of each benchmark over the file's lines, and prints each ratio as
// the median of the placements' ratios, with the lowest and the highest.
#include <anyform/ctype.hpp>

#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ctype_paths.hpp"
#include "pair_text.hpp"

namespace {

// The text of a pair (pair_text.hpp).
enum class Text { kAscii, kAccented };

// The pairs one benchmark compares, in 64-byte aligned memory of their own.
// For the case-insensitive routines the right side is in capitals, so every
// byte goes through the fold.
class Pairs {
public:
    struct Pair {
        const char* lhs;
        const char* rhs;
        int count;  // the strings' length, the bounded routines' count
    };

    // Pairs of `size` bytes at the offsets given. A string's time depends
    // on where in its page it lies, so short ones are placed at 16 points of
    // a page, 256 bytes apart, and taken in turn.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): size+left+right, as the names read
    Pairs(std::size_t size, std::size_t left_offset, std::size_t right_offset, bool caseless,
          Text text = Text::kAscii)
        : memory_(places(size) * (kPage + 256) + 2 * stride(size) + kPage) {
        for (std::size_t place = 0; place < places(size); ++place) {
            char* lhs = base() + place * (kPage + 256) + left_offset;
            char* rhs = base() + place * (kPage + 256) + stride(size) + right_offset;
            pair_text::fill(lhs, rhs, size, caseless, text == Text::kAccented);
            pairs_.push_back({lhs, rhs, static_cast<int>(size)});
        }
    }

    // `n` pairs of random lengths from 0 to 32 at random offsets.
    Pairs(int n, bool caseless) : memory_(static_cast<std::size_t>(n) * 256 + kPage) {
        // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed times the same pairs every run
        std::mt19937 random(2026);
        for (int i = 0; i < n; ++i) {
            const std::size_t size = random() % 33;
            char* lhs = base() + static_cast<std::size_t>(i) * 256 + random() % 64;
            char* rhs = base() + static_cast<std::size_t>(i) * 256 + 128 + random() % 64;
            pair_text::fill(lhs, rhs, size, caseless, false);
            pairs_.push_back({lhs, rhs, static_cast<int>(size)});
        }
    }

    const Pair& operator[](std::size_t i) const { return pairs_[i % pairs_.size()]; }

private:
    // Room for a string of `size` bytes and up to 64 bytes of offset, in
    // whole 64-byte blocks.
    static std::size_t stride(std::size_t size) { return (size + 1 + 63) / 64 * 64 + 64; }
    // The memory starts on a page boundary, so that where the strings lie in
    // their pages repeats from run to run.
    static constexpr std::size_t kPage = 4096;
    static std::size_t places(std::size_t size) { return size <= 256 ? 16 : 1; }
    char* base() {
        const auto misalignment = reinterpret_cast<std::uintptr_t>(memory_.data()) % kPage;
        return memory_.data() + (kPage - misalignment) % kPage;
    }

    std::vector<char> memory_;
    std::vector<Pair> pairs_;
};

// Times a comparison over a benchmark's pairs, one pair an iteration,
// through a pointer as a program calls the routines, through the PLT; the
// bounded routines get the strings' length as their count.
template <class Routine>
void compare(benchmark::State& state, Routine* routine, const Pairs* pairs) {
    std::size_t i = 0;
    for (auto _ : state) {
        const Pairs::Pair& p = (*pairs)[i++];
        const char* lhs = p.lhs;
        const char* rhs = p.rhs;
        benchmark::DoNotOptimize(lhs);
        benchmark::DoNotOptimize(rhs);
        if constexpr (requires { routine(lhs, rhs); }) {
            benchmark::DoNotOptimize(routine(lhs, rhs));
        } else {
            benchmark::DoNotOptimize(routine(lhs, rhs, p.count));
        }
    }
}

// A path's name in small or in capital letters, as "sse2" or "SSE2".
std::string spelt(const anyform::PathEntry& path, bool capitals) {
    std::string name;
    for (const char* c = path.name; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        name += static_cast<char>(capitals ? std::toupper(byte) : std::tolower(byte));
    }
    return name;
}
// The names of a path's own benchmarks end in its name, as "-sse2": the
// vector paths of the build other than the one the routines take here, and
// the byte loop on accented text.
std::string suffix_of(const anyform::PathEntry& path) {
    return std::string("-").append(spelt(path, false));
}
bool timed_apart(const anyform::PathEntry& path) {
    return path.path != anyform::Path::kBytes && path.path != anyform::choose_path() &&
           anyform::has_path(path.path);
}

// Each of ours, the peer it is measured against, and whether it folds.
struct Routine {
    const char* ours;
    const char* peer;
    bool caseless;
};
constexpr Routine kRoutines[] = {
    {"mystrcmp", "strcmp", false},
    {"mystrncmp", "strncmp", false},
    {"mystrcasecmp", "strcasecmp", true},
    {"mystrncasecmp", "strncasecmp", true},
};

// The cases of the table, by the name their benchmarks take and the one
// their column shows, with how their pairs are made.
struct Case {
    std::string name, label;
    std::unique_ptr<Pairs> exact, caseless;
};

constexpr const char* kDash = "\xE2\x80\x93";  // an en dash, in UTF-8

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const std::size_t size : {8, 16, 64, 256, 4096, 65536}) {
        all.push_back({std::to_string(size), std::to_string(size).append(" B"),
                       std::make_unique<Pairs>(size, 0, 0, false),
                       std::make_unique<Pairs>(size, 0, 0, true)});
    }
    all.push_back({"4096+3+10", "4096 B, offsets 3 and 10",
                   std::make_unique<Pairs>(4096, 3, 10, false),
                   std::make_unique<Pairs>(4096, 3, 10, true)});
    all.push_back({"mix0-32", std::string("mix 0").append(kDash).append("32 B"),
                   std::make_unique<Pairs>(512, false), std::make_unique<Pairs>(512, true)});
    return all;
}

// The sizes of accented text, each with the ASCII case of its size.
constexpr std::size_t kAccentedSizes[] = {64, 256, 4096};
std::string accented_name(std::size_t size) {
    return std::string("accented").append(std::to_string(size));
}

// A benchmark's name: the routine's, its path's suffix, and its case.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the name's parts, in the order it has them
std::string name_of(std::string_view routine, std::string_view suffix, std::string_view column) {
    std::string name(routine);
    name.append(suffix).append("/").append(column);
    return name;
}

// Each benchmark's fastest repetition, in nanoseconds, by name: of one run,
// or of the runs of one placement.
using Times = std::map<std::string, double>;

// The tables of ratios, over one or more placements' times: each cell is
// the median of the placements' ratios (of an even number, the mean of the
// two in the middle), with the lowest and the highest, or a placement's
// ratio when there is one. A cell that no placement timed both sides of
// shows "-".
class Tables {
public:
    // The columns of the main tables: each case's name and label.
    using Columns = std::vector<std::pair<std::string, std::string>>;

    Tables(Columns columns, std::vector<Times> placements)
        : columns_(std::move(columns)), placements_(std::move(placements)) {}

    void print() const {
        std::vector<std::string> labels;
        for (const auto& column : columns_) labels.push_back(column.second);
        const std::string what = "time \xC3\xB7 glibc's time, fastest repetition of each";
        table(std::string("the routines, ").append(what).append(over()), labels, glibc_rows(""));
        for (const anyform::PathEntry& path : anyform::kPaths) {
            if (!timed_apart(path)) continue;
            std::string title = "the ";
            title.append(spelt(path, true)).append(" path, ").append(what).append(over());
            table(title, labels, glibc_rows(suffix_of(path)));
        }
        accented();
    }

private:
    struct Row {
        std::string label;
        std::vector<std::pair<std::string, std::string>> cells;  // ours and the peer, by name
    };

    // How the cells are made, when there are placements to make them over.
    std::string over() const {
        if (placements_.size() < 2) return "";
        return std::string(": the median over ")
            .append(std::to_string(placements_.size()))
            .append(" placements (lowest\xE2\x80\x93highest)");
    }

    // A row's label: the routine, and the path when it is one timed apart.
    static std::string label_of(const Routine& r, const std::string& path) {
        std::string label = std::string("`").append(r.ours).append("`");
        if (!path.empty()) label.append(", ").append(path);
        return label;
    }

    // Each routine's cells on a path (its benchmarks' suffix), against
    // glibc's routine.
    std::vector<Row> glibc_rows(const std::string& suffix) const {
        std::vector<Row> rows;
        for (const Routine& r : kRoutines) {
            Row row{label_of(r, ""), {}};
            for (const auto& column : columns_) {
                row.cells.emplace_back(name_of(r.ours, suffix, column.first),
                                       name_of(r.peer, "", column.first));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The case-insensitive calls on accented text, of the routines and of
    // each path timed apart, against the same calls on ASCII letters,
    // glibc's on those, and the byte loop's on the same text.
    void accented() const {
        std::vector<std::string> labels;
        for (const std::size_t size : kAccentedSizes) {
            labels.push_back(std::to_string(size).append(" B"));
        }
        std::vector<std::pair<std::string, std::string>> paths = {{"", ""}};
        for (const anyform::PathEntry& path : anyform::kPaths) {
            if (timed_apart(path)) paths.emplace_back(suffix_of(path), spelt(path, true));
        }
        // What each table divides by: the benchmark, by name, of the
        // routine `r` on the path of `suffix` on `size` bytes of accented text.
        struct Against {
            const char* title;
            std::string (*peer)(const Routine& r, const std::string& suffix, std::size_t size);
        };
        const Against against[] = {
            {"the same call's on ASCII letters",
             [](const Routine& r, const std::string& suffix, std::size_t size) {
                 return name_of(r.ours, suffix, std::to_string(size));
             }},
            {"glibc's on ASCII letters (it does not fold these)",
             [](const Routine& r, const std::string&, std::size_t size) {
                 return name_of(r.peer, "", std::to_string(size));
             }},
            {"the byte loop's on the same text",
             [](const Routine& r, const std::string&, std::size_t size) {
                 const std::string bytes = suffix_of(anyform::entry_of(anyform::Path::kBytes));
                 return name_of(r.ours, bytes, accented_name(size));
             }},
        };
        for (const auto& [title, peer] : against) {
            std::vector<Row> rows;
            for (const auto& [suffix, name] : paths) {
                for (const Routine& r : kRoutines) {
                    if (!r.caseless) continue;
                    Row row{label_of(r, name), {}};
                    for (const std::size_t size : kAccentedSizes) {
                        row.cells.emplace_back(name_of(r.ours, suffix, accented_name(size)),
                                               peer(r, suffix, size));
                    }
                    rows.push_back(std::move(row));
                }
            }
            table(std::string("the case-insensitive calls on accented text (\xC3\xA4 \xC3\xB6 "
                              "\xC3\xBC \xC3\xA9 \xC3\xA8 \xC3\xAD \xC3\xAC \xC3\xB3 "
                              "\xC3\xB2 \xC3\xBA \xC3\xB9 against their capitals), time "
                              "\xC3\xB7 ")
                      .append(title)
                      .append(over()),
                  labels, rows);
        }
    }

    void table(const std::string& title, const std::vector<std::string>& labels,
               const std::vector<Row>& rows) const {
        std::printf("\n%s\n\n| routine |", title.c_str());
        for (const std::string& label : labels) std::printf(" %s |", label.c_str());
        std::printf("\n|---|");
        for (std::size_t i = 0; i < labels.size(); ++i) std::printf("---|");
        std::printf("\n");
        for (const Row& row : rows) {
            std::printf("| %s |", row.label.c_str());
            for (const auto& [ours, peer] : row.cells) {
                std::printf(" %s |", cell(ours, peer).c_str());
            }
            std::printf("\n");
        }
    }

    std::string cell(const std::string& ours, const std::string& peer) const {
        std::vector<double> ratios;
        for (const Times& times : placements_) {
            const auto a = times.find(ours);
            const auto b = times.find(peer);
            if (a != times.end() && b != times.end()) ratios.push_back(a->second / b->second);
        }
        if (ratios.empty()) return "-";
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        const double median = (ratios[(n - 1) / 2] + ratios[n / 2]) / 2;
        char text[64];
        if (n == 1) {
            static_cast<void>(std::snprintf(text, sizeof text, "%.2f", median));
        } else {
            static_cast<void>(std::snprintf(text, sizeof text, "%.2f (%.2f\xE2\x80\x93%.2f)",
                                            median, ratios.front(), ratios.back()));
        }
        return text;
    }

    Columns columns_;
    std::vector<Times> placements_;
};

// The console report, then the tables of ratios of CPU times from the
// fastest repetition of each benchmark, the one least disturbed by a busy
// machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(Tables::Columns columns) : columns_(std::move(columns)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool fastest = run.run_type == Run::RT_Iteration ||
                                 (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
            if (!fastest || run.error_occurred) continue;
            const double ns = run.GetAdjustedCPUTime();
            auto [it, fresh] = best_.emplace(run.run_name.function_name, ns);
            if (!fresh && ns < it->second) it->second = ns;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        Tables(columns_, {best_}).print();
    }

    const Times& best() const { return best_; }

private:
    Tables::Columns columns_;
    Times best_;
};

// Appends each time to the record; false when it could not be written.
bool record(const char* file, const Times& times) {
    std::FILE* out = std::fopen(file, "a");
    if (out == nullptr) return false;
    bool written = true;
    for (const auto& [name, ns] : times) {
        written = std::fprintf(out, "%s\t%.9g\n", name.c_str(), ns) > 0 && written;
    }
    return std::fclose(out) == 0 && written;
}

// A placement's times, the fastest of each name over the file's lines;
// false when the file cannot be read or a line is not a record's.
bool read_times(const char* file, Times& times) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        char* end = nullptr;
        const double ns = std::strtod(line.c_str() + tab + 1, &end);
        if (end == line.c_str() + tab + 1 || *end != '\0') return false;
        auto [it, fresh] = times.emplace(line.substr(0, tab), ns);
        if (!fresh && ns < it->second) it->second = ns;
    }
    return in.eof() && !times.empty();
}

int summarize(Tables::Columns columns, int files, char** names) {
    std::vector<Times> placements;
    for (int i = 0; i < files; ++i) {
        Times times;
        if (!read_times(names[i], times)) {
            static_cast<void>(
                std::fprintf(stderr, "ctype_bench: %s holds no record of times\n", names[i]));
            return 1;
        }
        placements.push_back(std::move(times));
    }
    Tables(std::move(columns), std::move(placements)).print();
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

// Registers every benchmark: each case's, through the routines, glibc's
// and each path timed apart, and accented text's, through the routines,
// each path timed apart and the byte loop. `accented` keeps those pairs.
void register_all(const std::vector<Case>& all, std::vector<std::unique_ptr<Pairs>>& accented) {
    const auto fastest = [](benchmark::internal::Benchmark* b) {
        b->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
    };
    const auto add = [&](std::string_view routine_name, std::string_view suffix,
                         std::string_view column, auto routine, const Pairs* pairs) {
        benchmark::RegisterBenchmark(name_of(routine_name, suffix, column).c_str(),
                                     compare<std::remove_pointer_t<decltype(routine)>>, routine,
                                     pairs)
            ->Apply(fastest);
    };
    for (const Case& c : all) {
        const Pairs* exact = c.exact.get();
        const Pairs* caseless = c.caseless.get();
        add("mystrcmp", "", c.name, mystrcmp, exact);
        add("strcmp", "", c.name, std::strcmp, exact);
        add("mystrncmp", "", c.name, mystrncmp, exact);
        add("strncmp", "", c.name, std::strncmp, exact);
        add("mystrcasecmp", "", c.name, mystrcasecmp, caseless);
        add("strcasecmp", "", c.name, strcasecmp, caseless);
        add("mystrncasecmp", "", c.name, mystrncasecmp, caseless);
        add("strncasecmp", "", c.name, strncasecmp, caseless);
        for (const anyform::PathEntry& path : anyform::kPaths) {
            if (!timed_apart(path)) continue;
            const std::string suffix = suffix_of(path);
            add("mystrcmp", suffix, c.name, path.routines.cmp, exact);
            add("mystrncmp", suffix, c.name, path.routines.ncmp, exact);
            add("mystrcasecmp", suffix, c.name, path.routines.casecmp, caseless);
            add("mystrncasecmp", suffix, c.name, path.routines.ncasecmp, caseless);
        }
    }
    for (const std::size_t size : kAccentedSizes) {
        const Pairs* pairs =
            accented.emplace_back(std::make_unique<Pairs>(size, 0, 0, true, Text::kAccented)).get();
        const std::string column = accented_name(size);
        add("mystrcasecmp", "", column, mystrcasecmp, pairs);
        add("mystrncasecmp", "", column, mystrncasecmp, pairs);
        for (const anyform::PathEntry& path : anyform::kPaths) {
            if (!timed_apart(path) && path.path != anyform::Path::kBytes) continue;
            const std::string suffix = suffix_of(path);
            add("mystrcasecmp", suffix, column, path.routines.casecmp, pairs);
            add("mystrncasecmp", suffix, column, path.routines.ncasecmp, pairs);
        }
    }
}

// Takes --record=FILE, ours, out of the arguments, for Google Benchmark to
// have the rest; the file, or null.
const char* take_record(int& argc, char** argv) {
    const char* file = nullptr;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--record=")) {
            file = argv[i] + std::strlen("--record=");
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Case> all = cases();
    Tables::Columns columns;
    for (const Case& c : all) columns.emplace_back(c.name, c.label);
    if (argc >= 2 && std::string_view(argv[1]) == "--summarize") {
        if (argc == 2) {
            static_cast<void>(std::fputs("usage: ctype_bench --summarize FILE...\n", stderr));
            return 2;
        }
        return summarize(std::move(columns), argc - 2, argv + 2);
    }
    const char* record_file = take_record(argc, argv);
    std::vector<std::unique_ptr<Pairs>> accented;
    register_all(all, accented);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(columns));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (record_file != nullptr && !record(record_file, reporter.best())) {
        static_cast<void>(std::fprintf(
            stderr, "ctype_bench: the times could not be written to %s\n", record_file));
        return 1;
    }
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
