// Times the module's comparisons on strings that this machine holds and
// nobody here wrote, each set a file of one string a line (bench/real.sh
// gathers them). Each routine runs beside glibc's and beside the module's
// own byte loop, which a build with the vector paths off links in under the
// names bytes_mystrcmp and so on, on four pieces of work:
//
//   sort     std::sort of the set, from the same shuffled order every time;
//   sort/8   the same with a count of 8, for the two counted routines;
//   search   std::lower_bound of every string in the set sorted by the same
//            routine;
//   equal    every string against a copy of its own.
//
// Each set is deduplicated, emptied of the empty string and shuffled from a
// fixed seed; a large one is cut to its first --limit strings. Each string
// lies in a heap buffer of exactly its size, allocated in that order, and
// its copy in another, as programs hold them; with --arena the strings are
// packed one after the other in one block instead, and the copies in a
// second. The copies are allocated in another shuffled order, so that a
// string and its copy lie at unrelated offsets in their vector blocks, as
// the two sides of a lookup do: in the order of the strings, every short
// string would lie the same distance from its copy. mystrncmp does not stop
// at a NUL: the sorts take a count past the end of every string, which is
// sound because no two strings of a set are equal, and the other work a
// count of the string's length plus one.
//
// First, for each set, come its lengths and where its sort's comparisons
// were decided: how far into the strings the first differing byte lay, and
// how often the two strings lay at the same offset in their 16- and 32-byte
// blocks. One pass then runs every piece of work on every set once and
// checks its result, and each of --repetitions passes runs them all again,
// every routine and its two peers in turn, the order reversed on every other
// pass. Each figure is the fastest time a piece of work took; last come the
// times and their ratios. --record=FILE appends the times, one piece of work
// a line, for real.sh to give the range over several runs.
//
//   real_bench [--repetitions=N] [--limit=N] [--arena] [--record=FILE] NAME=FILE...
#include <anyform/ctype.hpp>

#include <strings.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The byte loop: the module's routines from a build with the vector paths
// off, their symbols renamed so that they link beside the ones under test.
// They keep the C linkage of the names they had.
extern "C" {
int bytes_mystrcmp(const char* lhs, const char* rhs);
int bytes_mystrncmp(const char* lhs, const char* rhs, int count);
int bytes_mystrcasecmp(const char* lhs, const char* rhs);
int bytes_mystrncasecmp(const char* lhs, const char* rhs, int count);
}

namespace {

// Keeps a result, and keeps the compiler from taking a call out of a loop
// because the memory it reads looks unchanged.
template <class T>
void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// A string of the set and the count a counted routine compares it with:
// its length plus one, the NUL included.
struct Entry {
    const char* string;
    const char* copy;
    int count;
};

// Shuffles from a fixed seed, the same way with every compiler and library.
template <class T>
void shuffle(std::vector<T>& items, std::uint64_t seed) {
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed gives the same order every run
    std::mt19937_64 random(seed);
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random() % i]);
}

// One set of strings, held as a program would hold them.
class Set {
public:
    Set(std::string name, const std::vector<std::string_view>& strings, bool arena)
        : name_(std::move(name)) {
        // Room for everything first, so that the strings' allocations follow
        // one another with nothing of the set's own between them.
        blocks_.reserve(arena ? 2 : 2 * strings.size());
        entries_.reserve(strings.size());
        order_.reserve(strings.size());
        std::size_t total = 0;
        for (const std::string_view s : strings) total += s.size() + 1;
        char* originals = arena ? allocate(total) : nullptr;
        char* copies = arena ? allocate(total) : nullptr;
        for (const std::string_view s : strings) {
            const char* string = hold(s, originals);
            entries_.push_back({string, nullptr, static_cast<int>(s.size()) + 1});
            order_.push_back(string);
        }
        std::vector<std::size_t> placing(strings.size());
        std::iota(placing.begin(), placing.end(), 0);
        shuffle(placing, 2027);
        for (const std::size_t i : placing) entries_[i].copy = hold(strings[i], copies);
    }

