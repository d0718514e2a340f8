/*
 * Builds the side list of panels and the menu of actions for one panel. The list is made once from
 * its inputs: a header row with the New panel button, then for each group a heading and one row
 * per panel inside a scroll area. It changes nothing itself; clicks and menu choices go out
 * through the callbacks in the inputs, and whoever made the list replaces it when the panels
 * change. The row's secondary click and its More button lead to the same menu.
 */
#include "app/panels/page/panels_list.h"

#include "app/panels/page/panels_page_icons.h"
#include "app/panels/page/panels_scroll_area.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// A panel's row: a click selects it, a secondary click opens its actions.
class PanelListItem : public QWidget {
public:
    // Both callbacks are kept for the row's lifetime and called without a null check, so they must
    // be set.
    PanelListItem(bool selected, std::function<void()> select, std::function<void()> menu)
        : _selected(selected), _select(std::move(select)), _menu(std::move(menu))
    {
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The box is inset by 6 at the sides and 1 above and below, while clicks still count over
        // the full row.
        if (!_selected)
            return;
        QPainter painter(this);
        paintBox(painter, QRectF(rect()).adjusted(6, 1, -6, -1), faintTeal(), Qt::transparent, 4);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row does nothing, so the user can cancel a click by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _select();
    }
    // The base handler is not called, so the event stays accepted and does not go on to the
    // parent.
    void contextMenuEvent(QContextMenuEvent *) override { _menu(); }

private:
    bool _selected;
    std::function<void()> _select;
    std::function<void()> _menu;
};

// The heading has no parent until the caller adds it to a layout. The label takes the spare width,
// which pushes the count to the right edge. A group without a kind is the archive and gets its
// icon.
QWidget *groupHeading(const PanelGroup &group)
{
    auto *heading = new QWidget;
    heading->setObjectName(QStringLiteral("panels-group-") + group.id);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(14, 14, 14, 4);
    row->setSpacing(6);
    const char32_t icon = group.kind ? panelKindInfo(*group.kind).icon : panels_icons::archive;
    row->addWidget(new IconGlyph(icon, 14, muted));
    row->addWidget(new StyledText(group.label.toUpper(),
                       {.size = 11, .weight = 700, .letterSpacing = 0.6}, muted),
        1);
    row->addWidget(new StyledText(QString::number(group.tabs.size()), {.size = 11}, muted));
    return heading;
}

} // namespace

// The menu deletes itself on closing, so callers show it with popup() and keep no pointer. Each
// action holds its own copy of `perform`, because the choice comes after this function has
// returned. An archived panel is offered Restore in place of Archive.
QMenu *panelActionsMenu(
    const PanelTab &tab, std::function<void(PanelListAction)> perform, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](const QString &label, const char *key, PanelListAction action) {
        QAction *item = menu->addAction(label);
        item->setObjectName(QLatin1String(key));
        QObject::connect(item, &QAction::triggered, menu, [perform, action] { perform(action); });
        return item;
    };
    add(QStringLiteral("Rename"), "panels-action-rename", PanelListAction::rename);
    if (tab.document().archived())
        add(QStringLiteral("Restore"), "panels-action-restore", PanelListAction::restore);
    else
        add(QStringLiteral("Archive"), "panels-action-archive", PanelListAction::archive);
    menu->addSeparator();
    add(QStringLiteral("Delete"), "panels-action-delete", PanelListAction::delete_);
    return menu;
}

// Rows refer back to `_inputs` through `this`, so the callbacks must stay valid as long as the
// list does.
PanelsList::PanelsList(PanelsListInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs))
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 10, 4);
    header->addWidget(
        new StyledText(QStringLiteral("Panels"), {.size = 15, .weight = 600}, ink), 1);
    auto *create = new KitIconButton(panels_icons::add, muted);
    create->setObjectName(QStringLiteral("panels-new"));
    create->setAccessibleName(QStringLiteral("panels-new"));
    create->setToolTip(QStringLiteral("New panel (Ctrl+N)"));
    connect(create, &QAbstractButton::clicked, this, [this] { _inputs.createPanel(); });
    header->addWidget(create);
    column->addLayout(header);

    auto *items = new QWidget;
    auto *rows = new QVBoxLayout(items);
    rows->setContentsMargins(0, 0, 0, 16);
    rows->setSpacing(0);
    for (const PanelGroup &group : _inputs.groups) {
        rows->addWidget(groupHeading(group));
        for (const PanelTabRef &tab : group.tabs)
            rows->addWidget(buildItem(tab));
    }
    // Takes the spare height, so a short list stays at the top instead of spreading its rows out.
    rows->addStretch(1);
    QScrollArea *scroll = panelsScrollArea(QStringLiteral("panels-list-view"), items);
    scroll->setAccessibleName(QStringLiteral("panels-list"));
    column->addWidget(scroll, 1);
}

QWidget *PanelsList::buildItem(const PanelTabRef &tab)
{
    const bool selected = tab->id() == _inputs.shownTabId;
    // Shared by both ways into the menu. `at` becomes the menu's parent, so the menu cannot
    // outlive it, and `where` is in global coordinates. The tab is captured by value because the
    // parameter is only a reference.
    const auto openMenu = [this, tab](QWidget *at, QPoint where) {
        panelActionsMenu(
            *tab, [this, tab](PanelListAction action) { _inputs.perform(tab, action); }, at)
            ->popup(where);
    };
    auto *item = new PanelListItem(
        selected, [this, tab] { _inputs.select(tab); },
        [openMenu, this] { openMenu(this, QCursor::pos()); });
    item->setObjectName(QStringLiteral("panels-list-item-") + tab->id());
    item->setAccessibleName(QStringLiteral("panels-list-item-") + tab->id());
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(16, 6, 10, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new StyledText(panelTitle(*tab), {.size = 13, .weight = selected ? 600 : 500}, ink));
    texts->addWidget(new StyledText(panelListSubtitle(*tab, _inputs.now), {.size = 11}, muted));
    row->addLayout(texts, 1);
    auto *more = new KitIconButton(panels_icons::more, muted);
    more->setObjectName(QStringLiteral("panels-list-more-") + tab->id());
    more->setToolTip(QStringLiteral("Panel actions"));
    // Opens from the button's lower left corner: for a button 24 high, the menu starts 24 below
    // its top.
    connect(more, &QAbstractButton::clicked, this,
        [openMenu, more] { openMenu(more, more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more);
    return item;
}

} // namespace orvex

#include "moc_panels_list.cpp"
