#pragma once

#include "tests/support/sanitizer.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#if defined(ORVEX_ADDRESS_SANITIZER)
// The sanitizer's own count; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace orvex::test {

// Bytes the whole program holds on the heap now, every thread included.
inline qint64 heapInUse()
{
#if defined(ORVEX_ADDRESS_SANITIZER)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// How far the heap grew above its size when this was made, at its highest. A thread of its
// own samples it every millisecond, so peaks inside long calls of the main thread count too.
class HeapPeak {
public:
    HeapPeak()
        : _base(heapInUse()), _peak(_base), _sampler([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  sample();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }

    qint64 growth()
    {
        sample();
        return _peak - _base;
    }

private:
    void sample()
    {
        const qint64 now = heapInUse();
        qint64 seen = _peak.load();
        while (now > seen && !_peak.compare_exchange_weak(seen, now)) { }
    }

    const qint64 _base;
    std::atomic<qint64> _peak;
    std::jthread _sampler;
};

} // namespace orvex::test
