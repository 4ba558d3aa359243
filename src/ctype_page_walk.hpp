// The comparisons' walk under the page rule, for SSE2 and AVX2: every byte a
// load reads lies in a page that holds a byte the caller of the routine
// guarantees readable. Such a load cannot fault where the byte loop would
// not, and may start anywhere; it is the x86-64 C library's own rule. The
// walk goes:
//
//   four vectors of each string from its first byte, a branch each, where
//   neither lies within four vectors of its page's end; out of line, where
//   one does, the pairs before a's next aligned block one at a time;
//
//   then a's aligned blocks, each against the vector of b's bytes where they
//   lie, four steps to a branch; the strings' distances to their pages' ends
//   are looked at once for all the steps that fit in them;
//
//   and where b's next vector would reach into its next page, the step that
//   ends at its page's end first: once it has matched, b's next page holds
//   a byte the walk has reached.
//
// Why valgrind's memcheck stays silent on these walks, where it is told to
// look. Their loads read bytes past a string's end, within its page, which
// memcheck reports on a heap string unless the load is naturally aligned;
// so under valgrind the routines take the byte loop (the gate in ctype.cpp,
// which CMake turns on where valgrind's header is). The tests call these
// walks directly with unwritten bytes around each string, as many as the
// walks may read (over_read in ctype_paths.hpp), and memcheck then reports
// a branch on any of them. None is taken: the traits' mask goes through a
// register barrier, so that no compiler tests the vector itself and so
// every lane, and the four-step turn joins its stop masks by OR, where the
// lane of a stop is set whatever the bytes past it hold; a vector minimum,
// as glibc has, would leave memcheck unable to see that.
#ifndef ANYFORM_CTYPE_PAGE_WALK_HPP
#define ANYFORM_CTYPE_PAGE_WALK_HPP

#include <cstddef>
#include <cstdint>

#include "ctype_vector.hpp"

