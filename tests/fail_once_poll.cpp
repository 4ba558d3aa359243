// Preloaded: the first poll(2) fails with the errno the build names: EINTR,
// as when a signal comes while it waits, or ENOMEM, as when the kernel
// cannot allocate what the wait needs. The errno is fixed at compile time,
// one library for each, as in fail_once_write.cpp. It also tells the
// timeout it was given, so that a test sees whether the program waits until
// the descriptor takes more (-1) or only asks and asks again (0).
#include <poll.h>

#include <algorithm>
#include <charconv>

#include "fail_once.hpp"

#ifndef FAIL_ONCE_ERRNO
#error "FAIL_ONCE_ERRNO names the errno, and FAIL_ONCE_ERRNO_NAME spells it"
#endif

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    static const auto real = fail_once::next<int (*)(pollfd*, nfds_t, int)>("poll");
    constexpr char kTold[] = "fail_once: poll: " FAIL_ONCE_ERRNO_NAME ", timeout ";
    char told[sizeof kTold + 12];  // room for any int, the newline and the NUL
    char* out = std::copy_n(kTold, sizeof kTold - 1, told);
    out = std::to_chars(out, told + sizeof told - 2, timeout).ptr;
    *out++ = '\n';
    *out = '\0';
    if (fail_once::now(told, FAIL_ONCE_ERRNO)) return -1;
    return real(fds, count, timeout);
}
