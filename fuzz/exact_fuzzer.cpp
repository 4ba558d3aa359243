// mystrcmp and mystrncmp against the model, on strings and areas that end
// at guard pages.
#include <anyform/ctype.hpp>

#include "ctype_model.hpp"
#include "guarded.hpp"
#include "input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Guarded left, right;
    const Input in = split(data, size);

    const std::string_view a = as_string(in.lhs), b = as_string(in.rhs);
    expect("mystrcmp", in, mystrcmp(left.string(a), right.string(b)), model::cmp(a, b));

    // Areas may hold NULs; a count that reaches past either is not asked.
    if (const auto want = model::ncmp(in.lhs, in.rhs, in.count)) {
        expect("mystrncmp", in, mystrncmp(left.area(in.lhs), right.area(in.rhs), in.count), *want);
    }
    return 0;
}
