#include "host/first_frame_warm_up.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QImageReader>

#include <fontconfig/fontconfig.h>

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

} // namespace orvex::host
