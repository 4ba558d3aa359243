// Preloaded: the first poll(2) fails with EINTR, as when a signal comes
// while it waits.
#include <poll.h>

#include "fail_once.hpp"

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    static const auto real = fail_once::next<int (*)(pollfd*, nfds_t, int)>("poll");
    if (fail_once::now("fail_once: poll: EINTR\n", EINTR)) return -1;
    return real(fds, count, timeout);
}
