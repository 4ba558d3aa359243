// The character module's headers, compiled as C++11 with every warning on,
// as tests/CMakeLists.txt says: the C interface's alone, then the C++ one
// that includes it.
#include <anyform/ctype.h>

#include <anyform/ctype.hpp>
