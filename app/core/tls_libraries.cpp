/*
 * Starts the TLS set-up on a pool thread once and hands every caller the same future.
 */
#include "app/core/tls_libraries.h"

#include <QSslConfiguration>
#include <QtConcurrent/QtConcurrentRun>

namespace orvex {

QFuture<void> loadTlsLibraries()
{
    static const QFuture<void> loading
        = QtConcurrent::run([] { QSslConfiguration::defaultConfiguration(); });
    return loading;
}

} // namespace orvex
