#include "host/host_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace orvex::host {

namespace {

const QString kCheckForUpdates = QStringLiteral("Check for Updates…");

} // namespace

const QList<MenuItem> &menuItems()
{
    static const QList<MenuItem> items {
        {QStringLiteral("OrvexTolvin"), kCheckForUpdates, {}, MenuCommand::CheckForUpdates},
        {QStringLiteral("OrvexTolvin"), QStringLiteral("Settings…"),
            QKeySequence(Qt::CTRL | Qt::Key_Comma), MenuCommand::OpenSettings, true},
        {QStringLiteral("OrvexTolvin"), QStringLiteral("Quit OrvexTolvin"),
            QKeySequence(Qt::CTRL | Qt::Key_Q), MenuCommand::Quit, true},
        {QStringLiteral("Window"), QStringLiteral("Mini Favorites"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), MenuCommand::OpenMiniFavorites},
    };
    return items;
}

UpdateMenuMarking updateMenuMarking(bool ready, const std::optional<QString> &version)
{
    if (!ready)
        return {kCheckForUpdates, {}};
    return {kCheckForUpdates + QStringLiteral(" (Update Ready)"),
        QStringLiteral("Update ") + version.value_or(QString())
            + QStringLiteral(" is ready. Restart to update.")};
}

void buildMenuBar(QMenuBar &bar, std::function<void(MenuCommand)> run)
{
    QMenu *menu = nullptr;
    for (const MenuItem &item : menuItems()) {
        if (!menu || menu->title() != item.menu) {
            menu = bar.addMenu(item.menu);
            menu->setToolTipsVisible(true);
        }
        if (item.separatorBefore)
            menu->addSeparator();
        QAction *action = menu->addAction(item.text);
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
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
        if (action->data() == int(MenuCommand::CheckForUpdates)) {
            const UpdateMenuMarking marking = updateMenuMarking(ready, version);
            action->setText(marking.title);
            action->setToolTip(marking.toolTip);
            return;
        }
    }
}

} // namespace orvex::host
