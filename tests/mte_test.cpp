// The Advanced SIMD path under memory tagging: every load it makes must
// touch only granules of the string it reads. Run on a CPU with MTE, as
// qemu-aarch64 -cpu max emulates it, with synchronous tag checks: each
// string's 16-byte granules take its pointer's tag and the granules around
// it another, so that a load that touches one of those faults at once.
// First it checks that an unaligned load across two granules does fault,
// so that it cannot pass where no tags are checked; then it sweeps every
// length from 0 to 80 at every offset into a granule, for both strings,
// with counts, against the byte loop (sweep.hpp), on every way whose loads
// keep the granule rule.
//
//   qemu-aarch64 -cpu max mte_test
#include <arm_acle.h>
#include <arm_neon.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sweep.hpp"
#include "ways.hpp"

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kRegion = 4096;

[[noreturn]] void fail(const char* what) {
    static_cast<void>(std::fprintf(stderr, "mte_test: %s\n", what));
    std::exit(1);
}

// p with the tag `tag` in its top byte.
unsigned char* tagged(const unsigned char* p, unsigned tag) {
    const auto bits = reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{0xFF} << 56);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a tag lies in the address's top byte
    return reinterpret_cast<unsigned char*>(bits | std::uintptr_t{tag} << 56);
}

// Gives the granules of `p`'s region from `from` up to `to` the tag of p.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a range, from then to, as the names read
void set_tags(unsigned char* p, std::size_t from, std::size_t to) {
    for (std::size_t g = from; g < to; g += kGranule) __arm_mte_set_tag(p + g);
}

// Memory for one side: a region whose granules start with tag 0, where a
// string's granules take the side's tag and the granules around them a
// tag of their own.
class Tagged {
public:
    explicit Tagged(unsigned tag) : tag_(tag) {
        void* p = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE | PROT_MTE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) fail("mmap with PROT_MTE failed: no memory tagging here");
        base_ = static_cast<unsigned char*>(p);
    }
    ~Tagged() { munmap(base_, kRegion); }
    Tagged(const Tagged&) = delete;
    Tagged& operator=(const Tagged&) = delete;

    // Places `bytes` `offset` bytes into a granule in the middle of the
    // region, tags their granules, and the granule on either side with
    // another tag; returns the tagged pointer to the first byte.
    const char* place(std::size_t offset, std::string_view bytes) {
        clear();
        const std::size_t start = kRegion / 2 + offset;
        const std::size_t first = start / kGranule * kGranule;
        const std::size_t end = std::max(start + bytes.size(), first + 1);
        last_ = (end + kGranule - 1) / kGranule * kGranule;
        first_ = first;
        set_tags(tagged(base_, tag_ ^ 1), first - kGranule, first);
        set_tags(tagged(base_, tag_ ^ 1), last_, last_ + kGranule);
        unsigned char* p = tagged(base_, tag_);
        set_tags(p, first, last_);
        std::copy(bytes.begin(), bytes.end(), p + start);
        return reinterpret_cast<const char*>(p + start);
    }

    // A tagged pointer to the last 8 bytes of the side's first tagged
    // granule, whose 16 bytes from there run into the next granule.
    const unsigned char* across(std::string_view bytes) {
        place(0, bytes);
        return tagged(base_, tag_) + first_ + kGranule - 8;
    }

private:
    // Gives back tag 0 to what the last placement tagged.
    void clear() {
        if (last_ != 0) set_tags(tagged(base_, 0), first_ - kGranule, last_ + kGranule);
        last_ = 0;
    }

    unsigned tag_;
    unsigned char* base_ = nullptr;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

// Whether a 16-byte load from p, in a child process, dies of SIGSEGV.
bool load_faults(const unsigned char* p) {
    const pid_t child = fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        // The whole vector, as an instruction of its own: a compiler would
        // narrow a load of which one lane is used to that lane's byte.
        uint8x16_t v;
        asm volatile("ldr %q0, [%1]" : "=w"(v) : "r"(p) : "memory");
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) fail("waitpid failed");
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

// The sweep's two sides, each in a region of its own tag.
class Sides {
public:
    const char* put(int side, std::size_t offset, std::string_view bytes) {
        return (side == 0 ? left_ : right_).place(offset, bytes);
    }

private:
    Tagged left_{3};
    Tagged right_{6};
};

}  // namespace

int main() {
    // A CPU without memory tagging cannot run the test; one that says it has
    // it must check tags, as the first load below makes sure.
    if ((getauxval(AT_HWCAP2) & HWCAP2_MTE) == 0) {
        std::printf("skipped: this CPU has no memory tagging (qemu-aarch64 -cpu max has)\n");
        return 77;
    }
    // Tagged addresses, and a synchronous fault on a tag mismatch.
    if (prctl(PR_SET_TAGGED_ADDR_CTRL,
              PR_TAGGED_ADDR_ENABLE | PR_MTE_TCF_SYNC | (0xFFFEUL << PR_MTE_TAG_SHIFT), 0, 0,
              0) != 0) {
        fail("prctl(PR_SET_TAGGED_ADDR_CTRL) failed: no memory tagging here");
    }
    {
        Tagged probe(3);
        const unsigned char* across = probe.across("abcdefgh");
        if (load_faults(across - 8)) fail("a load within a string's own granule faulted");
        if (!load_faults(across))
            fail("a load across two granules did not fault: tags are not checked");
    }
    std::printf("a 16-byte load across two granules faults\n");
    int status = 77;
    const std::vector<Way> all = ways();
    Sides sides;
    for (const Way& way : all) {
        if (!way.available || !way.granule_rule) continue;
        status = std::min(status, 0);
        if (sweep::run(way, all.front(), sides, 80, kGranule) != 0) status = 1;
    }
    if (status == 77) std::printf("skipped: this build has no path that keeps the granule rule\n");
    return status;
}
