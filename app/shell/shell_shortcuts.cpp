/*
 * Gathers the shell's key chords into one table and matches key presses against it. The table is
 * built on the first call and kept from then on. routeShortcut scans it in order, so a page's
 * chord wins over a named action with the same one. globalKey tests its two chords without the
 * table.
 */
#include "app/shell/shell_shortcuts.h"

#include "app/shell/page_table.h"

#include <QKeySequence>
#include <QList>

namespace orvex {

const QList<ShellShortcut> &shellShortcuts()
{
    static const QList<ShellShortcut> table = [] {
        QList<ShellShortcut> keys;
        for (const AppPageInfo &info : appPages()) {
            if (info.shortcut)
                keys.append({info.shortcut->key, info.shortcut->modifiers, info.page});
        }
        for (const NamedAction &action : namedActions()) {
            // An action marked shellKey must also carry a key, because the key is dereferenced
            // here without a test.
            if (action.shellKey)
                keys.append({action.key->key, action.key->modifiers, action.id});
        }
        return keys;
    }();
    return table;
}

QString shortcutText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(QKeyCombination(modifiers, key)).toString(QKeySequence::NativeText);
}

std::optional<ShortcutAction> routeShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys carry this flag, which would defeat the exact comparison of modifiers below.
    modifiers &= ~Qt::KeypadModifier;
    // Shift+0 arrives as ")" on most layouts; the table names the digit.
    if (key == Qt::Key_ParenRight && modifiers.testFlag(Qt::ShiftModifier))
        key = Qt::Key_0;
    // A ")" turned into 0 keeps its Shift flag, so it matches an entry for Shift+0 and not one for
    // plain 0.
    for (const ShellShortcut &shortcut : shellShortcuts()) {
        if (shortcut.key == key && shortcut.modifiers == modifiers)
            return shortcut.action;
    }
    return std::nullopt;
}

std::optional<GlobalKey> globalKey(int key, Qt::KeyboardModifiers modifiers)
{
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_L && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return GlobalKey::startVoice;
    if (key == Qt::Key_K && modifiers.testFlag(Qt::ControlModifier))
        return GlobalKey::palette;
    return std::nullopt;
}

} // namespace orvex
