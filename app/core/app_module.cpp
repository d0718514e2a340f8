#include "app/core/app_module.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace orvex {

namespace {

// The folder libApp.so was loaded from, wherever the host or a test found it.
QString appLibraryFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void *>(&appLibraryFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

AppModuleSymbol resolveAppModuleSymbol(const QString &module, const char *symbol)
{
    QLibrary library(QDir(appLibraryFolder()).filePath(module));
    const auto found = reinterpret_cast<AppModuleSymbol>(library.resolve(symbol));
    if (!found)
        qWarning("%s is not available: %s", symbol, qPrintable(library.errorString()));
    return found;
}

} // namespace orvex
