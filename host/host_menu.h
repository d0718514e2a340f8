#pragma once

#include "base/named_actions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenuBar;

namespace orvex::host {

// What a menu item asks the host to do: one of the application's named actions.
using MenuCommand = ActionId;

// One item of the menu bar, in menu-bar order.
struct MenuItem {
    QString menu;
    QString text;
    QKeySequence shortcut;
    MenuCommand command;
    bool separatorBefore = false;
};

// The menu bar, from the named actions that sit in a menu: the application menu first (where the
// update marking looks), then the window menu. Shortcuts work from every window of the
// application.
const QList<MenuItem> &menuItems();

// Title and tool tip of the Check for Updates item while an update is ready or not.
struct UpdateMenuMarking {
    QString title;
    QString toolTip;
};
UpdateMenuMarking updateMenuMarking(bool ready, const std::optional<QString> &version);

// Fills `bar` with the items; each triggered item calls `run` with its command.
void buildMenuBar(QMenuBar &bar, std::function<void(MenuCommand)> run);

// Marks or unmarks the Check for Updates item of the application menu; nothing when the menu
// or the item is missing.
void setUpdateMenu(QMenuBar *bar, bool ready, const std::optional<QString> &version);

} // namespace orvex::host
