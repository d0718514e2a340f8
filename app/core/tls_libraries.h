#pragma once

#include <QFuture>

namespace orvex {

// Loading the TLS libraries and setting them up takes 10 to 20 ms, once for the process. The
// first call starts it on a pool thread; an https request made before it ends would wait for it on
// its own thread, so its callers await this first.
QFuture<void> loadTlsLibraries();

} // namespace orvex
