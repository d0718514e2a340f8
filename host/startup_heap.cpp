#include "host/startup_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace orvex::host {

namespace {

constexpr std::uintptr_t kReserve = 32u << 20; // start-up's heap, with room to spare
constexpr std::uintptr_t kHugePage = 2u << 20;
// The allocator's own, as its manual gives them.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kDefaultTrimThreshold = 128 * 1024;

std::uintptr_t programBreak()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

} // namespace

StartupHeap::StartupHeap()
{
    const std::uintptr_t before = programBreak();
    // The next growth takes the whole reserve. Forced now, from the heap rather than a mapping of
    // its own, by asking for a little more than the heap's free top.
    mallopt(M_TOP_PAD, int(kReserve));
    mallopt(M_MMAP_MAX, 0);
    void *volatile growth = std::malloc(mallinfo2().keepcost + 4096);
    std::free(growth);
    mallopt(M_MMAP_MAX, 65536);
    // Only this growth takes the reserve, not every thread's heap; and no free gives it back
    // before start-up ends.
    mallopt(M_TOP_PAD, kDefaultTopPad);
    mallopt(M_TRIM_THRESHOLD, int(2 * kReserve));
    const std::uintptr_t after = programBreak();
    // Another allocator (a sanitizer's) leaves the break where it was.
    if (after < before + kReserve / 2)
        return;
    _begin = (before + kHugePage - 1) & ~(kHugePage - 1);
    _end = after;
    // Without transparent huge pages the kernel refuses, and pages stay as they were.
    madvise(reinterpret_cast<void *>(_begin), _end - _begin, MADV_HUGEPAGE);
}

StartupHeap::~StartupHeap()
{
    settle();
}

void StartupHeap::settle()
{
    if (std::exchange(_settled, true))
        return;
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    if (_begin != 0)
        madvise(reinterpret_cast<void *>(_begin), _end - _begin, MADV_NOHUGEPAGE);
    // Splits the huge pages where start-up's freed memory lies and gives back the unused top.
    malloc_trim(0);
}

} // namespace orvex::host
