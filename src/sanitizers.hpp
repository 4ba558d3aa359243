// Which sanitizers the build has, for the module and its tests alike: GCC
// tells with __SANITIZE_ADDRESS__ and __SANITIZE_HWADDRESS__, clang through
// __has_feature.
//
// ANYFORM_BYTE_SANITIZER: a sanitizer checks every byte the routines read,
// AddressSanitizer and HWAddressSanitizer whether it is addressable,
// MemorySanitizer whether it was written. It reports a caller's string that
// has no NUL where it should, but it cannot tell a vector load's bytes past
// the NUL from such a fault, so the routines keep to the byte loop under it.
// HWAddressSanitizer's short granules would trip even AArch64's aligned
// loads, whose granules are the string's own under memory tagging.
#ifndef ANYFORM_SANITIZERS_HPP
#define ANYFORM_SANITIZERS_HPP

#if defined(__SANITIZE_ADDRESS__)
#define ANYFORM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ANYFORM_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_HWADDRESS__)
#define ANYFORM_HWADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(hwaddress_sanitizer)
#define ANYFORM_HWADDRESS_SANITIZER 1
#endif
#endif

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#define ANYFORM_MEMORY_SANITIZER 1
#endif
#endif

#if defined(ANYFORM_ADDRESS_SANITIZER) || defined(ANYFORM_HWADDRESS_SANITIZER) || \
    defined(ANYFORM_MEMORY_SANITIZER)
#define ANYFORM_BYTE_SANITIZER 1
#endif

#endif
