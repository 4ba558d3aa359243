// The comparisons on each of their paths, the byte loop, SSE2 and AVX2,
// against the model: lengths to 300 and around the block and page sizes,
// every relative alignment, stops on each side of every block edge, strings
// that end at or start after a faulting page, the rules for null pointers
// and counts where strings start a page or lie near its end, and the fold
// of every pair of bytes in vector lanes. The paths are reached through the
// module's internal header; the installed API offers none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef ANYFORM_VALGRIND_GATE
#include <valgrind/valgrind.h>
#endif

#include "cpu.hpp"
#include "ctype_model.hpp"
#include "ctype_paths.hpp"
#include "guarded.hpp"
#include "mismatches.hpp"
#include "ways.hpp"

// Names the way in a failing test's parameter.
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

namespace anyform {

// Names a path in a failing expectation.
void PrintTo(Path path, std::ostream* out) {
    constexpr const char* kName[] = {"the byte loop", "SSE2", "AVX2", "Advanced SIMD"};
    *out << kName[static_cast<int>(path)];
}

}  // namespace anyform

namespace {

using anyform::Path;

// What the test knows of the build apart from the module's list of paths:
// its target, and whether its vector paths are on (ANYFORM_SIMD).
#if defined(__x86_64__)
constexpr bool kX86Paths = ANYFORM_TEST_SIMD;
constexpr bool kNeonPath = false;
#elif defined(__aarch64__)
constexpr bool kX86Paths = false;
constexpr bool kNeonPath = ANYFORM_TEST_SIMD;
#else
constexpr bool kX86Paths = false;
constexpr bool kNeonPath = false;
#endif
#ifdef ANYFORM_BYTE_SANITIZER
constexpr bool kByteSanitizer = true;
#else
constexpr bool kByteSanitizer = false;
#endif

// Where the vector paths' block edges fall: every size a path's blocks have,
// then the sizes around a page and a few pages.
std::vector<std::size_t> lengths() {
    std::vector<std::size_t> all;
    for (std::size_t n = 0; n <= 300; ++n) all.push_back(n);
    for (const std::size_t n : {512, 4096, 65536}) {
        for (const std::size_t m : {n - 1, n, n + 1}) all.push_back(m);
    }
    return all;
}

// A string of n bytes over letters of both cases, digits and the accented
// letters, none NUL.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a length, then a seed most calls leave out
std::string text(std::size_t n, unsigned seed = 1) {
    static const std::string_view kBytes =
        "AbCdEfGhIjKlMnOpQrStUvWxYz0189_@[`{\xC4\xE4\xDF\xFF\xD9\xF9\x7F\x80";
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = kBytes[(i * 7 + seed) % kBytes.size()];
    return s;
}

// The counts where the bounded routines' rules or their lanes change: 0
// and negative ones, which mystrncmp takes for none and mystrncasecmp for
// no bound; every lane of two vectors of 16 bytes or one of 32, and the
// next; the largest; and those whose low byte is 255, 0 and 1, which lanes
// limited by that byte alone would take for all of a vector, none or one.
constexpr auto kEdgeCounts = [] {
    std::array<int, 40> counts{0, -1, INT_MIN, 255, 256, 257, INT_MAX};
    for (int c = 1; c <= 33; ++c) counts[static_cast<std::size_t>(c) + 6] = c;
    return counts;
}();

// x with its byte d changed, or x itself where d lies past it. The change
// flips bit 0, which makes no byte a NUL or its case partner.
std::string differs_at(const std::string& x, std::size_t d) {
    std::string y = x;
    if (d < y.size()) y[d] = static_cast<char>(y[d] ^ 0x01);
    return y;
}

// Runs each routine of one path on strings placed in guarded memory and
// compares its result with the model's; the first few mismatches are
// reported with where they happened.
class PathTest : public testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        if (!on_.available) {
            GTEST_SKIP() << on_.name << " path: not in this build or not on this CPU";
        }
    }
    void TearDown() override { EXPECT_EQ(mismatches_.count(), 0) << "mismatches in all"; }

    // The strings x and y, placed at lhs and rhs with their NULs, through
    // the unbounded routines, and through the bounded ones with each count.
    // mystrncmp takes them as areas, NULs included, when the count stays
    // within both. It stays out of line: GCC 12 otherwise inlines it into
    // the long sweeps, which then run half as long again under qemu-x86_64
    // (EveryLengthAndAlignment on the byte loop, 4.2 s against 6.9 s on
    // Nehalem) for about as many instructions.
    [[gnu::noinline]] void strings(const char* lhs, const char* rhs, std::string_view x,
                                   std::string_view y, std::initializer_list<int> counts) {
        mismatches_.expect({"mystrcmp", x, y, lhs, rhs}, on_.cmp(lhs, rhs), model::cmp(x, y));
        mismatches_.expect({"mystrcasecmp", x, y, lhs, rhs}, on_.casecmp(lhs, rhs),
                           model::casecmp(x, y));
        for (const int count : counts) counted(lhs, rhs, x, y, count);
    }

    // The same strings through the bounded routines alone, with one count.
    void counted(const char* lhs, const char* rhs, std::string_view x, std::string_view y,
                 int count) {
        mismatches_.expect({"mystrncasecmp", x, y, lhs, rhs, count}, on_.ncasecmp(lhs, rhs, count),
                           model::ncasecmp(x, y, count));
        const auto want = model::ncmp({lhs, x.size() + 1}, {rhs, y.size() + 1}, count);
        if (want) {
            mismatches_.expect({"mystrncmp", x, y, lhs, rhs, count}, on_.ncmp(lhs, rhs, count),
                               *want);
        }
    }

    // Areas without a NUL: mystrncmp, and mystrncasecmp as a caller passes
    // an unterminated buffer with a count that stays within it.
    void areas(const char* lhs, const char* rhs, std::string_view x, std::string_view y,
               int count) {
        if (const auto want = model::ncmp(x, y, count)) {
            mismatches_.expect({"mystrncmp", x, y, lhs, rhs, count}, on_.ncmp(lhs, rhs, count),
                               *want);
        }
        if (count >= 0 && static_cast<std::size_t>(count) <= std::min(x.size(), y.size())) {
            mismatches_.expect({"mystrncasecmp", x, y, lhs, rhs, count},
                               on_.ncasecmp(lhs, rhs, count), model::ncasecmp(x, y, count));
        }
    }

    // Every pair of bytes as pair p of strings x and y, placed at a_at in
    // left's page and b_at in right's: y goes on with 0xFF past p, where x
    // ends, so a pair that matches gives -255 but for NUL against NUL.
    // mystrcmp takes them too where x and y are equal before p.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a pair, then each side's placement
    void every_pair_at(std::size_t p, Guarded& left, std::size_t a_at, std::string x,
                       Guarded& right, std::size_t b_at, std::string y) {
        const bool exact_before = x.compare(0, p, y, 0, p) == 0;
        const int count = static_cast<int>(p) + 2;  // to 0xFF
        for (int a = 0; a < 256; ++a) {
            x[p] = static_cast<char>(a);
            const char* lhs = left.string_at(a_at, x);
            for (int b = 0; b < 256; ++b) {
                y[p] = static_cast<char>(b);
                const char* rhs = right.string_at(b_at, y);
                const int past = a == 0 ? 0 : -255;
                const int folded =
                    model::kFold[a] != model::kFold[b] ? model::kFold[a] - model::kFold[b] : past;
                mismatches_.expect({"mystrcasecmp", x, y, lhs, rhs}, on_.casecmp(lhs, rhs), folded);
                for (const int n : {count, INT_MAX}) {
                    mismatches_.expect({"mystrncasecmp", x, y, lhs, rhs, n},
                                       on_.ncasecmp(lhs, rhs, n), folded);
                }
                if (exact_before) {
                    mismatches_.expect({"mystrcmp", x, y, lhs, rhs}, on_.cmp(lhs, rhs),
                                       a != b ? a - b : past);
                }
            }
        }
    }

    // The rules for a null pointer on either side or both, with each count:
    // the left null gives -1, else the right null 1, but mystrncasecmp's
    // count of 0 gives 0 first. A null side shows as one with no bytes.
    void null_rules(const char* lhs, const char* rhs, std::string_view x, std::string_view y) {
        const int null_side = lhs == nullptr ? -1 : 1;
        mismatches_.expect({"mystrcmp", x, y, lhs, rhs}, on_.cmp(lhs, rhs), null_side);
        mismatches_.expect({"mystrcasecmp", x, y, lhs, rhs}, on_.casecmp(lhs, rhs), null_side);
        for (const int count : kEdgeCounts) {
            mismatches_.expect({"mystrncmp", x, y, lhs, rhs, count}, on_.ncmp(lhs, rhs, count),
                               null_side);
            mismatches_.expect({"mystrncasecmp", x, y, lhs, rhs, count},
                               on_.ncasecmp(lhs, rhs, count), count == 0 ? 0 : null_side);
        }
    }

    const Way on_ = GetParam();
    Mismatches mismatches_{on_.name, "the model",
                           [](const std::string& text) { ADD_FAILURE() << text; }};
};

