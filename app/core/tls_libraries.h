#pragma once

#include <QFuture>

namespace orvex {

// Loading the TLS libraries and setting them up takes 10 to 20 ms, once for the process. The
// first call starts it on a pool thread. An https request made before it ends would wait for it
// on its own thread: callers start it well ahead of their first request, or await it.
QFuture<void> loadTlsLibraries();

} // namespace orvex