    const std::string& name() const { return name_; }
    std::size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    // The strings in their shuffled order, where every sort starts.
    const std::vector<const char*>& order() const { return order_; }

private:
    struct Free {
        void operator()(char* block) const { std::free(block); }
    };

    char* allocate(std::size_t size) {
        auto* block = static_cast<char*>(std::malloc(size));
        if (block == nullptr) throw std::bad_alloc();
        blocks_.emplace_back(block);
        return block;
    }

    // Places `s` and its NUL in a buffer of its own, or next in the arena
    // when there is one.
    const char* hold(std::string_view s, char*& arena) {
        char* to =
            arena != nullptr ? std::exchange(arena, arena + s.size() + 1) : allocate(s.size() + 1);
        std::memcpy(to, s.data(), s.size());
        to[s.size()] = '\0';
        return to;
    }

    std::string name_;
    std::vector<std::unique_ptr<char, Free>> blocks_;
    std::vector<Entry> entries_;
    std::vector<const char*> order_;
};

enum class Work { kSort, kSort8, kSearch, kEqual };
constexpr std::array kWorks = {Work::kSort, Work::kSort8, Work::kSearch, Work::kEqual};
const char* name_of(Work work) {
    switch (work) {
        case Work::kSort: return "sort";
        case Work::kSort8: return "sort/8";
        case Work::kSearch: return "search";
        case Work::kEqual: return "equal";
    }
    return "?";
}

// The sorts' count: past the end of every string.
constexpr int kPastEnd = INT_MAX;
// The equality of a small set is repeated up to about this many calls, so
// that it takes long enough to time.
constexpr std::size_t kEqualCalls = 1000000;

std::size_t equal_passes(const Set& set) {
    return std::max<std::size_t>(1, kEqualCalls / set.size());
}

// Calls a comparison, giving a counted one `count`.
template <auto Compare>
int call(const char* lhs, const char* rhs, [[maybe_unused]] int count) {
    if constexpr (requires { Compare(lhs, rhs); }) {
        return Compare(lhs, rhs);
    } else {
        return Compare(lhs, rhs, count);
    }
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void check(bool holds, const char* what) {
    if (!holds) throw std::runtime_error(what);
}

// Sorts a fresh copy of the shuffled order into `sorted`.
template <auto Compare>
double sort(const Set& set, int count, std::vector<const char*>& sorted, bool checked) {
    const auto less = [count](const char* a, const char* b) {
        return call<Compare>(a, b, count) < 0;
    };
    sorted = set.order();
    const Clock::time_point start = Clock::now();
    std::sort(sorted.begin(), sorted.end(), less);
    const double time = seconds(start);
    keep(sorted.data());
    if (checked)
        check(std::is_sorted(sorted.begin(), sorted.end(), less), "a sort is out of order");
    return time;
}

// Searches for every string, in the shuffled order, in `sorted`, the set
// sorted once by the same routine.
template <auto Compare>
double search(const Set& set, std::vector<const char*>& sorted, bool checked) {
    if (sorted.empty()) sort<Compare>(set, kPastEnd, sorted, false);
    const auto less = [](const char* element, const Entry& key) {
        return call<Compare>(element, key.string, key.count) < 0;
    };
    std::size_t sum = 0;
    const Clock::time_point start = Clock::now();
    for (const Entry& key : set.entries()) {
        sum += static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), key, less) -
                                        sorted.begin());
    }
    const double time = seconds(start);
    keep(sum);
    if (checked) {
        for (const Entry& key : set.entries()) {
            const auto found = std::lower_bound(sorted.begin(), sorted.end(), key, less);
            check(found != sorted.end() && call<Compare>(*found, key.string, key.count) == 0,
                  "a search missed its string");
        }
    }
    return time;
}

