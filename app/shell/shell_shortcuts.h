#pragma once

#include "app/app_export.h"
#include "app/shared/app_page.h"

#include <Qt>

#include <optional>
#include <variant>

namespace orvex {

enum class ShellCommand {
    toggleInspector,
    expandInspector,
    stopAnswer,
    focusPrompt,
    closeStock,
    back,
    forward,
};

// A shortcut selects a page or runs one of the shell's commands.
using ShortcutAction = std::variant<AppPage, ShellCommand>;

struct ShellShortcut {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    ShortcutAction action;
};

// The shell's key table. ⌘ is Ctrl and ⌥ is Alt; ⌃⌥⌘0 (expand the rail) becomes
// Ctrl+Alt+Shift+0 because ⌃ and ⌘ are both Ctrl here.
ORVEX_APP_EXPORT const QList<ShellShortcut> &shellShortcuts();

// The action bound to exactly these modifiers (the keypad flag is ignored); none otherwise.
ORVEX_APP_EXPORT std::optional<ShortcutAction> routeShortcut(
    int key, Qt::KeyboardModifiers modifiers);

// Keys the shell looks at before its bindings, whatever has focus.
enum class GlobalKey { startVoice, palette };

// Ctrl+Shift+L exactly starts the voice assistant; K with Ctrl held and any other modifiers
// opens the command palette (⌘K and ⌃K are both Ctrl+K here).
ORVEX_APP_EXPORT std::optional<GlobalKey> globalKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace orvex
