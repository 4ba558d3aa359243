/* The C interface's header, compiled as C99 with every warning on, as
 * tests/CMakeLists.txt says; and its version held to the project's. */
#include <anyform/ctype.h>

#if ANYFORM_CTYPE_VERSION_MAJOR != ANYFORM_PROJECT_VERSION_MAJOR || \
    ANYFORM_CTYPE_VERSION_MINOR != ANYFORM_PROJECT_VERSION_MINOR || \
    ANYFORM_CTYPE_VERSION_PATCH != ANYFORM_PROJECT_VERSION_PATCH
#error "the version in <anyform/ctype.h> is not the project's, in CMakeLists.txt"
#endif
