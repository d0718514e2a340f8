#pragma once

#include <QVariant>

namespace orvex::host {

// Whether a symbol from an extra window may go on to the main window: text that is 1 to 24
// characters long once the surrounding white space is removed.
bool isAcceptableSymbol(const QVariant &symbol);

} // namespace orvex::host