TEST_P(PathTest, EveryLengthAndAlignment) {
    Guarded left(65600);
    Guarded right(65600);
    for (const std::size_t n : lengths()) {
        std::string x = text(n);
        std::string differs = x;
        std::string shorter = x.substr(0, n > 0 ? n - 1 : 0);
        if (n > 0) differs.back() = '#';
        // Every pair of offsets for short strings; past that every shift
        // between the two, which is what changes the walk.
        const unsigned lead_offsets = n <= 80 ? 32 : n <= 300 ? 2 : 1;
        const int len = static_cast<int>(n);
        for (unsigned i = 0; i < lead_offsets; ++i) {
            for (unsigned j = 0; j < 32; ++j) {
                const unsigned lead = i * 17 % 32;
                const unsigned other = j;
                const char* lhs = left.string_at(lead, x);
                for (const std::string* y : {&x, &differs, &shorter}) {
                    const char* rhs = right.string_at(other, *y);
                    strings(lhs, rhs, x, *y, {len, len + 1, len / 2 + 1, INT_MAX, -1});
                    // NOLINTNEXTLINE(readability-suspicious-call-argument): the other way round
                    strings(rhs, lhs, *y, x, {len + 1});
                }
            }
        }
    }
}

TEST_P(PathTest, StopsOnEachSideOfEveryBlockEdge) {
    // A difference, a NUL on one side or on both, or a case partner at each
    // position of the first three 32-byte blocks, at every pair of offsets.
    Guarded left;
    Guarded right;
    const std::string base = text(100, 3);
    for (std::size_t at = 0; at < 96; ++at) {
        std::string differs = base;
        std::string ends = base;
        std::string partner = base;
        differs[at] = static_cast<char>(base[at] ^ 0x01);
        ends[at] = '\0';
        partner[at] =
            static_cast<char>(model::to_upper(static_cast<unsigned char>(base[at])) ==
                                      static_cast<unsigned char>(base[at])
                                  ? model::to_lower(static_cast<unsigned char>(base[at]))
                                  : model::to_upper(static_cast<unsigned char>(base[at])));
        const std::string_view short_base = std::string_view(base).substr(0, at);
        for (unsigned i = 0; i < 32; ++i) {
            for (unsigned j = 0; j < 32; ++j) {
                const char* lhs = left.area_at(i, base + '\0');
                for (const std::string* y : {&differs, &ends, &partner}) {
                    const char* rhs = right.area_at(j, *y + '\0');
                    const std::string_view ys =
                        std::string_view(rhs, y->size()).substr(0, y->find('\0'));
                    strings(lhs, rhs, base, ys,
                            {100, static_cast<int>(at) + 1, static_cast<int>(at)});
                    // NOLINTNEXTLINE(readability-suspicious-call-argument): the other way round
                    strings(rhs, lhs, ys, base, {101});
                }
                // Both end at the same place: equal.
                const char* both = right.string_at(j, short_base);
                strings(left.string_at(i, short_base), both, short_base, short_base,
                        {static_cast<int>(at) + 1, INT_MAX});
            }
        }
    }
}

