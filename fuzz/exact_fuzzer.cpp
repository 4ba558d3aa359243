// mystrcmp and mystrncmp on every path against the model, on strings and
// areas at the edges of guard pages.
#include "ctype_model.hpp"
#include "input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in = split(data, size);
    const std::string_view a = as_string(in.lhs);
    const std::string_view b = as_string(in.rhs);
    const auto want = model::ncmp(in.lhs, in.rhs, in.count);
    on_every_path(in, [&](const Way& way, const Sides& s) {
        expect("mystrcmp", way, in, way.cmp(s.lhs, s.rhs), model::cmp(a, b));
        // Areas may hold NULs; a count that reaches past either is not asked.
        if (want) {
            expect("mystrncmp", way, in, way.ncmp(s.left, s.right, in.count), *want);
        }
    });
    return 0;
}
