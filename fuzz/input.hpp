// How a fuzzer's input becomes the arguments of one comparison: byte 0 is
// the count, byte 1 splits the rest into the left and the right bytes, and
// bytes 2 and 3 say where in guarded memory each side goes.
#ifndef ANYFORM_FUZZ_INPUT_HPP
#define ANYFORM_FUZZ_INPUT_HPP

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "guarded.hpp"
#include "ways.hpp"

struct Input {
    int count;
    std::uint8_t left_place, right_place;
    std::string_view lhs, rhs;  // may hold NULs
};

inline Input split(const std::uint8_t* data, std::size_t size) {
    Input in{0, 0, 0, {}, {}};
    if (size < 4) return in;
    // The count as a signed byte, with its two ends standing for the ends of int.
    const int count = data[0] < 0x80 ? data[0] : data[0] - 0x100;
    in.count = count == 127 ? INT_MAX : count == -128 ? INT_MIN : count;
    in.left_place = data[2];
    in.right_place = data[3];
    const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t left = data[1] % (rest.size() + 1);
    in.lhs = rest.substr(0, left);
    in.rhs = rest.substr(left);
    return in;
}

// A string argument ends at its first NUL.
inline std::string_view as_string(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

// One input's sides in guarded memory, as strings and as areas.
struct Sides {
    const char* lhs;  // the strings, each up to the first NUL of its side
    const char* rhs;
    const char* left;  // the areas, NULs and all
    const char* right;
};

// Where one side goes: with the top bit of `place` clear its last byte (a
// string's NUL) lies place % 64 bytes before the guard page after it; with
// the bit set its first byte lies that far past the guard before it.
inline const char* place_string(Guarded& g, std::string_view s, std::uint8_t place) {
    return (place & 0x80) != 0 ? g.string_at(place % 64, s) : g.string(s, place % 64);
}
inline const char* place_area(Guarded& g, std::string_view bytes, std::uint8_t place) {
    return (place & 0x80) != 0 ? g.area_at(place % 64, bytes) : g.area(bytes, place % 64);
}

// Places the input's sides and calls check(way, sides) for every path this
// build and CPU have, and for the routines on the path they choose.
template <class Check>
void on_every_path(const Input& in, Check check) {
    static Guarded strings_left(8192);
    static Guarded strings_right(8192);
    static Guarded areas_left(8192);
    static Guarded areas_right(8192);
    const Sides sides{place_string(strings_left, as_string(in.lhs), in.left_place),
                      place_string(strings_right, as_string(in.rhs), in.right_place),
                      place_area(areas_left, in.lhs, in.left_place),
                      place_area(areas_right, in.rhs, in.right_place)};
    static const std::vector<Way> all = ways();
    for (const Way& way : all) {
        if (way.available) check(way, sides);
    }
}

inline void expect(const char* routine, const Way& way, const Input& in, int got, int want) {
    if (got == want) return;
    // The abort tells the fault even if the report cannot be written.
    static_cast<void>(
        std::fprintf(stderr, "%s on %s gave %d, the model %d (count %d, %zu and %zu bytes)\n",
                     routine, way.name, got, want, in.count, in.lhs.size(), in.rhs.size()));
    std::abort();
}

#endif
