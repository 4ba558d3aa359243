// Preloaded: the first write(2) to descriptor 1 fails with EINTR, having
// written nothing, as when a signal comes first.
#include "fail_once.hpp"

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = fail_once::next<fail_once::Write>("write");
    if (fd == STDOUT_FILENO && fail_once::now("fail_once: write: EINTR\n", EINTR)) return -1;
    return real(fd, data, size);
}
