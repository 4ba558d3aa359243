// Memory between two guard pages, so that reading one byte too far, either
// way, faults.
#ifndef ANYFORM_TESTS_GUARDED_HPP
#define ANYFORM_TESTS_GUARDED_HPP

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

// Readable pages, at least one, for `capacity` bytes, with a PROT_NONE page
// on each side. What is placed here starts on a page boundary, right after
// the first guard, or ends at the last byte before the second.
class Guarded {
public:
    explicit Guarded(std::size_t capacity = 1)
        : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          size_((capacity + page_ - 1) / page_ * page_) {
        void* p = mmap(nullptr, size_ + 2 * page_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        map_ = static_cast<char*>(p);
        if (mprotect(map_, page_, PROT_NONE) != 0 ||
            mprotect(map_ + page_ + size_, page_, PROT_NONE) != 0) {
            std::abort();
        }
    }
    ~Guarded() { munmap(map_, size_ + 2 * page_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Places an area whose last byte touches the guard after, or lies
    // `slack` bytes before it; an empty one with no slack starts on the guard.
    const char* area(std::string_view bytes, std::size_t slack = 0) {
        return put(size_ - slack - bytes.size(), bytes);
    }

    // Places a string whose NUL touches the guard after, or lies `slack`
    // bytes before it.
    const char* string(std::string_view s, std::size_t slack = 0) {
        return put_string(size_ - slack - s.size() - 1, s);
    }

    // Places a string whose NUL lies `slack` bytes before the guard after,
    // and fills those bytes with `past`, which a walk must never count.
    const char* string_then(std::string_view s, std::size_t slack, char past) {
        char* start = put_string(size_ - slack - s.size() - 1, s);
        std::fill_n(start + s.size() + 1, slack, past);
        return start;
    }

    // Places bytes, or a string and its NUL, `offset` bytes past the guard
    // before; at 0 the first byte touches it.
    const char* area_at(std::size_t offset, std::string_view bytes) { return put(offset, bytes); }
    const char* string_at(std::size_t offset, std::string_view s) { return put_string(offset, s); }

private:
    char* put(std::size_t offset, std::string_view bytes) {
        if (offset > size_ || bytes.size() > size_ - offset) std::abort();
        char* start = map_ + page_ + offset;
        std::copy_n(bytes.data(), bytes.size(), start);
        return start;
    }
    char* put_string(std::size_t offset, std::string_view s) {
        if (s.size() >= size_) std::abort();
        char* start = put(offset, s);
        if (s.size() >= size_ - offset) std::abort();
        start[s.size()] = '\0';
        return start;
    }

    std::size_t page_;
    std::size_t size_;  // of the readable pages
    char* map_ = nullptr;
};

#endif
