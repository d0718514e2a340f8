/*
 * Turns the application's named actions into a flat list of menu items, and that list into the
 * menus of a menu bar. The list is made once, on first use, and keeps the order of the named
 * actions, on which the grouping into menus depends. Each action carries its command as a number,
 * and the update marking finds its item again by that number.
 */
#include "host/host_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace orvex::host {

const QList<MenuItem> &menuItems()
{
    static const QList<MenuItem> items = [] {
        QList<MenuItem> list;
        for (const NamedAction &action : namedActions()) {
            if (!action.menu)
                continue;
            const QKeySequence shortcut = action.key
                ? QKeySequence(QKeyCombination(action.key->modifiers, action.key->key))
                : QKeySequence();
            list.append({QString::fromUtf8(action.menu), QString::fromUtf8(action.text), shortcut,
                action.id, action.separatorBefore});
        }
        return list;
    }();
    return items;
}

UpdateMenuMarking updateMenuMarking(bool ready, const std::optional<QString> &version)
{
    const QString checkForUpdates = QString::fromUtf8(namedAction(ActionId::checkForUpdates).text);
    if (!ready)
        return {checkForUpdates, {}};
    // With version "2.1" the tool tip reads "Update 2.1 is ready. Restart to update."
    return {checkForUpdates + QStringLiteral(" (Update Ready)"),
        QStringLiteral("Update ") + version.value_or(QString())
            + QStringLiteral(" is ready. Restart to update.")};
}

void buildMenuBar(QMenuBar &bar, std::function<void(MenuCommand)> run)
{
    QMenu *menu = nullptr;
    for (const MenuItem &item : menuItems()) {
        // Only the latest menu is compared, so the items of one menu must be adjacent in the list:
        // A, A, B gives two menus, but A, B, A would give three.
        if (!menu || menu->title() != item.menu) {
            menu = bar.addMenu(item.menu);
            // QMenu hides its actions' tool tips by default, and the update marking puts its
            // message in one.
            menu->setToolTipsVisible(true);
        }
        if (item.separatorBefore)
            menu->addSeparator();
        QAction *action = menu->addAction(item.text);
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        // setUpdateMenu looks for this number.
        action->setData(int(item.command));
        QObject::connect(
            action, &QAction::triggered, &bar, [run, command = item.command] { run(command); });
    }
}

void setUpdateMenu(QMenuBar *bar, bool ready, const std::optional<QString> &version)
{
    if (!bar || bar->actions().isEmpty())
        return;
    const QMenu *applicationMenu = bar->actions().constFirst()->menu();
    if (!applicationMenu)
        return;
    for (QAction *action : applicationMenu->actions()) {
        if (action->data() == int(ActionId::checkForUpdates)) {
            const UpdateMenuMarking marking = updateMenuMarking(ready, version);
            action->setText(marking.title);
            action->setToolTip(marking.toolTip);
            return;
        }
    }
}

} // namespace orvex::host