TEST_P(PathTest, StringsAtFaultingPages) {
    // Strings whose NUL lies in the last block before a guard page, at each
    // of its lanes, against ones whose first byte is the first after a
    // guard; areas without a NUL that end there, with a count to their end;
    // and counts that run far past an early difference, which must not reach
    // the page past either area.
    Guarded left;
    Guarded right;
    for (std::size_t n = 0; n <= 130; ++n) {
        std::string x = text(n, 5);
        std::string differs = x;
        if (n > 0) differs[n / 2] = '#';
        const int len = static_cast<int>(n);
        for (std::size_t slack = 0; slack < 32; ++slack) {
            for (const std::string* y : {&x, &differs}) {
                strings(left.string(x, slack), right.string_at(0, *y), x, *y, {len + 1, INT_MAX});
                strings(left.string_at(0, x), right.string(*y, slack), x, *y, {len + 1, INT_MAX});
                strings(left.string(x), right.string(*y, slack), x, *y, {len + 1, INT_MAX});
                areas(left.area(x), right.area(*y, slack), x, *y, len);
                areas(left.area_at(0, x), right.area(*y, slack), x, *y, len);
            }
            if (n > 0) {
                // Areas that differ at their last byte, with the largest
                // count: the walk ends there.
                std::string last = x;
                last.back() = '#';
                EXPECT_EQ(on_.ncmp(left.area(x), right.area(last, slack), INT_MAX),
                          model::cmp(x, last));
                EXPECT_EQ(on_.ncasecmp(left.area(x, slack), right.area(last), INT_MAX),
                          model::casecmp(x, last));
            }
        }
    }
    EXPECT_EQ(on_.ncmp(left.area("abc"), right.area("abd"), INT_MAX), -1);
    EXPECT_EQ(on_.ncmp(left.area("abc"), right.area_at(0, "abd"), INT_MAX), -1);
}

// Strings and areas that start in the last 160 bytes of a page, where
// vectors from their first byte would reach into the next one (up to five of
// AVX2's): either side or both, every offset there against every other.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kNearEnd = 160;

TEST_P(PathTest, StartsNearAPageEndAndEndsBeforeIt) {
    // Both end before their pages' ends, the shorter room's string right
    // before the guard after it, which faults on a load that reaches it.
    Guarded left(kPage);
    Guarded right(kPage);
    for (std::size_t k = 1; k <= kNearEnd; ++k) {
        for (std::size_t m = 1; m <= kNearEnd; ++m) {
            const std::size_t room = std::min(k, m);
            for (const std::size_t n : {room - 1, (room - 1) / 2}) {
                std::string x = text(n, 13);
                std::string differs = x;
                if (n > 0) differs.back() = '#';
                std::string shorter = x.substr(0, n > 0 ? n - 1 : 0);
                const int len = static_cast<int>(n);
                const char* lhs = left.string_at(kPage - k, x);
                for (const std::string* y : {&x, &differs, &shorter}) {
                    const char* rhs = right.string_at(kPage - m, *y);
                    strings(lhs, rhs, x, *y, {len, len + 1, INT_MAX});
                    // NOLINTNEXTLINE(readability-suspicious-call-argument): the other way round
                    strings(rhs, lhs, *y, x, {len + 1});
                }
            }
            // Areas without a NUL to the page's end, counted to there.
            const std::string left_area = text(k, 13);
            const std::string right_area = text(m, 13);
            areas(left.area_at(kPage - k, left_area), right.area_at(kPage - m, right_area),
                  left_area, right_area, static_cast<int>(room));
        }
    }
}

TEST_P(PathTest, StartsNearAPageEndAndRunsIntoTheNext) {
    // Strings that run on into a readable next page and end at the guard
    // after it, against one that starts near its page's end too or one far
    // from it, with a difference or a NUL on either side of each string's
    // page boundary, and counts that end there.
    Guarded left(2 * kPage);
    Guarded right(2 * kPage);
    Guarded far(3 * kPage);
    for (std::size_t k = 1; k <= kNearEnd; ++k) {
        for (const std::size_t m :
             {k, std::size_t{1}, std::size_t{33}, std::size_t{128}, kNearEnd, kPage}) {
            const bool right_far = m == kPage;
            const std::size_t n = kPage - 1 + (right_far ? k : std::min(k, m));
            std::string x = text(n, 17);
            const char* lhs = left.string_at(kPage - k, x);
            const auto place = [&](const std::string& y) {
                return right_far ? far.string_at(100 + k % 32, y) : right.string_at(kPage - m, y);
            };
            std::vector<std::size_t> edges = {k - 1, k};
            if (!right_far) edges.insert(edges.end(), {m - 1, m});
            for (const std::size_t at : edges) {
                std::string differs = x;
                differs[at] = '#';
                std::string ends = x.substr(0, at);
                const int count = static_cast<int>(at);
                for (const std::string* y : {&differs, &ends}) {
                    strings(lhs, place(*y), x, *y, {count, count + 1, INT_MAX});
                }
            }
            const int len = static_cast<int>(n);
            strings(lhs, place(x), x, x, {static_cast<int>(k), len, len + 1});
        }
    }
}

