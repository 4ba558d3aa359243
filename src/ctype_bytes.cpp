// The comparisons' byte loop, a pair at a time: every target has it, the
// routines keep to it under valgrind and under a sanitizer that checks
// every byte, and the tests hold every other path to it.
#include "ctype_paths.hpp"
#include "ctype_rules.hpp"
#include "ctype_walk.hpp"

namespace anyform::bytes {
namespace {

// The walks, for the rules.
struct Walks : AnyStart {
    template <Mode M>
    static int walk(const unsigned char* a, const unsigned char* b, std::size_t count) {
        return byte_walk<M>(a, b, M.bounded ? count : SIZE_MAX, 0);
    }
};

}  // namespace

int mystrcmp(const char* lhs, const char* rhs) { return strcmp_by<Walks>(lhs, rhs); }
int mystrncmp(const char* lhs, const char* rhs, int count) {
    return strncmp_by<Walks>(lhs, rhs, count);
}
int mystrcasecmp(const char* lhs, const char* rhs) { return strcasecmp_by<Walks>(lhs, rhs); }
int mystrncasecmp(const char* lhs, const char* rhs, int count) {
    return strncasecmp_by<Walks, mystrcasecmp>(lhs, rhs, count);
}

}  // namespace anyform::bytes
