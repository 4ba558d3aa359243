// How a fuzzer's input becomes the arguments of one comparison: byte 0 is
// the count, byte 1 splits the rest into the left and the right bytes.
#ifndef ANYFORM_FUZZ_INPUT_HPP
#define ANYFORM_FUZZ_INPUT_HPP

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

struct Input {
    int count;
    std::string_view lhs, rhs;  // may hold NULs
};

inline Input split(const std::uint8_t* data, std::size_t size) {
    Input in{0, {}, {}};
    if (size < 2) return in;
    // The count as a signed byte, with its two ends standing for the ends of int.
    const int count = static_cast<std::int8_t>(data[0]);
    in.count = count == 127 ? INT_MAX : count == -128 ? INT_MIN : count;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t left = data[1] % (rest.size() + 1);
    in.lhs = rest.substr(0, left);
    in.rhs = rest.substr(left);
    return in;
}

// A string argument ends at its first NUL.
inline std::string_view as_string(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

inline void expect(const char* routine, const Input& in, int got, int want) {
    if (got == want) return;
    std::fprintf(stderr, "%s gave %d, the model %d (count %d, %zu and %zu bytes)\n", routine, got,
                 want, in.count, in.lhs.size(), in.rhs.size());
    std::abort();
}

#endif
