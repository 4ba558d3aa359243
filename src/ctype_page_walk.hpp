// The comparisons' walk under the page rule, for SSE2 and AVX2: every byte a
// load reads lies in a page that holds a byte the caller of the routine
// guarantees readable, so it cannot fault where the byte loop would not.
// Loads may then start anywhere, and the walk goes:
//
//   four vectors of each string from its first byte, a branch each, where
//   neither lies within four vectors of its page's end; out of line, where
//   one does, one such vector where neither lies within one, else the pairs
//   before a's first aligned block one at a time;
//
//   then a's aligned blocks, each against the vector of b's bytes where they
//   lie, four steps to a branch; the strings' distances to their pages' ends
//   are looked at once for all the steps that fit in them;
//
//   and where b's next vector would reach into its next page, the step that
//   ends at its page's end first: once it has matched, b's next page holds
//   a byte the walk has reached.
//
// The traits' loads, beside the members ctype_vector.hpp lists:
//
//   load_block(p)  the vector at p, a multiple of kWidth: the bytes of p's
//                  aligned block, so of p's page;
//   load_any(p)    the vector at p, anywhere: bytes of the pages of p and
//                  of p + kWidth - 1.
#ifndef ANYFORM_CTYPE_PAGE_WALK_HPP
#define ANYFORM_CTYPE_PAGE_WALK_HPP

#include <cstddef>
#include <cstdint>

#include "ctype_vector.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// clang-format off
template <class T>
concept PageRule = Traits<T> && requires(const unsigned char* p) {
    { T::load_block(p) } -> std::same_as<typename T::Vec>;  // p a multiple of kWidth: reads p's aligned block
    { T::load_any(p) } -> std::same_as<typename T::Vec>;    // reads bytes p to p + kWidth - 1, of one page or two
};
// clang-format on

// The smallest page x86-64 has: larger ones are made of such pages.
constexpr std::size_t kPage = 4096;

// The bytes from p to the end of its page, p's own included: 1 to kPage.
inline std::size_t room(const unsigned char* p) { return kPage - address(p) % kPage; }

// Whether kVectors vectors from p on would reach into p's next page.
template <class T, std::size_t kVectors = 1>
bool near_page_end(const unsigned char* p) {
    return address(p) % kPage > kPage - kVectors * T::kWidth;
}

// v, kept in a register where the traits can say so: on x86, GCC 12 would
// fold a block's load into each instruction that uses it, and a step that
// uses the block twice would read it twice.
template <class T>
[[gnu::always_inline]] inline typename T::Vec held(typename T::Vec v) {
    if constexpr (requires { T::held(v); }) {
        return T::held(v);
    } else {
        return v;
    }
}

// The first stop of four steps' stop masks, in pairs from the first step's
// first; one of them has a stop. The lanes before it are the strings' own,
// and memcheck can see that no branch here depends on the bytes past it.
template <class T>
[[gnu::always_inline]] inline std::size_t first_of_four(const typename T::Vec (&found)[4]) {
    static_assert(T::kLaneBits == 1, "a bit a lane, as x86's byte movemask gives them");
    const auto lanes = [&](int k) { return static_cast<std::uint64_t>(T::mask(found[k])); };
    if constexpr (T::kWidth == 16) {
        return static_cast<std::size_t>(
            __builtin_ctzll(lanes(0) | lanes(1) << 16 | lanes(2) << 32 | lanes(3) << 48));
    } else {
        if (const std::uint64_t low = lanes(0) | lanes(1) << 32; low != 0) {
            return static_cast<std::size_t>(__builtin_ctzll(low));
        }
        return 64 + static_cast<std::size_t>(__builtin_ctzll(lanes(2) | lanes(3) << 32));
    }
}

