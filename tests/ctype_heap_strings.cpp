// The four comparisons, on every path this build and CPU have, over heap
// strings and areas of exactly their own size: every length from 0 to 130,
// at offsets 0 to 15 from the start of their allocation. Run under valgrind,
// which reports any load outside an allocation and any branch on bytes that
// are not the strings'; the results must also match the byte loop's. A way
// named on the command line is swept alone, and one the build or the CPU
// lacks then gives status 77, for skipped.
//
// The x86-64 paths may load any bytes of a string's page, which memcheck
// reports past the end of a heap block, and so the routines take the byte
// loop under valgrind. Called directly, those paths get addressable bytes
// before and after each string that are never written, four of their
// vectors: a load reads less than a vector before a string, and a step of
// four vectors reads less than four past a byte of it. Their loads then
// stay within the allocation, and memcheck still reports a branch on a
// byte that is not the strings'.
//
//   valgrind --error-exitcode=1 ctype_heap_strings [Bytes|Sse2|Avx2|Neon|Routines]
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "mismatches.hpp"
#include "ways.hpp"

namespace {

// The exit status tells a mismatch even if its report cannot be written.
void tell(const std::string& text) {
    static_cast<void>(std::fprintf(stderr, "%s\n", text.c_str()));
}

// The unwritten bytes a way's strings get on either side.
std::size_t margin(const Way& way) {
    const std::string_view name = way.name;
    return name == "Sse2" ? 4 * 16 : name == "Avx2" ? 4 * 32 : 0;
}

// `n` bytes of text, then a NUL when `terminated`, `offset` bytes into an
// allocation that holds nothing more but `margin` bytes on either side. The
// bytes before them stay unwritten, and so does the margin after them.
char* place(std::size_t margin, std::size_t offset, std::size_t n, bool terminated, char last) {
    char* block =
        static_cast<char*>(std::malloc(margin + offset + n + (terminated ? 1 : 0) + margin));
    if (block == nullptr) std::abort();
    char* s = block + margin + offset;
    for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<char>("aBcDeFgH\xC4\xE4"[k % 10]);
    if (n > 0) s[n - 1] = last;
    if (terminated) s[n] = '\0';
    return s;
}

void compare(Mismatches& mismatches, const Way& way, const Way& bytes, std::size_t n, std::size_t i,
             std::size_t j) {
    const int len = static_cast<int>(n);
    const std::size_t pad = margin(way);
    for (const char last : {'x', 'y', 'X'}) {
        char* lhs = place(pad, i, n, true, 'x');
        char* rhs = place(pad, j, n, true, last);
        const std::string_view x(lhs, n);
        const std::string_view y(rhs, n);
        mismatches.expect({"mystrcmp", x, y, lhs, rhs}, way.cmp(lhs, rhs), bytes.cmp(lhs, rhs));
        mismatches.expect({"mystrcasecmp", x, y, lhs, rhs}, way.casecmp(lhs, rhs),
                          bytes.casecmp(lhs, rhs));
        for (const int count : {len + 1, len, INT_MAX, -1}) {
            mismatches.expect({"mystrncasecmp", x, y, lhs, rhs, count},
                              way.ncasecmp(lhs, rhs, count), bytes.ncasecmp(lhs, rhs, count));
        }
        mismatches.expect({"mystrncmp", x, y, lhs, rhs, len + 1}, way.ncmp(lhs, rhs, len + 1),
                          bytes.ncmp(lhs, rhs, len + 1));
        std::free(lhs - i - pad);
        std::free(rhs - j - pad);

        // Areas without a NUL, with a count to their end, and with the
        // largest count when they differ before it.
        lhs = place(pad, i, n, false, 'x');
        rhs = place(pad, j, n, false, last);
        const std::string_view left(lhs, n);
        const std::string_view right(rhs, n);
        const bool differ = n > 0 && last != 'x';
        const bool differ_folded = n > 0 && last == 'y';
        const int count = differ ? INT_MAX : len;
        const int folded_count = differ_folded ? INT_MAX : len;
        mismatches.expect({"mystrncmp", left, right, lhs, rhs, count}, way.ncmp(lhs, rhs, count),
                          bytes.ncmp(lhs, rhs, count));
        mismatches.expect({"mystrncasecmp", left, right, lhs, rhs, folded_count},
                          way.ncasecmp(lhs, rhs, folded_count),
                          bytes.ncasecmp(lhs, rhs, folded_count));
        std::free(lhs - i - pad);
        std::free(rhs - j - pad);
    }
}

// The status of one way's sweep: 0 when every result matches the byte
// loop's, 1 when one does not, 77 when this build or CPU lacks the way.
int sweep(const Way& way, const Way& bytes) {
    if (!way.available) {
        std::printf("%s: not in this build or not on this CPU, skipped\n", way.name);
        return 77;
    }
    Mismatches mismatches(way.name, "the byte loop", tell);
    for (std::size_t n = 0; n <= 130; ++n) {
        for (std::size_t i = 0; i < 16; ++i) {
            for (std::size_t j = 0; j < 16; ++j) compare(mismatches, way, bytes, n, i, j);
        }
    }
    std::printf("%s: lengths 0 to 130 at offsets 0 to 15 compared\n", way.name);
    return mismatches.count() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<Way> all = ways();
    if (argc < 2) {
        int status = 0;
        for (const Way& way : all) status = std::max(status, sweep(way, all.front()) == 1 ? 1 : 0);
        return status;
    }
    for (const Way& way : all) {
        if (std::string_view(argv[1]) == way.name) return sweep(way, all.front());
    }
    static_cast<void>(std::fprintf(stderr, "ctype_heap_strings: no way %s\n", argv[1]));
    return 2;
}
