// mystrcasecmp and mystrncasecmp on every path against the model, on strings
// and areas at the edges of guard pages.
#include <algorithm>

#include "ctype_model.hpp"
#include "input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in = split(data, size);
    const std::string_view a = as_string(in.lhs);
    const std::string_view b = as_string(in.rhs);
    // An unterminated area is asked only with a count that stays within it.
    const bool areas = in.count >= 0 &&
                       static_cast<std::size_t>(in.count) <= std::min(in.lhs.size(), in.rhs.size());
    on_every_path(in, [&](const Way& way, const Sides& s) {
        expect("mystrcasecmp", way, in, way.casecmp(s.lhs, s.rhs), model::casecmp(a, b));
        expect("mystrncasecmp", way, in, way.ncasecmp(s.lhs, s.rhs, in.count),
               model::ncasecmp(a, b, in.count));
        if (areas) {
            expect("mystrncasecmp", way, in, way.ncasecmp(s.left, s.right, in.count),
                   model::ncasecmp(in.lhs, in.rhs, in.count));
        }
    });
    return 0;
}
