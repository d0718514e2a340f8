#include "host/first_frame_warm_up.h"

#include <QBackingStore>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace orvex::host {

FontConfigWarmUp::FontConfigWarmUp() : _loading([] { FcInit(); })
{
}

void FontConfigWarmUp::wait()
{
    if (_loading.joinable())
        _loading.join();
}

// Each keeps what it loads for the process; the main thread waits for one only if it gets there
// first. The font database waits for the configuration: reading it twice at once would cost
// twice.
FirstFrameWarmUp::FirstFrameWarmUp(FontConfigWarmUp &fontConfig)
    : _busAndPictures([] {
          QDBusConnection::sessionBus();
          QImageReader::supportedImageFormats();
      }),
      _fonts([&fontConfig] {
          fontConfig.wait();
          QFontDatabase::families();
      })
{
}

BackingStoreWarmUp::BackingStoreWarmUp(QWidget &window)
{
    QBackingStore *store = window.backingStore();
    if (!store)
        return;
    // The first paint keeps a store of the window's size, and so these pages.
    store->resize(window.size());
    const QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *pixels = static_cast<const QImage *>(device);
    const auto pageMask = ~(std::uintptr_t(sysconf(_SC_PAGESIZE)) - 1);
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels->constBits()) & pageMask;
    const auto end = reinterpret_cast<std::uintptr_t>(pixels->constBits())
        + std::uintptr_t(pixels->sizeInBytes());
    // A kernel without it refuses, and the first paint faults the pages in as before.
    _faulting = std::jthread([begin, end] {
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    });
}

} // namespace orvex::host
