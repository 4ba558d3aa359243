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
//   lie, in turns of several steps a branch; the strings' distances to
//   their pages' ends are looked at once for all the steps that fit in them;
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
// every lane, and a turn joins its steps' masks by OR or AND (turn_mask),
// where the lane of a stop is set whatever the bytes past it hold; a vector
// minimum, as glibc has, or vptest, would leave memcheck unable to see that.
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

// Whether four vectors from p lie in p's page, in one test that takes a
// null pointer and one that starts a page for not too: with 4 * kWidth - 1
// added, the offset's bits from 4 * kWidth up are 0 exactly for those and
// for the offsets past kPage - 4 * kWidth.
template <class T>
bool four_vectors_fit(const unsigned char* p) {
    constexpr std::uint32_t kVectors = 4 * T::kWidth;
    constexpr std::uint32_t kBits = (kPage - 1) & ~(kVectors - 1);
    return ((static_cast<std::uint32_t>(address(p)) + kVectors - 1) & kBits) != 0;
}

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

// The mode of the walk from a's aligned blocks on: a case-insensitive walk
// there takes a bound, one that no string reaches where it has none, so
// that one walk serves mystrcasecmp and mystrncasecmp alike.
template <Mode M>
constexpr Mode kBlocksMode =
    M.fold
        ? Mode{.fold = true, .stop_at_nul = true, .bounded = true, .every_letter = M.every_letter}
        : M;
template <Mode M>
std::size_t blocks_count(std::size_t count) {
    return M.bounded ? count : PTRDIFF_MAX / 2;  // far from what a step's arithmetic overflows
}

// The mask of a step of a turn, whose steps join their masks into one: the
// lanes where the walk stops, joined by OR, or with every letter folded in
// registers, where it goes on, joined by AND. Either way the lane of a stop
// reaches the joined mask whatever the bytes past it hold, and memcheck can
// see that no branch depends on them.
template <class T, Mode M>
[[gnu::always_inline]] inline typename T::Vec turn_mask(typename T::Vec x, typename T::Vec y) {
    if constexpr (M.every_letter) {
        return T::go_on_every(x, y);
    } else {
        return stop_mask<T, M>(x, same_lanes<T, M>(x, y));
    }
}
template <class T, Mode M>
[[gnu::always_inline]] inline typename T::Vec join(typename T::Vec p, typename T::Vec q) {
    return M.every_letter ? T::bit_and(p, q) : T::bit_or(p, q);
}
// The stops of a joined mask. The lanes where it goes on are inverted
// behind a barrier: else GCC's -Os tests them with inc, whose carry memcheck
// follows into the lanes past a stop.
template <class T, Mode M>
[[gnu::always_inline]] inline Lanes<T> turn_stops(typename T::Vec mask) {
    if constexpr (M.every_letter) {
        Lanes<T> stops = ~T::mask(mask);
        asm("" : "+r"(stops));
        return kAll<T> & stops;
    } else {
        return T::mask(mask);
    }
}

