// Preloaded: close(2) of descriptor 1 closes it, then fails with EIO, as NFS
// and FUSE may when they cannot keep the data.
#include "fail_once.hpp"

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved
extern "C" int close(int fd) {
    static const auto real = fail_once::next<int (*)(int)>("close");
    const int closed = real(fd);
    if (fd == STDOUT_FILENO && closed == 0 && fail_once::now("fail_once: close: EIO\n", EIO)) {
        return -1;
    }
    return closed;
}
