// Times the module's comparisons beside glibc's on strings that are equal up
// to their last byte, then prints each routine's time as a ratio to glibc's:
//
//   8 to 65536 bytes, both strings aligned to 64 bytes, the short ones at
//   16 points of a page;
//   4096 bytes, the left string 3 and the right one 10 bytes past 64;
//   a mix of 512 pairs of random lengths 0 to 32 at random offsets;
//   4096 bytes of ä against Ä, which glibc does not fold, as a ratio to the
//   module's own byte loop;
//
// and the same ratios again of each vector path the routines do not take on
// this CPU, through the list of paths (src/ctype_paths.hpp).
#include <anyform/ctype.hpp>

#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ctype_paths.hpp"

namespace {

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

    // Pairs of `size` bytes at the offsets given, or of ä against Ä. A
    // string's time depends on where in its page it lies, so short ones are
    // placed at 16 points of a page, 256 bytes apart, and taken in turn.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): size+left+right, as the names read
    Pairs(std::size_t size, std::size_t left_offset, std::size_t right_offset, bool caseless,
          bool latin1 = false)
        : memory_(places(size) * (kPage + 256) + 2 * stride(size) + kPage) {
        for (std::size_t place = 0; place < places(size); ++place) {
            char* lhs = base() + place * (kPage + 256) + left_offset;
            char* rhs = base() + place * (kPage + 256) + stride(size) + right_offset;
            fill(lhs, rhs, size, caseless, latin1);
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
            fill(lhs, rhs, size, caseless, false);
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

    static void fill(char* lhs, char* rhs, std::size_t size, bool caseless, bool latin1) {
        std::memset(lhs, latin1 ? '\xE4' : 'a', size);                   // ä
        std::memset(rhs, latin1 ? '\xC4' : caseless ? 'A' : 'a', size);  // Ä
        lhs[size] = rhs[size] = '\0';
        if (size > 0 && !latin1) rhs[size - 1] = caseless ? 'B' : 'b';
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

// The names of a path's own benchmarks end in its name, as "-sse2": the
// vector paths of the build other than the one the routines take here.
std::string suffix_of(const anyform::PathEntry& path) {
    std::string suffix = "-";
    for (const char* c = path.name; *c != '\0'; ++c) {
        suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return suffix;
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

// The cases of the table, by name, with how their pairs are made.
struct Case {
    std::string name;
    std::unique_ptr<Pairs> exact, caseless;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const std::size_t size : {8, 16, 64, 256, 4096, 65536}) {
        all.push_back({std::to_string(size), std::make_unique<Pairs>(size, 0, 0, false),
                       std::make_unique<Pairs>(size, 0, 0, true)});
    }
    all.push_back({"4096+3+10", std::make_unique<Pairs>(4096, 3, 10, false),
                   std::make_unique<Pairs>(4096, 3, 10, true)});
    all.push_back(
        {"mix0-32", std::make_unique<Pairs>(512, false), std::make_unique<Pairs>(512, true)});
    return all;
}

// The console report, then a table of ratios of CPU times from the fastest
// repetition of each benchmark, the one least disturbed by a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::string> columns) : columns_(std::move(columns)) {}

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
        table("time / glibc's time, fastest repetition of each", "");
        for (const anyform::PathEntry& path : anyform::kPaths) {
            if (!timed_apart(path)) continue;
            const std::string title = std::string("the ") + path.name +
                                      " path's time / glibc's time, fastest repetition of each";
            table(title.c_str(), suffix_of(path));
        }
        std::printf("\ntime / the byte loop's time, 4096 bytes of \xC3\xA4 against \xC3\x84\n");
        for (const char* routine : {"mystrcasecmp", "mystrncasecmp"}) {
            std::printf("%-14s", routine);
            print(std::string(routine) + "/latin1", std::string(routine) + "-bytes/latin1");
            std::printf("\n");
        }
    }

private:
    // One table of ratios, of the routines whose names end in `suffix`.
    void table(const char* title, std::string_view suffix) const {
        std::printf("\n%s\n%-14s", title, "routine");
        for (const std::string& column : columns_) std::printf(" %9s", column.c_str());
        std::printf("\n");
        for (const Routine& r : kRoutines) {
            std::printf("%-14s", r.ours);
            for (const std::string& column : columns_) {
                std::string ours = r.ours;
                ours.append(suffix).append("/").append(column);
                print(ours, std::string(r.peer).append("/").append(column));
            }
            std::printf("\n");
        }
    }

    void print(const std::string& ours, const std::string& peer) const {
        const auto a = best_.find(ours);
        const auto b = best_.find(peer);
        if (a == best_.end() || b == best_.end()) {
            std::printf(" %9s", "-");
        } else {
            std::printf(" %9.2f", a->second / b->second);
        }
    }

    std::vector<std::string> columns_;
    std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto fastest = [](benchmark::internal::Benchmark* b) {
        b->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
    };
    const std::vector<Case> all = cases();
    std::vector<std::string> columns;
    for (const Case& c : all) {
        columns.push_back(c.name);
        const auto add = [&](const char* name, auto routine, bool caseless) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + c.name).c_str(),
                                         compare<std::remove_pointer_t<decltype(routine)>>, routine,
                                         caseless ? c.caseless.get() : c.exact.get())
                ->Apply(fastest);
        };
        add("mystrcmp", mystrcmp, false);
        add("strcmp", std::strcmp, false);
        add("mystrncmp", mystrncmp, false);
        add("strncmp", std::strncmp, false);
        add("mystrcasecmp", mystrcasecmp, true);
        add("strcasecmp", strcasecmp, true);
        add("mystrncasecmp", mystrncasecmp, true);
        add("strncasecmp", strncasecmp, true);
        for (const anyform::PathEntry& path : anyform::kPaths) {
            if (!timed_apart(path)) continue;
            const std::string suffix = suffix_of(path);
            add(("mystrcmp" + suffix).c_str(), path.routines.cmp, false);
            add(("mystrncmp" + suffix).c_str(), path.routines.ncmp, false);
            add(("mystrcasecmp" + suffix).c_str(), path.routines.casecmp, true);
            add(("mystrncasecmp" + suffix).c_str(), path.routines.ncasecmp, true);
        }
    }
    const Pairs latin1(4096, 0, 0, true, true);
    const anyform::PathRoutines& bytes = anyform::entry_of(anyform::Path::kBytes).routines;
    const auto add_latin1 = [&](const char* name, auto routine) {
        benchmark::RegisterBenchmark(name, compare<std::remove_pointer_t<decltype(routine)>>,
                                     routine, &latin1)
            ->Apply(fastest);
    };
    add_latin1("mystrcasecmp/latin1", mystrcasecmp);
    add_latin1("mystrcasecmp-bytes/latin1", bytes.casecmp);
    add_latin1("mystrncasecmp/latin1", mystrncasecmp);
    add_latin1("mystrncasecmp-bytes/latin1", bytes.ncasecmp);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(columns);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