// The first stop of a turn's steps, in pairs from its first step's first,
// from their masks; one of them has a stop. The lanes before it are the
// strings' own, and no branch here depends on the bytes past it.
template <class T, Mode M, std::size_t kSteps>
[[gnu::always_inline]] inline std::size_t first_stop(const typename T::Vec (&masks)[kSteps]) {
    std::size_t first = 0;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kSteps; k += 64 / T::kWidth, first += 64) {
        std::uint64_t lanes = 0;
#pragma GCC unroll 4
        for (std::size_t j = 0; j < 64 / T::kWidth; ++j) {
            lanes |= static_cast<std::uint64_t>(turn_stops<T, M>(masks[k + j])) << (j * T::kWidth);
        }
        if (lanes != 0) return first + static_cast<std::size_t>(__builtin_ctzll(lanes));
    }
    __builtin_unreachable();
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
    // Where the registers fold the ASCII letters alone, an accented pair at a
    // step's first stop hands the walk over, from that step's turn or step
    // on, to the walk that folds every letter, where the traits have one.
    constexpr Accented kAccented =
        M.fold && kFoldsEveryLetter<T> && !M.every_letter ? Accented::kHandOver : Accented::kOutOfLine;
    const Walk<T, M, kAccented> walk{a, b, count};
    const auto hand_over = [&](std::size_t at) __attribute__((always_inline)) {
        if constexpr (kAccented == Accented::kHandOver) {
            return page_walk_blocks<T, with_every_letter(M)>(a, b, count, at);
        } else {
            return 0;
        }
    };
    // The step at pair `at`: a's aligned block there, which the hand-off
    // rule makes readable; b's bytes from there, which lie in the page of
    // its byte i while `steps` is not 0, or after the step that ends at b's
    // page end.
    const auto block_step = [&](std::size_t at) __attribute__((always_inline)) {
        return walk.decide(T::held(T::load_block(a + at)), T::load_any(b + at),
                           static_cast<std::ptrdiff_t>(at), kAll<T>);
    };
    // The steps from pair `at` on whose blocks of a and bytes of b lie in
    // the pages of their bytes there, from the string that lies further into
    // its page: a + at is a block's start, so a's room is a whole number of
    // steps.
    const auto steps_from = [&](std::size_t at) __attribute__((always_inline)) {
        const std::size_t a_at = address(a + at) % kPage;
        const std::size_t b_at = address(b + at) % kPage;
        return (kPage - (a_at > b_at ? a_at : b_at)) / kWidth;
    };
    // A turn of kSteps steps from pair i, a branch for all: the pairs from i
    // to the first stop, or kGoOn. An accented pair at the first stop, which
    // the fold table folds together, makes the walk fold every letter from
    // the turn on where the traits can; else its step is decided again, and
    // so are the turn's steps after it, which the count reaches past.
    const auto turn = [&]<std::size_t kSteps>() __attribute__((always_inline))->int {
        Vec masks[kSteps];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < kSteps; ++k) {
            const Vec x = T::held(T::load_block(a + i + k * kWidth));
            masks[k] = turn_mask<T, M>(x, T::load_any(b + i + k * kWidth));
        }
        Vec all = masks[0];