// Compares every string with its copy, the whole set `passes` times.
template <auto Compare>
double equal(const Set& set, bool checked) {
    const std::size_t passes = equal_passes(set);
    std::size_t same = 0;
    const Clock::time_point start = Clock::now();
    for (std::size_t pass = 0; pass < passes; ++pass) {
        for (const Entry& e : set.entries()) {
            if (call<Compare>(e.string, e.copy, e.count) == 0) ++same;
        }
        keep(same);
    }
    const double time = seconds(start);
    if (checked) check(same == passes * set.size(), "a string differs from its copy");
    return time;
}

// Runs one piece of work with one routine; `scratch` is the work's own
// vector, which keeps the sorted set of a search from one run to the next.
template <auto Compare>
double run(Work work, const Set& set, std::vector<const char*>& scratch, bool checked) {
    switch (work) {
        case Work::kSort: return sort<Compare>(set, kPastEnd, scratch, checked);
        case Work::kSort8: return sort<Compare>(set, 8, scratch, checked);
        case Work::kSearch: return search<Compare>(set, scratch, checked);
        case Work::kEqual: return equal<Compare>(set, checked);
    }
    return 0;
}

using Runner = double (*)(Work, const Set&, std::vector<const char*>&, bool);

// Each of ours with its two peers: glibc's routine and the byte loop's.
constexpr int kPeers = 3;
struct Routine {
    const char* name;
    bool counted;
    std::array<Runner, kPeers> runners;  // ours, glibc's, the byte loop's
};
const std::array kRoutines = {
    Routine{"mystrcmp", false, {run<mystrcmp>, run<std::strcmp>, run<bytes_mystrcmp>}},
    Routine{"mystrncmp", true, {run<mystrncmp>, run<std::strncmp>, run<bytes_mystrncmp>}},
    Routine{"mystrcasecmp", false, {run<mystrcasecmp>, run<strcasecmp>, run<bytes_mystrcasecmp>}},
    Routine{
        "mystrncasecmp", true, {run<mystrncasecmp>, run<strncasecmp>, run<bytes_mystrncasecmp>}},
};

// One piece of work with one routine on one set, and its fastest time for
// each peer.
struct Cell {
    const Set* set;
    Work work;
    const Routine* routine;
    std::array<std::vector<const char*>, kPeers> scratch;
    std::array<double, kPeers> fastest;
};

// Times every piece of work on every set. Each pass runs them all, so that
// the repetitions of each one are spread over the whole time the benchmark
// runs: a stretch of time in which the machine is slower then holds a few
// of them, not all.
std::vector<Cell> time_all(const std::vector<Set>& sets, int repetitions) {
    std::vector<Cell> cells;
    for (const Set& set : sets) {
        for (const Work work : kWorks) {
            for (const Routine& routine : kRoutines) {
                if (work == Work::kSort8 && !routine.counted) continue;
                cells.push_back({&set, work, &routine, {}, {}});
                cells.back().fastest.fill(std::numeric_limits<double>::infinity());
            }
        }
    }
    const auto pass = [&](bool checked, bool reversed) {
        for (std::size_t k = 0; k < cells.size() * kPeers; ++k) {
            const std::size_t i = reversed ? cells.size() * kPeers - 1 - k : k;
            Cell& cell = cells[i / kPeers];
            const std::size_t peer = i % kPeers;
            const double time =
                cell.routine->runners[peer](cell.work, *cell.set, cell.scratch[peer], checked);
            if (!checked) cell.fastest[peer] = std::min(cell.fastest[peer], time);
        }
    };
    pass(true, false);
    for (int r = 0; r < repetitions; ++r) pass(false, r % 2 == 1);
    return cells;
}

// Whether two strings lie at the same offset in their blocks of `width`
// bytes, a power of two: the vector paths' cheaper case.
bool same_offset(const char* a, const char* b, std::uintptr_t width) {
    return (reinterpret_cast<std::uintptr_t>(a) ^ reinterpret_cast<std::uintptr_t>(b)) % width == 0;
}

