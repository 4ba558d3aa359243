// The comparisons' vector walk on SSE2, 16 bytes a step: every x86-64 CPU
// has it.
#include "ctype_paths.hpp"

#ifdef ANYFORM_X86_PATHS

#include "ctype_sse2.hpp"

namespace anyform {

template <Mode M>
int walk_sse2(const unsigned char* a, const unsigned char* b, std::size_t count,
              const unsigned char* fold) {
    return walk<Sse2, M>(a, b, count, fold);
}

#define ANYFORM_WALK(M)                                                                \
    template int walk_sse2<M>(const unsigned char*, const unsigned char*, std::size_t, \
                              const unsigned char*);
ANYFORM_WALK(kStrcmp)
ANYFORM_WALK(kStrncmp)
ANYFORM_WALK(kStrcasecmp)
ANYFORM_WALK(kStrncasecmp)
#undef ANYFORM_WALK

}  // namespace anyform

#endif
