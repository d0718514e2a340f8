#pragma once

#include "engine/engine_export.h"

#include <QString>

#include <cstddef>

namespace orvex::engine {

class Engine;

using EntryPoint = void (*)(Engine &engine);

struct EntryPointEntry {
    const char *name;
    EntryPoint function;
};

struct EntryPointTable {
    const EntryPointEntry *entries;
    std::size_t count;
};

// The one symbol the UI program exports: a C function returning its table of entry points.
inline constexpr const char kEntryPointTableSymbol[] = "orvex_entry_points";
using EntryPointTableGetter = const EntryPointTable *(*)();

// The loaded UI program: its entry points are found by name, nothing else crosses.
class ORVEX_ENGINE_EXPORT EntryPoints {
public:
    // Loads the shared library at `libraryPath` and reads its table. On failure returns false
    // and sets `error`.
    static bool load(const QString &libraryPath, QString *error);
    // Installs a table directly (a program linked into the same binary, or a test).
    static void install(const EntryPointTable *table);
    static EntryPoint find(const QString &name);
};

} // namespace orvex::engine
