/*
 * Builds a card from a header, a hairline and a body, and keeps the end of its header in step with
 * the actions offered above it. The actions depend on the card's ancestors, so they are looked up
 * at construction and again when the card gets another parent or the window action changes. The
 * caller's own trailing widget survives each of these rebuilds, while the buttons around it are
 * made anew.
 */
#include "app/ui/section_card.h"

#include "app/ui/box_painting.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/section_actions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

QWidget *sectionMenuButton(SectionPanelAction *action)
{
    auto *button = new KitIconButton(0xE5D4, &muted);
    button->setObjectName(QStringLiteral("section-actions-btn"));
    button->setToolTip(QStringLiteral("Section actions"));
    QObject::connect(
        button, &QAbstractButton::clicked, button, [button, action = QPointer(action)] {
            QMenu menu(button);
            auto *add = menu.addAction(QStringLiteral("Add section to panel…"));
            add->setData(QStringLiteral("add"));
            // exec() returns only when the menu closes, so the action is checked after it: it may
            // have been destroyed while the menu was open.
            if (menu.exec(button->mapToGlobal(QPoint(0, button->height()))) == add && action)
                action->add();
        });
    return button;
}

} // namespace

SectionCard::SectionCard(
    const QString &title, QWidget *child, const SectionCardOptions &options, QWidget *parent)
    : QWidget(parent),
      _header(new SectionHeader(title, {options.subtitle, options.icon, options.badge, nullptr})),
      _trailing(options.trailing)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(_header);
    layout->addWidget(new Hairline);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("section-card-body"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(options.padding);
    bodyLayout->setSpacing(0);
    if (child)
        bodyLayout->addWidget(child);
    layout->addWidget(body, options.expand ? 1 : 0);
    if (!options.expand)
        layout->addStretch(0);
    // Maximum keeps the card from growing past its content in a list, while Expanding lets it take
    // the height that the body's stretch of 1 then fills.
    setSizePolicy(
        QSizePolicy::Preferred, options.expand ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    refreshActions();
}

bool SectionCard::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        refreshActions();
    return QWidget::event(event);
}

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardDecoration(painter, QRectF(rect()));
}

void SectionCard::refreshActions()
{
    for (const auto &connection : std::as_const(_actionConnections))
        disconnect(connection);
    _actionConnections.clear();

    auto *window = SectionWindowAction::of(this);
    auto *panel = SectionPanelAction::ofAction(this);
    // Only the window action needs watching, because its id and title are written into the button.
    // The panel's menu asks the action for its callback when it is used.
    if (window)
        _actionConnections << connect(
            window, &SectionWindowAction::changed, this, &SectionCard::refreshActions);

    // The trailing widget has to leave its holder first. The header deletes the former action row
    // with everything in it, and would also delete a trailing widget it still holds directly.
    if (_trailing)
        _trailing->setParent(nullptr);
    if (!window && !panel) {
        // With no trailing widget this passes null, which still removes an action row left from
        // before.
        _header->setTrailing(_trailing);
        return;
    }
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("section-card-actions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_trailing)
        layout->addWidget(_trailing, 0, Qt::AlignVCenter);
    if (auto *button = SectionWindowAction::button(this))
        layout->addWidget(button, 0, Qt::AlignVCenter);
    if (panel)
        layout->addWidget(sectionMenuButton(panel), 0, Qt::AlignVCenter);
    _header->setTrailing(row);
}

} // namespace orvex

#include "moc_section_card.cpp"
