// A library preloaded into the program under test makes one call fail once,
// as the system may make it fail, and says so on standard error, so that the
// test knows the failure was met and the call did not pass by chance. There
// is one such library for each call, fail_once_write.cpp and the others;
// this is what they share.
#ifndef ANYFORM_TESTS_FAIL_ONCE_HPP
#define ANYFORM_TESTS_FAIL_ONCE_HPP

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fail_once {

// The C library's own function of that name, found past this library.
template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Write = ssize_t (*)(int, const void*, size_t);

// Whether the call has failed already.
inline bool failed = false;

// Fails the call the first time only: says `told` on standard error, sets
// errno to err and returns true. A report that cannot be written leaves the
// test without it, and so failing.
inline bool now(const char* told, int err) {
    if (failed) return false;
    failed = true;
    static const auto real_write = next<Write>("write");
    [[maybe_unused]] const ssize_t written = real_write(STDERR_FILENO, told, std::strlen(told));
    errno = err;
    return true;
}

}  // namespace fail_once

#endif
