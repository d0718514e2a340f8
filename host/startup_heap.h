#pragma once

#include <cstdint>

namespace orvex::host {

// On a virtual machine every first touch of a page traps into the hypervisor, and start-up
// touches thousands of fresh heap pages on the main thread. While start-up lasts, the heap grows
// inside one region reserved at once, which the kernel may back with huge pages: one trap per
// 2 MiB instead of one per 4 KiB. `settle` ends that: the region goes back to ordinary pages and
// what start-up freed goes back to the system, so the resident size stays what it would be.
// Made first in `main`, on the main thread, before any other thread allocates.
class StartupHeap {
public:
    StartupHeap();
    ~StartupHeap();
    StartupHeap(const StartupHeap &) = delete;
    StartupHeap &operator=(const StartupHeap &) = delete;

    // Once; later calls do nothing.
    void settle();

    // The reserved region, empty when the heap could not be grown in one step.
    std::uintptr_t begin() const { return _begin; }
    std::uintptr_t end() const { return _end; }

private:
    std::uintptr_t _begin = 0;
    std::uintptr_t _end = 0;
    bool _settled = false;
};

} // namespace orvex::host