#pragma GCC unroll 8
        for (std::size_t k = 1; k < kSteps; ++k) all = join<T, M>(all, masks[k]);
        if (turn_stops<T, M>(all) == 0) [[likely]] {
            return kGoOn;
        }
        const std::size_t within = first_stop<T, M>(masks);
        if (const int result = walk.result_at(static_cast<std::ptrdiff_t>(i), within);
            result != kGoOn) {
            return result;
        }
        const std::size_t stop = i + within;
        if constexpr (kAccented == Accented::kHandOver) {
            return hand_over(i);
        } else {
            for (std::size_t at = stop - (stop - i) % kWidth; at != i + kSteps * kWidth;
                 at += kWidth) {
                const int end =
                    walk.decide_within(T::held(T::load_block(a + at)), T::load_any(b + at),
                                       static_cast<std::ptrdiff_t>(at), kAll<T>);
                if (end != kGoOn) return end;
            }
            return kGoOn;
        }
    };
    std::size_t steps = steps_from(i);
    // Turns of eight steps of 32 bytes, a branch for more bytes, after one
    // of four, which is the walk's first, as strings of a few vectors end in
    // it, and takes four to seven steps left where fewer fit; each only where
    // the count, if any, reaches all its steps. Steps of 16 bytes take turns
    // of four: the path is the one for older CPUs, and its code stays small.
    constexpr std::size_t kLongTurn = kWidth > 16 ? 8 : 4;
    const auto fits = [&](std::size_t n) __attribute__((always_inline)) {
        return steps >= n && (!M.bounded || count - i >= n * kWidth);
    };
    for (;;) {
        if constexpr (kLongTurn > 4) {
            if (fits(4)) {
                if (const int end = turn.template operator()<4>(); end != kGoOn) return end;
                i += 4 * kWidth;
                steps -= 4;
            }
        }
        while (fits(kLongTurn)) {
            if (const int end = turn.template operator()<kLongTurn>(); end != kGoOn) return end;
            i += kLongTurn * kWidth;
            steps -= kLongTurn;
        }
        if constexpr (kLongTurn > 4) {
            if (fits(4)) continue;
        }
        if (M.bounded && i == count) return 0;
        for (; steps != 0; --steps, i += kWidth) {
            if (const int end = block_step(i); end != kGoOn) {
                return end == kAccentedPair ? hand_over(i) : end;
            }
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
            if (end_of_page == kAccentedPair) return hand_over(i);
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
// end: a vector of each from pair 0 where one still fits in each page, else
// the pairs before a's next aligned block, a pair at a time, as the byte loop
// reads them; then the walk from that block on. Few calls start here, and it
// stays out of their way.
template <PageRule T, Mode M>
[[gnu::noinline, gnu::cold]] int page_walk_near_end(const unsigned char* a, const unsigned char* b,
                                                    std::size_t count) {
    constexpr Mode kEvery = kEveryLetter<T, M>;
    const std::size_t to_block = to_next_block<T>(a);
    if (room(a) >= T::kWidth && room(b) >= T::kWidth) {
        // The step covers pairs 0 to to_block - 1, and ends the walk where
        // the count ends in it.
        const Walk<T, kEvery, Accented::kOutOfLine> walk{a, b, count};
        const int end = walk.decide(T::held(T::load_any(a)), T::load_any(b), 0, kAll<T>);
        if (end != kGoOn) return end;
    } else {
        const bool count_ends = M.bounded && count <= to_block;
        const int end = byte_walk<M>(a, b, count_ends ? count : to_block, kGoOn);
        if (end != kGoOn) return end;
        if (count_ends) return 0;
    }
    return page_walk_blocks<T, kBlocksMode<kEvery>>(a, b, blocks_count<M>(count), to_block);
}

// Steps 1 to 3 of the walk, where neither string lies within four vectors
// of its page's end: each a vector of each string, in the pages of their
// first bytes. Most strings that go on past the first vector end here. The
// walk from a's blocks on folds every letter in registers where these
// steps' last vector of a holds a byte beyond ASCII, and else the ASCII
// letters, which cost a step less, until it meets an accented pair.
template <PageRule T, Mode M>
[[gnu::always_inline]] inline int page_walk_second(const unsigned char* a, const unsigned char* b,
                                                   std::size_t count, bool& beyond_ascii) {
    constexpr std::size_t kWidth = T::kWidth;
    const Walk<T, M, kFirstAccented<T>> walk{a, b, count};
    // Each step written out, not a loop, so that each has its own way out,
    // its offset in the loads' addresses, and none sets an index for a
    // shared one.
    typename T::Vec x;
    const auto step = [&](std::size_t at) __attribute__((always_inline)) {
        x = T::held(T::load_any(a + at));
        return walk.decide(x, T::load_any(b + at), static_cast<std::ptrdiff_t>(at), kAll<T>);
    };
    if (const int end = step(kWidth); end != kGoOn) return end;
    if (const int end = step(2 * kWidth); end != kGoOn) return end;
    if (const int end = step(3 * kWidth); end != kGoOn) return end;
    if constexpr (M.every_letter) beyond_ascii = T::beyond_ascii(x);
    return kGoOn;
}

// The walk of ctype_walk.hpp under the page rule, where neither string lies
// within four vectors of its page's end, in mode M, which folds every letter
// in registers where the traits can. Its first step stands apart from the
// next three, which keeps most calls that end in it shorter with GCC 12
// (bench/README.md).
template <PageRule T, Mode M>
int page_walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
    static_assert(M.stop_at_nul || M.bounded, "a walk ends at a NUL or after a count");
    // A vector of each string from pair 0, which the caller guarantees: it
    // lies in that byte's page.
    const Walk<T, M, kFirstAccented<T>> walk{a, b, count};
    if (const int end = walk.decide(T::held(T::load_any(a)), T::load_any(b), 0, kAll<T>);
        end != kGoOn) {
        return end;
    }
    bool beyond_ascii = false;
    if (const int end = page_walk_second<T, M>(a, b, count, beyond_ascii); end != kGoOn) {
        return end;
    }
    const std::size_t i = 3 * T::kWidth + to_next_block<T>(a);
    if constexpr (M.every_letter) {
        if (!beyond_ascii) {
            return page_walk_blocks<T, kBlocksMode<with_ascii_letters(M)>>(
                a, b, blocks_count<M>(count), i);
        }
    }
    return page_walk_blocks<T, kBlocksMode<M>>(a, b, blocks_count<M>(count), i);
}

// The page rule's walks, for the rules (ctype_rules.hpp).
template <PageRule T>
struct PageWalks {
    // One test a string for a null pointer, a page's start and the last
    // four vectors of a page.
    static bool clear(const unsigned char* a, const unsigned char* b) {
        return four_vectors_fit<T>(a) && four_vectors_fit<T>(b);
    }
    // A string that starts a page walks on from pair 0 as any other.
    static bool near(const unsigned char* a, const unsigned char* b) {
        return near_page_end<T, 4>(a) || near_page_end<T, 4>(b);
    }
    template <Mode M>
    static int near_end(const unsigned char* a, const unsigned char* b, std::size_t count) {
        return page_walk_near_end<T, M>(a, b, count);
    }
    template <Mode M>
    static int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
        return page_walk<T, kEveryLetter<T, M>>(a, b, count);
    }
};

}  // namespace
}  // namespace anyform

#endif
