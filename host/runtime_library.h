#pragma once

#include <QString>

namespace orvex::host {

using RuntimeSymbol = void (*)();
RuntimeSymbol resolveRuntimeSymbol(
    const QString &path, const char *symbol, const char *unavailable);

// Opens the library at `path` and finds the function `symbol` in it; null, with a warning that
// begins with `unavailable`, when it cannot. The library stays loaded for the life of the
// process, since what it makes lives on.
template<typename Function>
Function resolveRuntimeEntry(const QString &path, const char *symbol, const char *unavailable)
{
    return reinterpret_cast<Function>(resolveRuntimeSymbol(path, symbol, unavailable));
}

} // namespace orvex::host
