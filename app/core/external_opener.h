#pragma once

#include "app/app_export.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvex {

// Hands outside addresses to the system: only http and https addresses with a host and mailto
// addresses with an address part, never text that starts with "-". The system opener runs
// with the address as its only argument, without a shell.
class ORVEX_APP_EXPORT ExternalOpener {
public:
    // Runs the system opener for an allowed address and resolves when it ends; throws when the
    // opener cannot be started.
    using Launcher = std::function<QCoro::Task<>(QString address)>;

    static bool isAllowed(const QString &address);
    // Opens an allowed address; a refused address or a failing opener is silently ignored.
    static void open(const QString &address);
    // Opens an allowed address and waits for the opener to end; a refused address throws
    // std::invalid_argument, an opener that cannot start throws its failure.
    static QCoro::Task<> openAndWait(QString address);

    // Replaces the system opener (tests record calls); returns the previous one.
    static Launcher setLauncher(Launcher launcher);
};

} // namespace orvex