namespace anyform {
// NOLINTNEXTLINE(cert-dcl59-cpp): internal linkage, so each instruction set keeps its own copy
namespace {

// What the page rule's traits give beside the members every traits class has.
// clang-format off
template <class T>
concept PageRule = Traits<T> && T::kLaneBits == 1 && requires(const unsigned char* p, typename T::Vec x) {
    { T::load_block(p) } -> std::same_as<typename T::Vec>;  // p a multiple of kWidth: reads p's aligned block
    { T::load_any(p) } -> std::same_as<typename T::Vec>;    // reads bytes p to p + kWidth - 1, of one page or two
    { T::held(x) } -> std::same_as<typename T::Vec>;        // x, kept in a register: a step that uses a loaded
                                                            //   block twice then reads it once
};
// clang-format on

// How the first steps look for the accented pairs' stops: in line where a
// call with vectors of 32 bytes would cost every call an aligned frame.
template <class T>
constexpr Accented kFirstAccented = T::kWidth > 16 ? Accented::kInline : Accented::kOutOfLine;

// The smallest page x86-64 has: larger ones are made of such pages.
constexpr std::size_t kPage = 4096;

// The bytes from p to the end of its page, p's own included: 1 to kPage.
inline std::size_t room(const unsigned char* p) { return kPage - address(p) % kPage; }

// Whether kVectors vectors from p on would reach into p's next page.
template <class T, std::size_t kVectors = 1>
bool near_page_end(const unsigned char* p) {
    return address(p) % kPage > kPage - kVectors * T::kWidth;
}

// The pairs from a to its next aligned block: 1 to T::kWidth.
template <class T>
std::size_t to_next_block(const unsigned char* a) {
    return T::kWidth - address(a) % T::kWidth;
}

// The first stop of four steps' stop masks, in pairs from the first step's
// first; one of them has a stop. The lanes before it are the strings' own,
// and no branch here depends on the bytes past it.
template <class T>
[[gnu::always_inline]] inline std::size_t first_of_four(const typename T::Vec (&found)[4]) {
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
// hand-off rule of Walk holds for pair i, and i is at least 1. It has a
// frame of its own, and looks for the accented pairs' stops out of line.
template <PageRule T, Mode M>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one loop, its steps written out
[[gnu::noinline]] int page_walk_blocks(const unsigned char* a, const unsigned char* b,
                                       std::size_t count, std::size_t i) {
    using Vec = typename T::Vec;
    constexpr std::size_t kWidth = T::kWidth;
    const Walk<T, M, Accented::kOutOfLine> walk{a, b, count};
    // The step at pair `at`: a's aligned block there, which the hand-off
    // rule makes readable; b's bytes from there, which lie in the page of
    // its byte i while `steps` is not 0, or after the step that ends at b's
    // page end.
    const auto block_step = [&](std::size_t at) __attribute__((always_inline)) {
        return walk.decide(T::held(T::load_block(a + at)), T::load_any(b + at),
                           static_cast<std::ptrdiff_t>(at), kAll<T>);
    };
    // The steps from pair `at` on whose blocks of a and bytes of b lie in
    // the pages of their bytes there: a + at is a block's start, so a's room
    // is a whole number of steps.
    const auto steps_from = [&](std::size_t at) __attribute__((always_inline)) {
        const std::size_t a_room = room(a + at);
        const std::size_t b_room = room(b + at);
        return (a_room < b_room ? a_room : b_room) / kWidth;
    };
    std::size_t steps = steps_from(i);
    for (;;) {
        // Four steps a branch, while the count, if any, reaches them all;
        // their stop masks joined by OR (why: the head of this file).
        const std::size_t turns = M.bounded && (count - i) / (4 * kWidth) < steps / 4
                                      ? (count - i) / (4 * kWidth)
                                      : steps / 4;
        steps -= 4 * turns;
        for (const std::size_t turns_end = i + turns * 4 * kWidth; i != turns_end;
             i += 4 * kWidth) {
            const auto stops_at = [&](std::size_t at) __attribute__((always_inline)) {
                const Vec x = T::held(T::load_block(a + at));
                return stop_mask<T, M>(x, same_lanes<T, M>(x, T::load_any(b + at)));
            };
            const Vec found[4] = {stops_at(i), stops_at(i + kWidth), stops_at(i + 2 * kWidth),
                                  stops_at(i + 3 * kWidth)};
            const Vec any = T::bit_or(T::bit_or(found[0], found[1]), T::bit_or(found[2], found[3]));
            if (T::mask(any) == 0) [[likely]] {
                continue;
            }
            const std::size_t stop = i + first_of_four<T>(found);
            if (const int result = walk.result_at(stop); result != kGoOn) return result;
            // An accented pair: its step is decided again, and so are the
            // turn's steps after it, which the count reaches past.
            for (std::size_t at = stop - (stop - i) % kWidth; at != i + 4 * kWidth; at += kWidth) {
                const int end =
                    walk.decide_within(T::held(T::load_block(a + at)), T::load_any(b + at),
                                       static_cast<std::ptrdiff_t>(at), kAll<T>);
                if (end != kGoOn) return end;
            }
        }
        if (M.bounded && i == count) return 0;
        for (; steps != 0; --steps, i += kWidth) {
            if (const int end = block_step(i); end != kGoOn) return end;
        }
        // a's next block starts its next page, or b's next vector would
        // reach into its next page.
        const std::size_t b_room = room(b + i);
        if (b_room < kWidth) {
            // The step that ends at b's page end. Its lanes from `back` on
            // are pairs i on; b's bytes there are the aligned block of its
            // byte i, and a's lie in its block before a + i and the one at
            // a + i, which hold its bytes i - 1 and i.
            const std::size_t back = kWidth - b_room;
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(i - back);
            const int end_of_page = walk.decide(T::load_any(a + first), T::load_block(b + first),
                                                first, lanes_from<T>(static_cast<unsigned>(back)));
            if (end_of_page != kGoOn) return end_of_page;
            // Pairs i to i + b_room - 1 matched: b's next page holds its byte
            // i + b_room, which the walk has now reached, and the step at i
            // reads it.
            steps = 1;
            continue;
        }
        steps = steps_from(i);
    }
}

// The walk's start where a string lies within four vectors of its page's
// end: the pairs before a's next aligned block, a pair at a time, as the
// byte loop reads them. Few calls start here, and it stays out of their way.
template <PageRule T, Mode M>
[[gnu::noinline, gnu::cold]] int page_walk_near_end(const unsigned char* a, const unsigned char* b,
                                                    std::size_t count) {
    const std::size_t to_block = to_next_block<T>(a);
    const bool count_ends = M.bounded && count <= to_block;
    const int end = byte_walk<M>(a, b, count_ends ? count : to_block, kGoOn);
    if (end != kGoOn) return end;
    if (count_ends) return 0;
    return page_walk_blocks<T, M>(a, b, count, to_block);
}

// Steps 1 to 3 of the walk, where neither string lies within four vectors
// of its page's end: each a vector of each string, in the pages of their
// first bytes. Most strings that go on past the first vector end here.
template <PageRule T, Mode M>
[[gnu::always_inline]] inline int page_walk_second(const unsigned char* a, const unsigned char* b,
                                                   std::size_t count) {
    constexpr std::size_t kWidth = T::kWidth;
    const Walk<T, M, kFirstAccented<T>> walk{a, b, count};
    for (std::size_t i = kWidth; i < 4 * kWidth; i += kWidth) {
        const int end = walk.decide(T::held(T::load_any(a + i)), T::load_any(b + i),
                                    static_cast<std::ptrdiff_t>(i), kAll<T>);
        if (end != kGoOn) return end;
    }
    return page_walk_blocks<T, M>(a, b, count, 3 * kWidth + to_next_block<T>(a));
}

// The walk of ctype_walk.hpp under the page rule. Its first step stands
// apart from the next three, which keeps most calls that end in it shorter
// with GCC 12 (bench/README.md).
template <PageRule T, Mode M>
int page_walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
    static_assert(M.stop_at_nul || M.bounded, "a walk ends at a NUL or after a count");
    if (near_page_end<T, 4>(a) || near_page_end<T, 4>(b)) [[unlikely]] {
        return page_walk_near_end<T, M>(a, b, count);
    }
    // A vector of each string from pair 0, which the caller guarantees: it
    // lies in that byte's page.
    const Walk<T, M, kFirstAccented<T>> walk{a, b, count};
    const int end = walk.decide(T::held(T::load_any(a)), T::load_any(b), 0, kAll<T>);
    if (end != kGoOn) return end;
    return page_walk_second<T, M>(a, b, count);
}

}  // namespace
}  // namespace anyform

#endif
