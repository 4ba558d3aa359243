// Times the module's comparisons beside glibc's on strings of 8, 64 and
// 4096 bytes that are equal up to their last byte, then prints each
// routine's time as a ratio to glibc's.
#include <anyform/ctype.hpp>

#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The two strings of one size: for the case-insensitive routines the right
// one is in capitals, so every byte goes through the fold.
struct Pair {
    std::string lhs, rhs;
};

Pair make_pair(std::size_t size, bool caseless) {
    Pair p{std::string(size, 'a'), std::string(size, caseless ? 'A' : 'a')};
    p.rhs.back() = caseless ? 'B' : 'b';
    return p;
}

// Times Compare on one pair; the bounded routines get the strings' size as
// their count.
template <auto Compare>
void compare(benchmark::State& state, bool caseless) {
    const Pair p = make_pair(static_cast<std::size_t>(state.range(0)), caseless);
    const int count = static_cast<int>(p.lhs.size());
    for (auto _ : state) {
        const char* lhs = p.lhs.c_str();
        const char* rhs = p.rhs.c_str();
        benchmark::DoNotOptimize(lhs);
        benchmark::DoNotOptimize(rhs);
        if constexpr (requires { Compare(lhs, rhs); }) {
            benchmark::DoNotOptimize(Compare(lhs, rhs));
        } else {
            benchmark::DoNotOptimize(Compare(lhs, rhs, count));
        }
    }
}

// Which glibc routine each of ours is measured against.
const std::pair<const char*, const char*> kPeers[] = {
    {"mystrcmp", "strcmp"},
    {"mystrncmp", "strncmp"},
    {"mystrcasecmp", "strcasecmp"},
    {"mystrncasecmp", "strncasecmp"},
};

// The console report, then a table of ratios of CPU times from the fastest
// repetition of each benchmark, the one least disturbed by a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool fastest = run.run_type == Run::RT_Iteration ||
                                 (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
            if (!fastest || run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const double ns = run.GetAdjustedCPUTime();
            auto [it, fresh] = best_.emplace(name, ns);
            if (!fresh && ns < it->second) it->second = ns;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-14s %8s %8s %8s   (time / glibc's time)\n", "routine", "8", "64", "4096");
        for (const auto& [ours, peer] : kPeers) {
            std::printf("%-14s", ours);
            for (const char* size : {"8", "64", "4096"}) {
                const auto a = best_.find(std::string(ours) + "/" + size);
                const auto b = best_.find(std::string(peer) + "/" + size);
                if (a == best_.end() || b == best_.end()) {
                    std::printf(" %8s", "-");
                } else {
                    std::printf(" %8.2f", a->second / b->second);
                }
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto sizes = [](benchmark::internal::Benchmark* b) {
        b->Arg(8)->Arg(64)->Arg(4096)->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
    };
    benchmark::RegisterBenchmark("mystrcmp", compare<mystrcmp>, false)->Apply(sizes);
    benchmark::RegisterBenchmark("strcmp", compare<std::strcmp>, false)->Apply(sizes);
    benchmark::RegisterBenchmark("mystrncmp", compare<mystrncmp>, false)->Apply(sizes);
    benchmark::RegisterBenchmark("strncmp", compare<std::strncmp>, false)->Apply(sizes);
    benchmark::RegisterBenchmark("mystrcasecmp", compare<mystrcasecmp>, true)->Apply(sizes);
    benchmark::RegisterBenchmark("strcasecmp", compare<strcasecmp>, true)->Apply(sizes);
    benchmark::RegisterBenchmark("mystrncasecmp", compare<mystrncasecmp>, true)->Apply(sizes);
    benchmark::RegisterBenchmark("strncasecmp", compare<strncasecmp>, true)->Apply(sizes);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
