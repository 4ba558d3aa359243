// The pairs the comparisons are measured on, written once for
// bench/count_calls.cpp and bench/ctype_bench.cpp, so that the counts and
// the timings are of the same strings. ASCII text is a run of a; accented
// text the small letters ä ö ü é è í ì ó ò ú ù in turn, the accented letters
// the fold table folds. For the case-insensitive routines the right side is
// in capitals, so every byte goes through the fold, else the same letters;
// its last byte is the next letter's (b after a), so the last pair decides.
#ifndef ANYFORM_BENCH_PAIR_TEXT_HPP
#define ANYFORM_BENCH_PAIR_TEXT_HPP

#include <cstddef>

namespace pair_text {

constexpr unsigned char kSmall[] = {0xE4, 0xF6, 0xFC, 0xE9, 0xE8, 0xED,
                                    0xEC, 0xF3, 0xF2, 0xFA, 0xF9};
constexpr unsigned char kCapital[] = {0xC4, 0xD6, 0xDC, 0xC9, 0xC8, 0xCD,
                                      0xCC, 0xD3, 0xD2, 0xDA, 0xD9};
constexpr std::size_t kLetters = sizeof kSmall;

// Writes the pair of `size` bytes, and their NULs, at lhs and rhs. Gives the
// sign the pair's result should have, that of the difference of the last
// bytes' small letters; 0 for an empty pair.
inline int fill(char* lhs, char* rhs, std::size_t size, bool caseless, bool accented) {
    const auto small = [&](std::size_t i) -> unsigned char {
        return accented ? kSmall[i % kLetters] : 'a';
    };
    const auto capital = [&](std::size_t i) -> unsigned char {
        return accented ? kCapital[i % kLetters] : 'A';
    };
    for (std::size_t i = 0; i < size; ++i) {
        lhs[i] = static_cast<char>(small(i));
        rhs[i] = static_cast<char>(caseless ? capital(i) : small(i));
    }
    lhs[size] = rhs[size] = '\0';
    if (size == 0) return 0;
    const unsigned char next_small = accented ? small(size) : 'b';
    const unsigned char next_capital = accented ? capital(size) : 'B';
    rhs[size - 1] = static_cast<char>(caseless ? next_capital : next_small);
    return small(size - 1) < next_small ? -1 : 1;
}

}  // namespace pair_text

#endif
