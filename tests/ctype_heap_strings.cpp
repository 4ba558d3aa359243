// The four comparisons, on every path this build and CPU have, over heap
// strings and areas of exactly their own size: every length from 0 to 130,
// at offsets 0 to 15 from the start of their allocation. Run under valgrind,
// which reports any load outside an allocation and any branch on bytes that
// are not the strings'; the results must also match the byte loop's.
//
//   valgrind --error-exitcode=1 ctype_heap_strings
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "ways.hpp"

namespace {

int mismatches = 0;

void expect(const char* what, const Way& way, int got, int want, std::size_t n, std::size_t i,
            std::size_t j) {
    if (got == want || ++mismatches > 10) return;
    // The exit status tells the mismatch even if the report cannot be written.
    static_cast<void>(std::fprintf(stderr,
                                   "%s on %s: %d, the byte loop %d (%zu bytes at +%zu and +%zu)\n",
                                   what, way.name, got, want, n, i, j));
}

// `n` bytes of text, then a NUL when `terminated`, `offset` bytes into an
// allocation that holds nothing more. The bytes before them stay unwritten.
char* place(std::size_t offset, std::size_t n, bool terminated, char last) {
    char* block = static_cast<char*>(std::malloc(offset + n + (terminated ? 1 : 0)));
    if (block == nullptr) std::abort();
    char* s = block + offset;
    for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<char>("aBcDeFgH\xC4\xE4"[k % 10]);
    if (n > 0) s[n - 1] = last;
    if (terminated) s[n] = '\0';
    return s;
}

void compare(const Way& way, const Way& bytes, std::size_t n, std::size_t i, std::size_t j) {
    const int len = static_cast<int>(n);
    for (const char last : {'x', 'y', 'X'}) {
        char* lhs = place(i, n, true, 'x');
        char* rhs = place(j, n, true, last);
        expect("mystrcmp", way, way.cmp(lhs, rhs), bytes.cmp(lhs, rhs), n, i, j);
        expect("mystrcasecmp", way, way.casecmp(lhs, rhs), bytes.casecmp(lhs, rhs), n, i, j);
        for (const int count : {len + 1, len, INT_MAX, -1}) {
            expect("mystrncasecmp", way, way.ncasecmp(lhs, rhs, count),
                   bytes.ncasecmp(lhs, rhs, count), n, i, j);
        }
        expect("mystrncmp", way, way.ncmp(lhs, rhs, len + 1), bytes.ncmp(lhs, rhs, len + 1), n, i,
               j);
        std::free(lhs - i);
        std::free(rhs - j);

        // Areas without a NUL, with a count to their end, and with the
        // largest count when they differ before it.
        lhs = place(i, n, false, 'x');
        rhs = place(j, n, false, last);
        const bool differ = n > 0 && last != 'x';
        const bool differ_folded = n > 0 && last == 'y';
        expect("mystrncmp", way, way.ncmp(lhs, rhs, differ ? INT_MAX : len),
               bytes.ncmp(lhs, rhs, differ ? INT_MAX : len), n, i, j);
        expect("mystrncasecmp", way, way.ncasecmp(lhs, rhs, differ_folded ? INT_MAX : len),
               bytes.ncasecmp(lhs, rhs, differ_folded ? INT_MAX : len), n, i, j);
        std::free(lhs - i);
        std::free(rhs - j);
    }
}

void sweep(const Way& way, const Way& bytes) {
    if (!way.available) {
        std::printf("%s: not in this build or not on this CPU, skipped\n", way.name);
        return;
    }
    for (std::size_t n = 0; n <= 130; ++n) {
        for (std::size_t i = 0; i < 16; ++i) {
            for (std::size_t j = 0; j < 16; ++j) compare(way, bytes, n, i, j);
        }
    }
    std::printf("%s: lengths 0 to 130 at offsets 0 to 15 compared\n", way.name);
}

}  // namespace

int main() {
    const std::vector<Way> all = ways();
    for (const Way& way : all) sweep(way, all.front());
    return mismatches == 0 ? 0 : 1;
}
