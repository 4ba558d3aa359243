// The comparisons' vector walk on SSE2, 16 bytes a step: every x86-64 CPU
// has it.
#include "ctype_paths.hpp"

#ifdef ANYFORM_X86_PATHS

#include "ctype_sse2.hpp"

namespace anyform {

ANYFORM_WALKS_ON(walk_sse2, Sse2)

}  // namespace anyform

#endif
