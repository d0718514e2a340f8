#pragma once

#include "app/app_export.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvex::engine {
class BinaryMessenger;
}

namespace orvex {

// A counted hold on the host's keep-awake activity: "begin" for the first holder, "end" after
// the last release, on "orvextolvin/system_activity".
class ORVEX_APP_EXPORT SystemActivity {
public:
    using Release = std::function<void()>;
    using Sender = std::function<void(const QString &method)>;

    // Sends to the host through `messenger`; a missing handler or a host failure is ignored.
    static void attach(engine::BinaryMessenger &messenger);
    // Replaces the way "begin" and "end" are sent (tests record them).
    static void setSender(Sender sender);
    // Takes a hold; the returned action releases it, once however often it is called.
    static Release acquire();
    static int holders();
};

// Asks the host to put the main window into or out of full screen.
class ORVEX_APP_EXPORT NativeWindow {
public:
    // True when the host accepted; false without a handler or when the host failed.
    static QCoro::Task<bool> setFullScreen(engine::BinaryMessenger &messenger, bool on);
};

} // namespace orvex