// The offsets in a page where a string starts it, at 0 right after a guard
// page and at kPage after a readable one, or lies in its last 128 bytes,
// where vectors from its first byte would reach into the next page (up to
// four of 32 bytes).
std::vector<std::size_t> page_edges() {
    std::vector<std::size_t> edges = {0, kPage};
    for (std::size_t k = 1; k <= 128; ++k) edges.push_back(kPage - k);
    return edges;
}

TEST_P(PathTest, CountsWhereStringsStartAPageOrNearItsEnd) {
    // Strings of 300 bytes that start a page, one right after a guard page
    // and one after a readable page, or at each offset of a page's last 128
    // bytes and run on into a readable next page: on either side against a
    // string far from its page's edges, on both at the same offset, and at
    // offsets that mirror each other. They are equal, or differ early in
    // the first vector, or right before or right at each count. A start
    // that took a string at a page's start for a null pointer, or lanes
    // limited by a count's low byte, gives another result.
    Guarded left(2 * kPage);
    Guarded right(2 * kPage);
    const std::vector<std::size_t> edges = page_edges();
    constexpr std::size_t kFar = 1000;
    const std::string x = text(300, 23);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const std::size_t mirror = edges[edges.size() - 1 - e];
        for (const auto& [l, r] : {std::pair{edges[e], kFar}, std::pair{kFar, edges[e]},
                                   std::pair{edges[e], edges[e]}, std::pair{edges[e], mirror}}) {
            const char* lhs = left.string_at(l, x);
            for (const std::size_t d : {std::size_t{5}, std::size_t{20}, x.size()}) {
                const std::string y = differs_at(x, d);
                const char* rhs = right.string_at(r, y);
                strings(lhs, rhs, x, y, {});
                for (const int count : kEdgeCounts) counted(lhs, rhs, x, y, count);
            }
            for (const int count : kEdgeCounts) {
                if (count <= 0 || count == INT_MAX) continue;
                for (const int d : {count - 1, count}) {
                    const std::string y = differs_at(x, static_cast<std::size_t>(d));
                    counted(lhs, right.string_at(r, y), x, y, count);
                }
            }
        }
    }
}

TEST_P(PathTest, CountsWithinAreasThatEndAtAGuardPage) {
    // Areas without a NUL in a page's last 128 bytes, right before a guard
    // page, on either side or both, equal or apart at the last pair a count
    // reaches in them: a count that stays within them reads nothing past.
    Guarded left;
    Guarded right;
    constexpr std::size_t kFar = 1000;
    for (std::size_t k = 1; k <= 128; ++k) {
        const std::string area = text(k, 31);
        for (const int count : kEdgeCounts) {
            // Apart at the last pair the count reaches, where it reaches one.
            const std::size_t reach = count > 0 ? std::min(static_cast<std::size_t>(count), k) : 0;
            const std::string apart = differs_at(area, reach > 0 ? reach - 1 : k);
            for (const std::string* y : {&area, &apart}) {
                areas(left.area(area), right.area_at(kFar, *y), area, *y, count);
                areas(left.area_at(kFar, area), right.area(*y), area, *y, count);
                areas(left.area(area), right.area(*y), area, *y, count);
            }
        }
    }
}

TEST_P(PathTest, NullPointersWhereStringsStartAPageOrNearItsEnd) {
    // A null pointer on either side or both, against strings that start a
    // page or lie in its last 128 bytes, with each count.
    Guarded memory(2 * kPage);
    const std::string x = text(300, 29);
    null_rules(nullptr, nullptr, {}, {});
    for (const std::size_t e : page_edges()) {
        const char* s = memory.string_at(e, x);
        null_rules(nullptr, s, {}, x);
        null_rules(s, nullptr, x, {});
    }
}

TEST_P(PathTest, CountsThatCompareNothingReadNothing) {
    // Pointers that may not be read at all, into a guard page at its start,
    // inside it and in its last 128 bytes, before the readable page and
    // after it, and the page start right after a guard, each against each
    // and against a readable string and a null pointer, with the counts
    // that compare nothing: mystrncmp's 0 and negative ones, after its null
    // checks, and mystrncasecmp's 0, before them. A walk that reads one
    // byte there faults.
    Guarded guarded;
    const char* start = guarded.area_at(0, "");  // right after the guard before
    const char* after = guarded.area("");        // the guard after's first byte
    std::vector<const char*> sides = {nullptr, guarded.string_at(100, "abc"), start};
    constexpr std::size_t kIntoAfter[] = {0, 1, 64, kPage / 2, kPage - 129, kPage - 128, kPage - 1};
    constexpr std::size_t kBackFromStart[] = {1, 127, 128, 129, kPage / 2, kPage};
    for (const std::size_t k : kIntoAfter) sides.push_back(after + k);
    for (const std::size_t k : kBackFromStart) sides.push_back(start - k);
    for (const char* lhs : sides) {
        for (const char* rhs : sides) {
            // A null pointer shows as one with no bytes.
            const std::string_view xs = lhs == nullptr ? std::string_view{} : "";
            const std::string_view ys = rhs == nullptr ? std::string_view{} : "";
            const int null_rule = lhs == nullptr ? -1 : (rhs == nullptr ? 1 : 0);
            for (const int count : {0, -1, INT_MIN}) {
                mismatches_.expect({"mystrncmp", xs, ys, lhs, rhs, count},
                                   on_.ncmp(lhs, rhs, count), null_rule);
            }
            mismatches_.expect({"mystrncasecmp", xs, ys, lhs, rhs, 0}, on_.ncasecmp(lhs, rhs, 0),
                               0);
        }
    }
}

