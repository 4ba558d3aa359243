// Preloaded: the first write(2) to descriptor 1 fails, having written
// nothing, with the errno the build names: EINTR, as when a signal comes
// first, or EIO, as a disk or a network file system may fail it once. The
// errno is fixed at compile time, one library for each, so that no setting
// has to reach the program through an emulator.
#include "fail_once.hpp"

#ifndef FAIL_ONCE_ERRNO
#error "FAIL_ONCE_ERRNO names the errno, and FAIL_ONCE_ERRNO_NAME spells it"
#endif

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = fail_once::next<fail_once::Write>("write");
    if (fd == STDOUT_FILENO &&
        fail_once::now("fail_once: write: " FAIL_ONCE_ERRNO_NAME "\n", FAIL_ONCE_ERRNO)) {
        return -1;
    }
    return real(fd, data, size);
}