// Where the comparisons of the sort were decided: the histogram of the
// first differing byte's position, with buckets 0, 1, 2, 3, 4-7, 8-15,
// 16-31, 32-63 and 64 on.
struct Decided {
    std::array<std::size_t, 9> buckets{};
    std::size_t calls = 0;
    double positions = 0;
    std::size_t same16 = 0;  // pairs at the same offset in their 16-byte blocks
    std::size_t same32 = 0;
};
constexpr std::array<const char*, 9> kBuckets = {"0",    "1",     "2",     "3",  "4-7",
                                                 "8-15", "16-31", "32-63", "64+"};

Decided decided(const Set& set) {
    Decided d;
    std::vector<const char*> order = set.order();
    std::sort(order.begin(), order.end(), [&d](const char* a, const char* b) {
        std::size_t i = 0;
        while (a[i] == b[i] && a[i] != '\0') ++i;
        ++d.calls;
        d.positions += static_cast<double>(i);
        ++d.buckets[i < 4 ? i : std::min<std::size_t>(8, 1 + std::bit_width(i))];
        if (same_offset(a, b, 16)) ++d.same16;
        if (same_offset(a, b, 32)) ++d.same32;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    });
    return d;
}

double percent(std::size_t part, std::size_t whole) {
    return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void print_decided(const Decided& d) {
    std::printf("  where the sort's comparisons were decided, by the first differing byte:\n  ");
    for (const char* bucket : kBuckets) std::printf(" %6s", bucket);
    std::printf("   mean\n  ");
    for (const std::size_t n : d.buckets) std::printf(" %5.1f%%", percent(n, d.calls));
    std::printf(" %6.2f\n", d.positions / static_cast<double>(d.calls));
    std::printf(
        "  the two strings at the same offset in their blocks: %.1f%% of 16 bytes, %.1f%% of 32\n",
        percent(d.same16, d.calls), percent(d.same32, d.calls));
}

void print_cells(const std::vector<Cell>& cells, std::FILE* record) {
    const Set* set = nullptr;
    for (const Cell& c : cells) {
        if (c.set != set) {
            set = c.set;
            std::printf("\n%s\n  %-7s %-14s %9s %9s %9s %7s %7s\n", set->name().c_str(), "work",
                        "routine", "ours ms", "glibc ms", "bytes ms", "/glibc", "/bytes");
        }
        const auto& t = c.fastest;
        std::printf("  %-7s %-14s %9.3f %9.3f %9.3f %7.2f %7.2f\n", name_of(c.work),
                    c.routine->name, t[0] * 1e3, t[1] * 1e3, t[2] * 1e3, t[0] / t[1], t[0] / t[2]);
        if (record != nullptr) {
            check(std::fprintf(record, "%s\t%s\t%s\t%.9g\t%.9g\t%.9g\n", set->name().c_str(),
                               name_of(c.work), c.routine->name, t[0], t[1], t[2]) > 0,
                  "the record could not be written");
        }
    }
}

// The lengths at the 10th, 50th and 90th percentile and the longest.
void print_lengths(const Set& set) {
    std::vector<int> lengths;
    for (const Entry& e : set.entries()) lengths.push_back(e.count - 1);
    std::sort(lengths.begin(), lengths.end());
    const auto at = [&](std::size_t tenths) { return lengths[(lengths.size() - 1) * tenths / 10]; };
    std::printf(
        "  lengths %d, %d and %d bytes at the 10th, 50th and 90th percentile, %d the longest\n",
        at(1), at(5), at(9), lengths.back());
}

// The lines of a file, each once, without the empty one, in byte order.
// `text` keeps the bytes they point into.
std::vector<std::string_view> distinct_lines(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
    std::array<char, 1 << 16> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        text.append(buffer.data(), n);
    const bool failed = std::ferror(file) != 0;
    static_cast<void>(std::fclose(file));  // read only: nothing is lost if it fails
    if (failed) throw std::runtime_error(std::string("cannot read ") + path);

    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        // A line with a NUL in it is no string.
        if (!line.empty() && line.find('\0') == std::string_view::npos) lines.push_back(line);
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Sets smaller than this take too little time to measure.
constexpr std::size_t kFewest = 1000;

struct Options {
    int repetitions = 9;
    std::size_t limit = 100000;
    bool arena = false;
    const char* record = nullptr;
    std::vector<std::pair<std::string, const char*>> sets;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto number = [&](std::string_view prefix) {
            return std::strtoull(argv[i] + prefix.size(), nullptr, 10);
        };
        if (arg.starts_with("--repetitions=")) {
            o.repetitions = static_cast<int>(number("--repetitions="));
        } else if (arg.starts_with("--limit=")) {
            o.limit = number("--limit=");
        } else if (arg == "--arena") {
            o.arena = true;
        } else if (arg.starts_with("--record=")) {
            o.record = argv[i] + std::strlen("--record=");
        } else if (const std::size_t eq = arg.find('=');
                   eq != 0 && eq != std::string_view::npos && !arg.starts_with("--")) {
            o.sets.emplace_back(std::string(arg.substr(0, eq)), argv[i] + eq + 1);
        } else {
            throw std::runtime_error(
                "usage: real_bench [--repetitions=N] [--limit=N] [--arena] "
                "[--record=FILE] NAME=FILE...");
        }
    }
    check(o.repetitions > 0 && o.limit > 0, "--repetitions and --limit take a number above 0");
    return o;
}

// Loads a set and says what it holds; a set too small to time is skipped.
void load(const std::string& name, const char* path, const Options& o, std::vector<Set>& sets) {
    std::string text;
    std::vector<std::string_view> lines = distinct_lines(path, text);
    std::printf("\n%s: %zu distinct strings", name.c_str(), lines.size());
    if (lines.size() < kFewest) {
        std::printf(", too few to time (fewer than %zu): skipped\n", kFewest);
        return;
    }
    shuffle(lines, 2026);
    if (lines.size() > o.limit) {
        std::printf(", timed on the first %zu of their shuffled order", o.limit);
        lines.resize(o.limit);
    }
    std::printf("\n");
    const Set& set = sets.emplace_back(name, lines, o.arena);
    print_lengths(set);
    print_decided(decided(set));
    const auto level =
        std::count_if(set.entries().begin(), set.entries().end(),
                      [](const Entry& e) { return same_offset(e.string, e.copy, 32); });
    std::printf(
        "  equal compares every string with its copy %zu times; %.1f%% of the pairs lie at the "
        "same offset in their 32-byte blocks\n",
        equal_passes(set), percent(static_cast<std::size_t>(level), set.size()));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        std::printf(
            "the fastest of %d interleaved repetitions, each string %s\n", o.repetitions,
            o.arena ? "packed in one block with the others" : "in a heap buffer of its own size");
        std::FILE* record = o.record == nullptr ? nullptr : std::fopen(o.record, "a");
        if (o.record != nullptr && record == nullptr)
            throw std::runtime_error("cannot open the record");
        std::vector<Set> sets;
        sets.reserve(o.sets.size());
        for (const auto& [name, path] : o.sets) load(name, path, o, sets);
        // What is known so far shows before the timing starts.
        check(std::fflush(stdout) == 0, "the report could not be written");
        print_cells(time_all(sets, o.repetitions), record);
        if (record != nullptr && std::fclose(record) != 0)
            throw std::runtime_error("cannot write the record");
    } catch (const std::exception& e) {
        static_cast<void>(std::fprintf(stderr, "real_bench: %s\n", e.what()));
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return 1;
    return 0;
}