TEST_P(PathTest, BytesPastANulDoNotCount) {
    // Strings whose NUL lies in the last block before a guard page, with the
    // bytes between it and the guard not zero: the same on both sides, so
    // that a walk that read on past the NUL would reach the guard, or apart
    // by a case, or different, so that it would find a difference there.
    Guarded left;
    Guarded right;
    for (std::size_t n = 0; n <= 100; ++n) {
        std::string x = text(n, 11);
        std::string differs = x;
        if (n > 0) differs.back() = '#';
        const int len = static_cast<int>(n);
        for (std::size_t slack = 1; slack <= 32; ++slack) {
            for (const auto& [past_left, past_right] :
                 {std::pair{'x', 'x'}, std::pair{'x', 'X'}, std::pair{'\x01', '\xFF'}}) {
                for (const std::string* y : {&x, &differs}) {
                    const char* lhs = left.string_then(x, slack, past_left);
                    strings(lhs, right.string_then(*y, slack, past_right), x, *y,
                            {len + 1, INT_MAX});
                    strings(lhs, right.string_then(*y, 32 - slack % 32, past_right), x, *y,
                            {len + 1, INT_MAX});
                    strings(left.string_at(slack, x), right.string_then(*y, slack, past_right), x,
                            *y, {len + 1, INT_MAX});
                }
            }
        }
    }
}

TEST_P(PathTest, FoldsEveryPairOfBytesInVectorLanes) {
    // Every pair of bytes, NUL included, at a lane of each kind of step a
    // vector walk of the way's width takes, and on 32-byte vectors in each
    // 16-byte half: the first vector, the second, a step early and one late
    // in an eight-step turn of the block walk (a four-step one and the
    // next), a single block step before a's page ends, and the step that
    // ends at b's page end. The pair ends a's string, and b's goes on with
    // 0xFF: a fold in registers that holds a pair apart where the fold
    // table folds it together, or the reverse, ends the walk with another
    // result. Each pair comes on its own, where a walk folds the ASCII
    // letters, and after an accented pair in the same step, where it looks
    // at the accented ones too. Where the loads keep the granule rule, b
    // lies as deep into its blocks as a, where both step together, and in
    // the first two steps also 6 bytes deeper, where b's bytes are shifted
    // into place.
    const std::size_t w = std::max<std::size_t>(on_.width, 16);
    // a lies 3 bytes into its page: the first four vectors hold pairs 0 to
    // 4w - 1, and the block walk starts at a's next aligned block, pair
    // 4w - 3, so a's later steps start at `blocks` plus a multiple of w.
    const std::size_t blocks = 4 * w - 3;
    const struct {
        int line;
        std::size_t a_at, b_at;  // where a and b start in their pages
        std::size_t step;        // the pair at the step's lane 0
        bool shifted;            // whether the granule rule's walk takes it shifted too
    } steps[] = {
        {__LINE__, 3, 9, 0, true},
        {__LINE__, 3, 9, w, true},
        {__LINE__, 3, 9, blocks + w, false},
        {__LINE__, 3, 9, blocks + 5 * w, false},
        // a's page ends one step past eight.
        {__LINE__, kPage - (blocks + 9 * w), 9, blocks + 8 * w, false},
        // b's page ends w - 3 pairs past eight steps, which that step's
        // lanes from 3 on hold.
        {__LINE__, 3, kPage - (blocks + 9 * w - 3), blocks + 8 * w - 3, false},
    };
    // The byte loop has one kind of step.
    const std::size_t kinds = on_.width == 1 ? 1 : std::size(steps);
    Guarded left;
    Guarded right;
    for (std::size_t k = 0; k < kinds; ++k) {
        SCOPED_TRACE(testing::Message() << "step at line " << steps[k].line);
        std::vector<std::size_t> b_places;
        if (!on_.granule_rule || steps[k].shifted) b_places.push_back(steps[k].b_at);
        if (on_.granule_rule) {
            b_places.push_back(steps[k].b_at - (steps[k].b_at + kPage - steps[k].a_at) % 16);
        }
        for (const std::size_t b_at : b_places) {
            for (const std::size_t lane : {5, 21}) {
                if (lane >= w) continue;
                const std::size_t p = steps[k].step + lane;
                std::string x = text(p + 1, 7);
                std::string y = text(p + 2, 7);
                y.back() = '\xFF';
                every_pair_at(p, left, steps[k].a_at, x, right, b_at, y);
                x[p - 1] = '\xC4';  // Ä, ä
                y[p - 1] = '\xE4';
                every_pair_at(p, left, steps[k].a_at, x, right, b_at, y);
            }
        }
    }
}

TEST_P(PathTest, MixedCaseLettersInEveryLane) {
    // Every letter of the set in both cases, at every lane position: the
    // two sides fold to the same string, until one side holds a byte that
    // only looks like a partner.
    std::string letters;
    for (int c = 'A'; c <= 'Z'; ++c) letters += static_cast<char>(c);
    for (const unsigned char capital : model::kCapitals) letters += static_cast<char>(capital);
    const std::size_t capitals = letters.size();
    for (std::size_t i = 0; i < capitals; ++i) letters += static_cast<char>(letters[i] | 0x20);
    letters += static_cast<char>(model::kSharpS);
    Guarded left;
    Guarded right;
    for (std::size_t r = 0; r < 64; ++r) {
        std::string x;
        std::string y;
        for (std::size_t i = 0; i < 2 * letters.size(); ++i) {
            const auto c = static_cast<unsigned char>(letters[(i + r) % letters.size()]);
            x += static_cast<char>(c);
            y += static_cast<char>(i % 3 == 0                ? c
                                   : model::to_lower(c) == c ? model::to_upper(c)
                                                             : model::to_lower(c));
        }
        const int len = static_cast<int>(x.size());
        strings(left.string_at(r % 32, x), right.string_at(r / 2, y), x, y, {len, len + 1});
        for (const std::size_t at : {r, r + 31, r + 32}) {
            // à against À, ÿ against ß, ` against @: 0x20 apart, not partners.
            for (const char lookalike : {'\xE0', '\xFF', '@', '{'}) {
                std::string z = y;
                z[at] = lookalike;
                strings(left.string_at(r % 32, x), right.string_at(r / 2, z), x, z, {len});
                std::string w = x;
                w[at] = static_cast<char>(lookalike ^ 0x20);
                strings(left.string_at(r % 32, w), right.string_at(r / 2, z), w, z, {len});
            }
        }
    }
}

