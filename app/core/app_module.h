#pragma once

#include <QString>

namespace orvex {

using AppModuleSymbol = void (*)();
AppModuleSymbol resolveAppModuleSymbol(const QString &module, const char *symbol);

// Opens the library `module` built beside libApp.so and finds the function `symbol` in it; null,
// with a warning, when it cannot. Parts the first frame does not need live in such libraries, so
// that their own libraries load when first used rather than at start. A module stays loaded for
// the life of the process.
template<typename Function>
Function resolveAppModuleEntry(const QString &module, const char *symbol)
{
    return reinterpret_cast<Function>(resolveAppModuleSymbol(module, symbol));
}

} // namespace orvex
