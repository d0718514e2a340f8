/*
 * Holds one process-wide pointer to the UI program's table of entry points and looks names up in
 * it. The table comes from a shared library or is set directly, and a later one replaces it. It is
 * referenced, not copied, so it must outlive the lookups.
 */
#include "engine/entry_points.h"

#include <QLibrary>

namespace orvex::engine {

namespace {
const EntryPointTable *g_table = nullptr;
}

bool EntryPoints::load(const QString &libraryPath, QString *error)
{
    QLibrary library(libraryPath);
    // The program stays loaded for the life of the process.
    library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    auto getter = reinterpret_cast<EntryPointTableGetter>(library.resolve(kEntryPointTableSymbol));
    if (!getter) {
        if (error)
            *error = library.errorString();
        return false;
    }
    g_table = getter();
    return g_table != nullptr;
}

void EntryPoints::install(const EntryPointTable *table)
{
    g_table = table;
}

EntryPoint EntryPoints::find(const QString &name)
{
    if (!g_table)
        return nullptr;
    // Names are compared as UTF-8 bytes, so case matters; the first match wins.
    const QByteArray wanted = name.toUtf8();
    for (std::size_t i = 0; i < g_table->count; ++i) {
        if (wanted == g_table->entries[i].name)
            return g_table->entries[i].function;
    }
    return nullptr;
}

} // namespace orvex::engine