TEST_P(PathTest, AgreesWithTheModelOnRandomInputs) {
    // Short strings over bytes where the rules change, NULs included for
    // mystrncmp's areas, at random offsets, with counts around their ends.
    static const std::string_view kBytes("aAzZ_@`{\xC4\xE4\xDF\xFF\xE0\xC0\x80\x7F\0\0", 18);
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed gives the same cases every run
    std::mt19937 random(2026);
    Guarded left;
    Guarded right;
    for (int i = 0; i < 20000; ++i) {
        std::string x(random() % 70, ' ');
        std::string y;
        for (char& c : x) c = kBytes[random() % kBytes.size()];
        y = x;
        if (!y.empty() && random() % 4 != 0) {
            y[random() % y.size()] = kBytes[random() % kBytes.size()];
        }
        if (random() % 4 == 0) y.resize(random() % (y.size() + 1));
        const unsigned i_off = random() % 64;
        const unsigned j_off = random() % 64;
        const int count = static_cast<int>(random() % 80) - 2;
        areas(left.area_at(i_off, x), right.area_at(j_off, y), x, y, count);
        const std::string_view xs = std::string_view(x).substr(0, x.find('\0'));
        const std::string_view ys = std::string_view(y).substr(0, y.find('\0'));
        strings(left.string_at(i_off, xs), right.string_at(j_off, ys), xs, ys, {count, -1});
    }
}

TEST_P(PathTest, AccentedPairThenADifferenceInOneTurn) {
    // ASCII letters against their other case, with an accented pair at p,
    // its letter changing with p, then b against c at q: p over every step
    // of the first eight-step turns of each width (two four-step ones), q
    // in the same step, the next ones to the last of an eight-step turn,
    // and the turn after. A walk that took the accented pair for the end,
    // decided its turn again without one of the turn's steps, or folded the
    // letters after it wrong, misses the difference.
    Guarded left;
    Guarded right;
    constexpr std::size_t kLength = 700;
    std::string x(kLength, ' ');
    std::string y(kLength, ' ');
    for (std::size_t i = 0; i < kLength; ++i) {
        x[i] = "aBcDeFgHiJkLmNoPqRsTuVwXyZ"[i % 26];
        y[i] = static_cast<char>(x[i] ^ 0x20);
    }
    const std::string base_x = x;
    const std::string base_y = y;
    for (const unsigned lead : {0U, 1U, 16U, 31U}) {
        for (const unsigned other : {0U, 7U}) {
            for (std::size_t p = 48; p < 400; ++p) {
                const unsigned char capital = model::kCapitals[p % std::size(model::kCapitals)];
                x[p] = static_cast<char>(capital);
                y[p] = static_cast<char>(capital | 0x20);
                for (const std::size_t after :
                     {1,  15,  16,  17,  31,  32,  33,  47,  48,  63,  64,  65,  95, 96,
                      97, 111, 127, 128, 129, 159, 160, 191, 192, 223, 224, 255, 256}) {
                    const std::size_t q = p + after;
                    x[q] = 'b';
                    y[q] = 'c';
                    const char* lhs = left.string_at(lead, x);
                    const char* rhs = right.string_at(other, y);
                    const int count = static_cast<int>(q);
                    mismatches_.expect({"mystrcasecmp", x, y, lhs, rhs}, on_.casecmp(lhs, rhs), -1);
                    mismatches_.expect({"mystrcasecmp", y, x, rhs, lhs}, on_.casecmp(rhs, lhs), 1);
                    mismatches_.expect({"mystrncasecmp", x, y, lhs, rhs, count + 1},
                                       on_.ncasecmp(lhs, rhs, count + 1), -1);
                    mismatches_.expect({"mystrncasecmp", y, x, rhs, lhs, count + 1},
                                       on_.ncasecmp(rhs, lhs, count + 1), 1);
                    mismatches_.expect({"mystrncasecmp", x, y, lhs, rhs, count},
                                       on_.ncasecmp(lhs, rhs, count), 0);
                    x[q] = base_x[q];
                    y[q] = base_y[q];
                }
                x[p] = base_x[p];
                y[p] = base_y[p];
            }
        }
    }
}

TEST_P(PathTest, AccentedTextThatDiffersAtItsLastByte) {
    // a the accented small letters in turn, b their capitals, 64, 256 and
    // 4096 bytes: equal once folded, or apart at the last byte, where b has
    // the next letter's capital. Every vector of them holds each letter, so
    // a walk that folds one of them wrong stops early or misses the end;
    // at several offsets, and starting near a page's end.
    Guarded left(2 * kPage);
    Guarded right(2 * kPage);
    constexpr std::size_t kLetters = std::size(model::kCapitals);
    for (const std::size_t n : {64, 256, 4096}) {
        std::string x(n, ' ');
        std::string y(n, ' ');
        for (std::size_t i = 0; i < n; ++i) {
            y[i] = static_cast<char>(model::kCapitals[i % kLetters]);
            x[i] = static_cast<char>(y[i] | 0x20);
        }
        std::string differs = y;
        differs.back() = static_cast<char>(model::kCapitals[n % kLetters]);
        const int len = static_cast<int>(n);
        for (const auto& [i, j] : {std::pair<std::size_t, std::size_t>{0, 0},
                                   {1, 17},
                                   {3, 9},
                                   {16, 0},
                                   {31, 30},
                                   {kPage - 40, 5},
                                   {7, kPage - 100},
                                   {kPage - 1, kPage - 129}}) {
            const char* lhs = left.string_at(i, x);
            for (const std::string* b : {&y, &differs}) {
                const char* rhs = right.string_at(j, *b);
                strings(lhs, rhs, x, *b, {len, len - 1, INT_MAX, -1});
                // NOLINTNEXTLINE(readability-suspicious-call-argument): the other way round
                strings(rhs, lhs, *b, x, {len, len - 1, INT_MAX, -1});
            }
        }
    }
}

