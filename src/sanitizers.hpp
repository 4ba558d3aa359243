// Which sanitizers the build has, for the module and its tests alike: GCC
// tells with __SANITIZE_ADDRESS__, clang through __has_feature.
#ifndef ANYFORM_SANITIZERS_HPP
#define ANYFORM_SANITIZERS_HPP

#if defined(__SANITIZE_ADDRESS__)
#define ANYFORM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ANYFORM_ADDRESS_SANITIZER 1
#endif
#endif

#endif
