// anyform STRING: prints STRING as a Lisp-readable value of kind any,
//
//     (:any :size 3 :bytes #( 97 98 99 ) )
//
// its byte count, then every byte as a signed 8-bit number, each number
// followed by one blank.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The printed text of a byte: its signed value in decimal and one blank,
// padded so that one 8-byte move copies it.
struct Text {
    char bytes[8];
    std::size_t length;  // how much of bytes counts
};

constexpr Text text_of(int byte) {
    const int value = static_cast<std::int8_t>(byte);  // 0x80 is -128, 0xFF is -1
    const int magnitude = value < 0 ? -value : value;
    Text t{};
    if (value < 0) t.bytes[t.length++] = '-';
    if (magnitude >= 100) t.bytes[t.length++] = static_cast<char>('0' + magnitude / 100);
    if (magnitude >= 10) t.bytes[t.length++] = static_cast<char>('0' + magnitude / 10 % 10);
    t.bytes[t.length++] = static_cast<char>('0' + magnitude % 10);
    t.bytes[t.length++] = ' ';
    return t;
}

// The texts and their lengths, indexed by the byte's unsigned value, so the
// output is the same whether char is signed or not.
constexpr auto kText = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (int byte = 0; byte < 256; ++byte) std::copy_n(text_of(byte).bytes, 8, table[byte].begin());
    return table;
}();
constexpr auto kLength = [] {
    std::array<std::size_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = text_of(byte).length;
    return table;
}();
constexpr std::size_t kWidest = 5;  // "-128 "

// Appends the text of one byte. The move writes 8 bytes, whatever counts.
inline char* emit(char* out, unsigned char byte) {
    std::memcpy(out, kText[byte].data(), 8);
    return out + kLength[byte];
}

// The errno of the first write that failed, reported when main ends.
int write_errno = 0;

void put(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, stdout) != size && write_errno == 0) write_errno = errno;
}

// Flushes and closes stdout: output that did not arrive is a failure.
int finish() {
    if (std::fflush(stdout) != 0 && write_errno == 0) write_errno = errno;
    if (std::ferror(stdout) && write_errno == 0) write_errno = EIO;
    if (std::fclose(stdout) != 0 && write_errno == 0) write_errno = errno;
    if (write_errno == 0) return 0;
    std::fprintf(stderr, "anyform: write error: %s\n", std::strerror(write_errno));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("usage: anyform STRING\n", stderr);
        return 2;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(argv[1]);
    const auto* const end = p + std::strlen(argv[1]);

    // The line is built in a block and written a block at a time; the block
    // keeps room for the last text's 8-byte move and for the closing.
    char block[1 << 16];
    char* const limit = block + sizeof block - 8;
    char* out = block + std::snprintf(block, sizeof block, "(:any :size %zu :bytes #( ",
                                      static_cast<std::size_t>(end - p));
    for (;;) {
        // As many bytes as surely fit in the rest of the block, the most in
        // groups of 32 so that the loop costs little beside the moves.
        const std::size_t todo = std::min(static_cast<std::size_t>(end - p),
                                          static_cast<std::size_t>(limit - out) / kWidest);
        for (std::size_t groups = todo / 32; groups > 0; --groups, p += 32) {
#pragma GCC unroll 32
            for (int i = 0; i < 32; ++i) out = emit(out, p[i]);
        }
        for (std::size_t rest = todo % 32; rest > 0; --rest) out = emit(out, *p++);
        if (p == end) break;
        put(block, static_cast<std::size_t>(out - block));
        out = block;
    }
    std::memcpy(out, ") )\n", 4);
    put(block, static_cast<std::size_t>(out + 4 - block));
    return finish();
}