TEST_P(PathTest, FoldIgnoresTheGlobalMaps) {
    // The global maps are the program's to change; the fold is the module's
    // own. With both maps folding nothing, rows whose result the folded pair
    // at their stop decides give what the fold table says, at a stop in
    // each kind of step and at a page's end.
    struct Saved {
        unsigned char lower[256];
        unsigned char upper[256];
        Saved() {
            std::copy_n(tToLOW, 256, lower);
            std::copy_n(tToUP, 256, upper);
            for (int c = 0; c < 256; ++c) tToLOW[c] = tToUP[c] = static_cast<unsigned char>(c);
        }
        ~Saved() {
            std::copy_n(lower, 256, tToLOW);
            std::copy_n(upper, 256, tToUP);
        }
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;
    } saved;
    const struct {
        int line;
        std::string_view lhs, rhs;
    } tails[] = {
        {__LINE__, "A", "b"},          // -1, where the map that folds nothing gives -33
        {__LINE__, "b", "A"},          // 1
        {__LINE__, "a", "B"},          // -1
        {__LINE__, "\xC4", "\xE4"},    // Ä, ä: 0
        {__LINE__, "\xC4x", "\xE4y"},  // Äx, äy: -1
        {__LINE__, "\xD9", "\xF6"},    // Ù, ö: 3
        {__LINE__, "Z\xDC", "z\xFC"},  // ZÜ, zü: 0
    };
    Guarded left;
    Guarded right;
    for (const auto& tail : tails) {
        SCOPED_TRACE(testing::Message() << "row at line " << tail.line);
        for (const std::size_t n : {0, 5, 31, 32, 33, 63, 64, 100, 127, 128, 129, 200, 257, 300}) {
            const std::string prefix = text(n, 19);
            const std::string x = prefix + std::string(tail.lhs);
            const std::string y = prefix + std::string(tail.rhs);
            const int len = static_cast<int>(x.size());
            strings(left.string_at(3, x), right.string_at(9, y), x, y, {len + 1, INT_MAX, -1});
            strings(left.string(x), right.string(y), x, y, {len + 1, INT_MAX});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest, testing::ValuesIn(ways()),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });

// Why the routines keep to the byte loop on purpose in this build or this
// run, or nullptr where they take the fastest path the build and the CPU
// have. This is the one place the test decides it.
const char* byte_loop_on_purpose() {
    // A sanitizer that checks each byte the byte loop reads reports a
    // caller's string without its NUL; the vector paths' whole vectors would
    // hide that.
    if constexpr (kByteSanitizer) return "a sanitizer checks each byte the routines read";
#ifdef ANYFORM_VALGRIND_GATE
    // memcheck would report the x86-64 paths' loads past a heap string's end.
    if (kX86Paths && RUNNING_ON_VALGRIND != 0) return "the program runs under valgrind";
#endif
    return nullptr;
}

// The fastest path this build has on a CPU with these features.
Path fastest_path(const cpu::Features& features) {
    if constexpr (kNeonPath) return Path::kNeon;  // every AArch64 CPU has Advanced SIMD
    if constexpr (!kX86Paths) return Path::kBytes;
    return cpu::can_run_avx2_path(features) ? Path::kAvx2 : Path::kSse2;
}

// What a run on an emulated CPU says that CPU has and lacks, in
// ANYFORM_CPU, as qemu's -cpu names them: "-avx2,+avx,+bmi2", say. A CPU
// model that changed cannot then pass for the one the run is there to test.
void expect_emulated_cpu(const cpu::Features& features) {
    const char* const spec = std::getenv("ANYFORM_CPU");
    if (spec == nullptr) return;
    const struct {
        std::string_view name;
        bool has;
    } known[] = {{"avx", features.avx && features.os_keeps_ymm},
                 {"avx2", features.avx2},
                 {"bmi1", features.bmi1},
                 {"bmi2", features.bmi2}};
    std::string_view rest = spec;
    while (!rest.empty()) {
        const std::string_view item = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        const bool wanted = item.front() == '+';
        const auto* feature = std::find_if(std::begin(known), std::end(known),
                                           [&](const auto& k) { return k.name == item.substr(1); });
        ASSERT_NE(feature, std::end(known)) << "ANYFORM_CPU names " << item;
        EXPECT_EQ(feature->has, wanted)
            << "this CPU was to " << (wanted ? "have " : "lack ") << feature->name;
    }
}

// The routines take the fastest path this build and CPU have, as the test
// reads the CPU itself, but where they keep to the byte loop on purpose. A
// routine that took AVX2 on a CPU without it, or without BMI1 or BMI2, which
// that path takes too, would die there; one that kept to SSE2 where the AVX2
// path can run would be slow, and this says so. has_path, which tells the
// path tests what they may call, must agree on AVX2, or the AVX2 tests would
// be skipped where the CPU has it.
TEST(ChosenPath, IsTheFastestTheCpuHas) {
    const cpu::Features features = cpu::read();
    expect_emulated_cpu(features);
#ifdef ANYFORM_VALGRIND_GATE
    if (std::getenv("ANYFORM_UNDER_VALGRIND") != nullptr) {
        EXPECT_NE(RUNNING_ON_VALGRIND, 0) << "this run was to be under valgrind";
    }
#endif
    EXPECT_EQ(anyform::has_path(Path::kAvx2), kX86Paths && cpu::can_run_avx2_path(features))
        << "the AVX2 path's own tests run where has_path allows";
    const char* const why = byte_loop_on_purpose();
    EXPECT_EQ(anyform::choose_path(), why != nullptr ? Path::kBytes : fastest_path(features))
        << (why != nullptr ? why : "the fastest path");
}

// The paths this build has, as its options and target say, are the ones
// has_path gives, AVX2 where the CPU has it: otherwise a path's tests would
// be skipped, and it would be tested nowhere.
TEST(ChosenPath, HasPathGivesThePathsOfTheBuild) {
    EXPECT_TRUE(anyform::has_path(Path::kBytes));
    EXPECT_EQ(anyform::has_path(Path::kSse2), kX86Paths);
    EXPECT_EQ(anyform::has_path(Path::kAvx2), kX86Paths && cpu::can_run_avx2_path(cpu::read()));
    EXPECT_EQ(anyform::has_path(Path::kNeon), kNeonPath);
}

// Why the routines' path is fixed when the module is compiled, or nullptr
// where they choose it as the program is loaded.
const char* path_fixed_because() {
    if constexpr (kByteSanitizer) return "a sanitizer that checks each byte keeps the byte loop";
    if constexpr (kNeonPath) return "every AArch64 CPU takes Advanced SIMD";
    if constexpr (!kX86Paths) return "this build has no vector paths";
#ifndef __GLIBC__
    return "only glibc's loader runs the resolvers";
#endif
    return nullptr;
}

// The address of f as an integer that the compiler cannot reason about:
// clang folds a comparison of two distinct functions' addresses to false.
std::uintptr_t address_of(const void* f) {
    volatile std::uintptr_t laundered = reinterpret_cast<std::uintptr_t>(f);
    return laundered;
}

// The function a call of routine f reaches. A position-independent program
// reads f's address from a slot the loader filled with what the resolver
// returned. Elsewhere the linker gives an indirect function a PLT entry as
// its address, which jumps through such a slot: `jmp *slot(%rip)`, after an
// endbr64 and a bnd prefix where the program has them.
template <class F>
std::uintptr_t bound_to(F* f) {
#ifdef __PIE__
    return address_of(reinterpret_cast<const void*>(f));
#else
    const auto* code = reinterpret_cast<const unsigned char*>(f);
    if (std::memcmp(code, "\xF3\x0F\x1E\xFA", 4) == 0) code += 4;  // endbr64
    if (*code == 0xF2) ++code;                                     // bnd
    if (code[0] != 0xFF || code[1] != 0x25) return address_of(code);
    std::int32_t offset = 0;
    std::memcpy(&offset, code + 2, sizeof offset);
    std::uintptr_t target = 0;
    std::memcpy(&target, code + 6 + offset, sizeof target);
    return target;
#endif
}

// Each routine is bound to the chosen path's own function, as the test reads
// the CPU itself: a resolver that bound another path's would give the same
// results, only slower, or die on a CPU without AVX2.
TEST(ChosenPath, EachRoutineIsBoundToThePathsOwn) {
    if (const char* why = path_fixed_because()) GTEST_SKIP() << "the path is fixed: " << why;
    const Path path = byte_loop_on_purpose() != nullptr ? Path::kBytes : fastest_path(cpu::read());
    ASSERT_EQ(anyform::entry_of(path).path, path) << "the list of paths lacks it";
    const anyform::PathRoutines& own = anyform::entry_of(path).routines;
    const auto own_address = [](auto* f) { return address_of(reinterpret_cast<const void*>(f)); };
    // Each path's routines are its own: one bound in another's place in the
    // list would pass for it.
    for (const anyform::PathEntry& other : anyform::kPaths) {
        if (other.path == path) continue;
        EXPECT_NE(own_address(other.routines.cmp), own_address(own.cmp)) << other.name;
        EXPECT_NE(own_address(other.routines.ncmp), own_address(own.ncmp)) << other.name;
        EXPECT_NE(own_address(other.routines.casecmp), own_address(own.casecmp)) << other.name;
        EXPECT_NE(own_address(other.routines.ncasecmp), own_address(own.ncasecmp)) << other.name;
    }
    EXPECT_EQ(bound_to(mystrcmp), own_address(own.cmp))
        << "mystrcmp on " << testing::PrintToString(path);
    EXPECT_EQ(bound_to(mystrncmp), own_address(own.ncmp))
        << "mystrncmp on " << testing::PrintToString(path);
    EXPECT_EQ(bound_to(mystrcasecmp), own_address(own.casecmp))
        << "mystrcasecmp on " << testing::PrintToString(path);
    EXPECT_EQ(bound_to(mystrncasecmp), own_address(own.ncasecmp))
        << "mystrncasecmp on " << testing::PrintToString(path);
}

// The routines choose their path as the loader relocates the program,
// before the compiler's runtime has read the CPU. A resolver of the test's
// own runs then too and asks the module the same question, so that a choice
// that read the CPU before it was read shows.
#ifdef ANYFORM_CHOOSE_AT_LOAD
Path path_at_load = Path::kNeon;  // no x86-64 resolver gives it

int probe() { return 0; }

}  // namespace

extern "C" {
// NOLINTNEXTLINE(readability-identifier-naming): a C name, which the ifunc below names
[[gnu::visibility("hidden")]] decltype(probe)* anyform_test_resolve_probe() {
    path_at_load = anyform::choose_path();
    return probe;
}
}

namespace {

int probe_at_load() __attribute__((ifunc("anyform_test_resolve_probe")));

TEST(ChosenPath, IsTheSameWhenTheLoaderAsks) {
    EXPECT_EQ(probe_at_load(), 0);
    EXPECT_EQ(path_at_load, anyform::choose_path()) << "the choice made as the program is loaded";
}
#endif

}  // namespace