// The walk from pair i on, where a + i starts an aligned block; the
// hand-off rule of Walk holds for pair i, and i is at least 1.
template <PageRule T, Mode M>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one loop, its steps written out
[[gnu::noinline]] int page_walk_blocks(const unsigned char* a, const unsigned char* b,
                                       std::size_t count, const unsigned char* fold_map,
                                       std::size_t i) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    // This walk has a frame of its own, and keeps the accented letters'
    // refinement out of line, which halves the caseless walks' code.
    const Walk<T, M, true> walk{a, b, count, fold_map};
    // Step i: a's aligned block from pair i, which the hand-off rule makes
    // readable; b's bytes from pair i, which lie in its byte i's page while
    // `steps` is not 0, or after the step that ends at b's page end.
    const auto block_step = [&](std::size_t at) __attribute__((always_inline)) {
        return walk.step(held<T>(T::load_block(a + at)), T::load_any(b + at),
                         static_cast<std::ptrdiff_t>(at), kAll<T>);
    };
    // The steps from pair i on whose blocks of a and bytes of b lie in the
    // pages of their bytes i: a + i is a block's start, so a's room is a
    // whole number of steps.
    const auto steps_from = [&](std::size_t at) __attribute__((always_inline)) {
        const std::size_t a_room = room(a + at);
        const std::size_t b_room = room(b + at);
        return (a_room < b_room ? a_room : b_room) / kWidth;
    };
    std::size_t steps = steps_from(i);
    for (;;) {
        // Four steps a branch, while the count, if any, reaches them all.
        // The four steps' stop masks are joined by OR, where glibc takes the
        // minimum of their vectors: a stop's lane is then set whatever the
        // bytes past a string's end hold, and memcheck can see that no
        // branch depends on those.
        const std::size_t groups = M.bounded && (count - i) / (4 * kWidth) < steps / 4
                                       ? (count - i) / (4 * kWidth)
                                       : steps / 4;
        steps -= 4 * groups;
        for (const std::size_t groups_end = i + groups * 4 * kWidth; i != groups_end;
             i += 4 * kWidth) {
            const auto stops_at = [&](std::size_t at) __attribute__((always_inline)) {
                const Vec x = held<T>(T::load_block(a + at));
                return stop_mask<T, M>(x, same_lanes<T, M>(x, T::load_any(b + at)));
            };
            const Vec found[4] = {stops_at(i), stops_at(i + kWidth), stops_at(i + 2 * kWidth),
                                  stops_at(i + 3 * kWidth)};
            const Vec any = T::bit_or(T::bit_or(found[0], found[1]), T::bit_or(found[2], found[3]));
            if (T::mask(any) == 0) [[likely]] {
                continue;
            }
            const std::size_t stop = i + first_of_four<T>(found);
            const int result = walk.difference(stop);
            if (!M.fold || result != 0 || a[stop] == 0) return result;
            // When folding, the stop may be an accented pair's, which the
            // fold table folds together: its step is decided again, and so
            // are the steps after it.
            for (std::size_t at = stop - (stop - i) % kWidth; at != i + 4 * kWidth; at += kWidth) {
                if (const int end = block_step(at); end != kGoOn) return end;
            }
        }
        if (M.bounded && i == count) return 0;
        for (; steps != 0; --steps, i += kWidth) {
            if (const int end = block_step(i); end != kGoOn) return end;
        }
        // a's next block starts its next page, or b's next vector would
        // reach into its next page.
        const std::size_t left = room(b + i);
        if (left < kWidth) {
            // The step that ends at b's page end. Its lanes from `back` on
            // are pairs i on; b's bytes there are the aligned block of its
            // byte i, and a's lie in its block before a + i and the one at
            // a + i, which hold its bytes i - 1 and i.
            const std::size_t back = kWidth - left;
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(i - back);
            const int end_of_page = walk.step(T::load_any(a + first), T::load_block(b + first),
                                              first, lanes_from<T>(static_cast<unsigned>(back)));
            if (end_of_page != kGoOn) return end_of_page;
            // Pairs i to i + left - 1 matched: b's next page holds its byte
            // i + left, which the walk has now reached.
            if (const int end = block_step(i); end != kGoOn) return end;
            i += kWidth;
        }
        steps = steps_from(i);
    }
}

// The first aligned block of a from pair 0 on: the pair at which a starts
// one, 1 to T::kWidth.
template <class T>
std::size_t first_block(const unsigned char* a) {
    return T::kWidth - address(a) % T::kWidth;
}

// The walk's start where a string lies within four vectors of its page's
// end. Where neither lies within one vector, its first step is that vector;
// where one does, the pairs before a's first aligned block are taken a pair
// at a time, as the byte loop reads them. Few calls start here, and it
// stays out of their way.
template <PageRule T, Mode M>
[[gnu::noinline, gnu::cold]] int page_walk_near_end(const unsigned char* a, const unsigned char* b,
                                                    std::size_t count,
                                                    const unsigned char* fold_map) {
    const std::size_t aligned = first_block<T>(a);
    if (!near_page_end<T>(a) && !near_page_end<T>(b)) {
        // A vector of each string from pair 0, which the caller guarantees:
        // it lies in that byte's page.
        const Walk<T, M> walk{a, b, count, fold_map};
        const int end = walk.step(held<T>(T::load_any(a)), T::load_any(b), 0, kAll<T>);
        if (end != kGoOn) return end;
    } else {
        for (std::size_t i = 0; i < aligned; ++i) {
            if (M.bounded && i == count) return 0;
            const int x = M.fold ? fold_map[a[i]] : a[i];
            const int y = M.fold ? fold_map[b[i]] : b[i];
            if (x != y || (M.stop_at_nul && x == 0)) return x - y;
        }
        if (M.bounded && count == aligned) return 0;
    }
    return page_walk_blocks<T, M>(a, b, count, fold_map, aligned);
}

// Steps 1 to 3 of the walk, where neither string lies within four vectors
// of its page's end: each a vector of each string, in the pages of their
// first bytes. Most strings that go on past the first vector end here.
template <PageRule T, Mode M>
[[gnu::always_inline]] inline int page_walk_second(const unsigned char* a, const unsigned char* b,
                                                   std::size_t count,
                                                   const unsigned char* fold_map) {
    constexpr std::size_t kWidth = T::kWidth;
    const Walk<T, M> walk{a, b, count, fold_map};
    for (std::size_t i = kWidth; i < 4 * kWidth; i += kWidth) {
        const int end = walk.step(held<T>(T::load_any(a + i)), T::load_any(b + i),
                                  static_cast<std::ptrdiff_t>(i), kAll<T>);
        if (end != kGoOn) return end;
    }
    return page_walk_blocks<T, M>(a, b, count, fold_map, 3 * kWidth + first_block<T>(a));
}

// The walk of ctype_paths.hpp under the page rule. Its first step stands
// apart from the next three: in one loop with them, GCC 12 gives most calls
// that end in it two to five instructions more (bench/README.md).
template <PageRule T, Mode M>
int page_walk(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold_map) {
    static_assert(M.stop_at_nul || M.bounded, "a walk ends at a NUL or after a count");
    if (near_page_end<T, 4>(a) || near_page_end<T, 4>(b)) [[unlikely]] {
        return page_walk_near_end<T, M>(a, b, count, fold_map);
    }
    // A vector of each string from pair 0, which the caller guarantees: it
    // lies in that byte's page.
    const Walk<T, M> walk{a, b, count, fold_map};
    const int end = walk.step(held<T>(T::load_any(a)), T::load_any(b), 0, kAll<T>);
    if (end != kGoOn) return end;
    return page_walk_second<T, M>(a, b, count, fold_map);
}

}  // namespace
}  // namespace anyform

#endif
