/*
 * Finds a function through a local QLibrary, whose destructor does not unload the library, so the
 * returned address stays valid afterwards.
 */
#include "host/runtime_library.h"

#include <QLibrary>

namespace orvex::host {

RuntimeSymbol resolveRuntimeSymbol(const QString &path, const char *symbol, const char *unavailable)
{
    QLibrary library(path);
    const auto found = reinterpret_cast<RuntimeSymbol>(library.resolve(symbol));
    if (!found)
        qWarning("%s: %s", unavailable, qPrintable(library.errorString()));
    return found;
}

} // namespace orvex::host
