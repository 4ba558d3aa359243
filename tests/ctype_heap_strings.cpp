// The four comparisons of one way, over heap strings and areas of exactly
// their own size: every length from 0 to 130, at offsets 0 to 15 from the
// start of their allocation, against the byte loop (sweep.hpp). Run under
// valgrind, which reports any load outside an allocation and any branch on
// bytes that are not the strings'. A way this CPU lacks gives status 77,
// for skipped.
//
// A vector path's loads may read up to its margin past a string (ways.hpp),
// within its page, which memcheck reports past the end of a heap block, and
// so the routines take the byte loop under valgrind. Called directly, a
// path gets that many addressable bytes before and after each string, never
// written: its loads then stay within the allocation, and memcheck still
// reports a branch on a byte that is not the strings'. The routines' own
// strings have none.
//
//   valgrind --error-exitcode=1 ctype_heap_strings WAY
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sweep.hpp"
#include "ways.hpp"

namespace {

// Heap blocks that hold one string or area each, `margin` unwritten bytes
// on either side of it and its offset.
class Heap {
public:
    explicit Heap(std::size_t margin) : margin_(margin) {}
    ~Heap() {
        for (char* block : blocks_) std::free(block);
    }
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a side, then an offset, as sweeps put
    const char* put(int side, std::size_t offset, std::string_view bytes) {
        char*& block = blocks_[side];
        std::free(block);
        block = static_cast<char*>(std::malloc(margin_ + offset + bytes.size() + margin_));
        if (block == nullptr) std::abort();
        char* start = block + margin_ + offset;
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    std::size_t margin_;
    char* blocks_[2] = {nullptr, nullptr};
};

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<Way> all = ways();
    const std::string_view name = argc == 2 ? argv[1] : "";
    for (const Way& way : all) {
        if (name != way.name) continue;
        if (!way.available) {
            std::printf("%s: not on this CPU, skipped\n", way.name);
            return 77;
        }
        Heap heap(way.margin);
        return sweep::run(way, all.front(), heap, 130, 16) == 0 ? 0 : 1;
    }
    static_cast<void>(std::fprintf(stderr, "usage: ctype_heap_strings WAY, a way of this build\n"));
    return 2;
}
