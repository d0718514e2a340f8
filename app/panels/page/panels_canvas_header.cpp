/*
 * Builds the bar above a panel's canvas: title and subtitle, a warning if the last refresh failed,
 * and the action buttons. A narrow header also gets a panel switcher at the left and a menu of
 * panel actions at the right. The contents are laid out once, in the constructor, from the inputs,
 * and each click is passed on to a callback kept in them. The header changes no panel itself.
 */
#include "app/panels/page/panels_canvas_header.h"

#include "app/panels/page/panels_page_icons.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Enabled buttons in ink; one that stays disabled until its feature lands in the muted colour.
KitIconButton *headerButton(
    char32_t icon, const QString &key, const QString &tooltip, bool enabled = true)
{
    auto *button = new KitIconButton(icon, enabled ? ink : muted);
    button->setEnabled(enabled);
    button->setObjectName(key);
    // The key doubles as the accessible name, while the wording for the user is in the tooltip.
    button->setAccessibleName(key);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

PanelsCanvasHeader::PanelsCanvasHeader(PanelsCanvasHeaderInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("panels-canvas-header"));
    // The tab is dereferenced at once, so the inputs must hold one.
    const PanelTab &tab = *_inputs.tab;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(4);
    if (_inputs.narrow) {
        auto *switcher = new KitButton(KitButton::Kind::outlined, QStringLiteral("Panels"));
        switcher->setObjectName(QStringLiteral("panels-switcher"));
        switcher->setAccessibleName(QStringLiteral("panels-list"));
        switcher->setToolTip(QStringLiteral("Choose a panel"));
        switcher->setGlyph(panels_icons::arrowDropDown);
        connect(switcher, &QAbstractButton::clicked, this, [this, switcher] {
            switcherMenu()->popup(switcher->mapToGlobal(QPoint(0, switcher->height())));
        });
        row->addWidget(switcher);
        row->addSpacing(12);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new StyledText(panelTitle(tab), {.size = 14, .weight = 600}, ink);
    title->setObjectName(QStringLiteral("panels-title"));
    texts->addWidget(title);
    auto *subtitle = new StyledText(panelCanvasSubtitle(tab, _inputs.now), {.size = 12}, muted);
    subtitle->setObjectName(QStringLiteral("panels-subtitle"));
    texts->addWidget(subtitle);
    // The texts take all the spare width, which pushes what follows to the right edge.
    row->addLayout(texts, 1);
    if (_inputs.refreshError) {
        auto *warning = new IconGlyph(panels_icons::warning, 16, warningAmber);
        warning->setObjectName(QStringLiteral("panels-refresh-error"));
        warning->setToolTip(*_inputs.refreshError);
        row->addWidget(warning);
    }
    auto *addAnalysis = headerButton(
        panels_icons::add, QStringLiteral("panels-add-analysis"), QStringLiteral("Add analysis"));
    connect(addAnalysis, &QAbstractButton::clicked, this, [this] { _inputs.addAnalysis(); });
    row->addWidget(addAnalysis);
    // Without an export callback the button is disabled. A disabled button emits no clicks, so the
    // handler below never calls an empty function.
    auto *exportMemo = headerButton(panels_icons::exportMemo, QStringLiteral("panels-export-memo"),
        QStringLiteral("Export memo (Ctrl+E)"), bool(_inputs.exportMemo));
    connect(exportMemo, &QAbstractButton::clicked, this, [this] { _inputs.exportMemo(); });
    row->addWidget(exportMemo);
    if (_inputs.narrow) {
        auto *more = headerButton(panels_icons::more, QStringLiteral("panels-header-more"),
            QStringLiteral("Panel actions"));
        connect(more, &QAbstractButton::clicked, this, [this, more] {
            // The menu's callback keeps its own copy of the reference, so the chosen action goes
            // to the panel the menu was opened for.
            const PanelTabRef shown = _inputs.tab;
            panelActionsMenu(
                *shown, [this, shown](PanelListAction action) { _inputs.perform(shown, action); },
                more)
                ->popup(more->mapToGlobal(QPoint(0, more->height())));
        });
        row->addWidget(more);
    }
    // The toggle is optional: the callback makes the widget, and without one the row ends here.
    if (_inputs.railToggle)
        row->addWidget(_inputs.railToggle());
}

QMenu *PanelsCanvasHeader::switcherMenu()
{
    // A new menu is made for each opening and deletes itself on closing; otherwise they would pile
    // up as children of the header until it is destroyed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PanelGroup &group : _inputs.groups) {
        // The group's label is a disabled entry, so it reads as a heading and cannot be chosen.
        menu->addAction(group.label.toUpper())->setEnabled(false);
        for (const PanelTabRef &tab : group.tabs) {
            QAction *item = menu->addAction(panelTitle(*tab));
            item->setObjectName(QStringLiteral("panels-switcher-item-") + tab->id());
            // Panels are compared by id, so the current one is marked in bold even if the group
            // holds a different object for it.
            if (tab->id() == _inputs.tab->id()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // The reference is captured by value, as the entry is triggered long after this loop
            // has ended.
            connect(item, &QAction::triggered, this, [this, tab] { _inputs.select(tab); });
        }
    }
    menu->addSeparator();
    QAction *create = menu->addAction(QStringLiteral("New panel"));
    create->setObjectName(QStringLiteral("panels-switcher-new"));
    connect(create, &QAction::triggered, this, [this] { _inputs.createPanel(); });
    return menu;
}

} // namespace orvex

#include "moc_panels_canvas_header.cpp"
