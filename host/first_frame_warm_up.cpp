#include "host/first_frame_warm_up.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QImageReader>

namespace orvex::host {

// Each keeps what it loads for the process; the main thread waits for one only if it gets there
// first.
FirstFrameWarmUp::FirstFrameWarmUp()
    : _busAndPictures([] {
          QDBusConnection::sessionBus();
          QImageReader::supportedImageFormats();
      }),
      _fonts([] { QFontDatabase::families(); })
{
}

} // namespace orvex::host
