// anyform STRING: prints STRING as a Lisp-readable value of kind any,
//
//     (:any :size 3 :bytes #( 97 98 99 ) )
//
// its byte count, then every byte as a signed 8-bit number, each number
// followed by one blank.
//
// The line is built in a static block and written to descriptor 1 with
// write(2), a block at a time. Nothing is allocated and no function keeps
// more than a few dozen bytes on the stack, so the program runs under a
// stack limit of 16 KiB (ulimit -s 16).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// The printed text of a byte: its signed value in decimal and one blank,
// padded so that one 8-byte move copies it.
struct Text {
    char bytes[8];
    std::size_t length;  // how much of bytes counts
};

constexpr Text text_of(int byte) {
    const int value = byte < 0x80 ? byte : byte - 0x100;  // 0x80 is -128, 0xFF is -1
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

// The widest text, "-128 ". The block's room is counted in it, so a byte
// whose text were wider would write past the block.
constexpr std::size_t kWidest = 5;
static_assert(kWidest == *std::max_element(kLength.begin(), kLength.end()));
static_assert(kWidest <= 8, "one 8-byte move copies a text");

// Appends the text of one byte. The move writes 8 bytes, whatever counts.
inline char* emit(char* out, unsigned char byte) {
    std::memcpy(out, kText[byte].data(), 8);
    return out + kLength[byte];
}

// The line is built here and written a block at a time. Past limit the
// block keeps room for the last text's 8-byte move and for the closing.
constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr std::size_t kGroup = 32;  // bytes converted by one unrolled pass
char block[kBlock];
char* const limit = block + kBlock - 8;

constexpr char kOpening[] = "(:any :size ";
constexpr char kBytes[] = " :bytes #( ";
constexpr char kClosing[] = ") )\n";

// Appends n in decimal.
char* decimal(char* out, std::size_t n) {
    char digits[20];  // 2^64 - 1 has 20
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::copy(first, digits + sizeof digits, out);
}

template <std::size_t N>
char* append(char* out, const char (&text)[N]) {
    return std::copy_n(text, N - 1, out);
}

// Writes size bytes to fd, going on after a partial write, an interrupted
// one and, on a non-blocking descriptor, after waiting until it takes
// more. Returns 0, or the errno of the first other failure, after which
// nothing more is written: what arrived is a prefix of the data.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written >= 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready = {fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Reports on standard error. A report that cannot be written is lost; the
// exit status still tells.
void report(const char* text, std::size_t size) {
    static_cast<void>(write_all(STDERR_FILENO, text, size));
}

// Reports the write error err and gives the status for it.
int write_error(int err) {
    static char message[256];
    constexpr char kPrefix[] = "anyform: write error: ";
    char* const last = message + sizeof message - 1;  // room for the newline
    char* out = append(message, kPrefix);
    const char* reason = std::strerror(err);
    out = std::copy_n(reason, std::min(std::strlen(reason), static_cast<std::size_t>(last - out)),
                      out);
    *out++ = '\n';
    report(message, static_cast<std::size_t>(out - message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        constexpr char kUsage[] = "usage: anyform STRING\n";
        report(kUsage, sizeof kUsage - 1);
        return 2;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(argv[1]);
    const auto* const end = p + std::strlen(argv[1]);

    char* out = append(block, kOpening);
    out = decimal(out, static_cast<std::size_t>(end - p));
    out = append(out, kBytes);
    for (;;) {
        // As many bytes as surely fit in the rest of the block, the most in
        // groups so that the loop costs little beside the moves.
        const std::size_t todo = std::min(static_cast<std::size_t>(end - p),
                                          static_cast<std::size_t>(limit - out) / kWidest);
        for (std::size_t groups = todo / kGroup; groups > 0; --groups, p += kGroup) {
#pragma GCC unroll 32
            for (std::size_t i = 0; i < kGroup; ++i) out = emit(out, p[i]);
        }
        for (std::size_t rest = todo % kGroup; rest > 0; --rest) out = emit(out, *p++);
        if (p == end) break;
        if (const int err =
                write_all(STDOUT_FILENO, block, static_cast<std::size_t>(out - block))) {
            return write_error(err);
        }
        out = block;
    }
    out = append(out, kClosing);
    if (const int err = write_all(STDOUT_FILENO, block, static_cast<std::size_t>(out - block))) {
        return write_error(err);
    }
    // A descriptor may take the data and fail only when closed.
    if (close(STDOUT_FILENO) != 0) return write_error(errno);
    return 0;
}
