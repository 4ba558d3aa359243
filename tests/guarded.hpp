// Memory that ends at a guard page, so that reading one byte too far faults.
#ifndef ANYFORM_TESTS_GUARDED_HPP
#define ANYFORM_TESTS_GUARDED_HPP

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

// One readable page followed by one PROT_NONE page. What is placed here ends
// at the last byte before the guard.
class Guarded {
public:
    Guarded() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* p =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED || mprotect(static_cast<char*>(p) + page_, page_, PROT_NONE) != 0) {
            std::abort();
        }
        base_ = static_cast<char*>(p);
    }
    ~Guarded() { munmap(base_, 2 * page_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Places an area whose last byte touches the guard; an empty one starts
    // on the guard itself.
    const char* area(std::string_view bytes) {
        if (bytes.size() > page_) std::abort();
        char* start = base_ + page_ - bytes.size();
        std::copy_n(bytes.data(), bytes.size(), start);
        return start;
    }

    // Places a string whose NUL touches the guard.
    const char* string(std::string_view s) {
        if (s.size() >= page_) std::abort();
        char* start = base_ + page_ - s.size() - 1;
        std::copy_n(s.data(), s.size(), start);
        start[s.size()] = '\0';
        return start;
    }

private:
    std::size_t page_;
    char* base_ = nullptr;
};

#endif
