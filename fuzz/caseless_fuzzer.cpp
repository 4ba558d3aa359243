// mystrcasecmp and mystrncasecmp against the model, on strings that end at
// guard pages.
#include <anyform/ctype.hpp>

#include "ctype_model.hpp"
#include "guarded.hpp"
#include "input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Guarded left, right;
    const Input in = split(data, size);

    const std::string_view a = as_string(in.lhs), b = as_string(in.rhs);
    const char* lhs = left.string(a);
    const char* rhs = right.string(b);
    expect("mystrcasecmp", in, mystrcasecmp(lhs, rhs), model::casecmp(a, b));
    expect("mystrncasecmp", in, mystrncasecmp(lhs, rhs, in.count), model::ncasecmp(a, b, in.count));
    return 0;
}
