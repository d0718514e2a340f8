#pragma once

#include "app/app_export.h"
#include "app/shared/app_page.h"
#include "base/named_actions.h"

#include <Qt>

#include <optional>
#include <variant>

namespace orvex {

// A shortcut selects a page or runs one of the named actions the shell's window binds.
using ShortcutAction = std::variant<AppPage, ActionId>;

struct ShellShortcut {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    ShortcutAction action;
};

// The shell's key table: the pages' keys, then the named actions' the window binds. ⌘ is Ctrl
// and ⌥ is Alt.
ORVEX_APP_EXPORT const QList<ShellShortcut> &shellShortcuts();

// The chord as this platform writes it ("Ctrl+0" here, "⌘0" on a Mac): what labels show of a
// bound key.
ORVEX_APP_EXPORT QString shortcutText(Qt::Key key, Qt::KeyboardModifiers modifiers);

// The action bound to exactly these modifiers (the keypad flag is ignored); none otherwise.
ORVEX_APP_EXPORT std::optional<ShortcutAction> routeShortcut(
    int key, Qt::KeyboardModifiers modifiers);

// Keys the shell looks at before its bindings, whatever has focus.
enum class GlobalKey { startVoice, palette };

// Ctrl+Shift+L exactly starts the voice assistant; K with Ctrl held and any other modifiers
// opens the command palette (⌘K and ⌃K are both Ctrl+K here).
ORVEX_APP_EXPORT std::optional<GlobalKey> globalKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace orvex
