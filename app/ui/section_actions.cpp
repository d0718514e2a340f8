/*
 * Lets a page offer actions to the widgets below it. An action is a child object of its host,
 * which both owns it and makes it findable: findScope walks up from a card and looks at the direct
 * children of each ancestor. Replacing an action's content emits changed(), so whoever built a
 * button from it can build it again.
 */
#include "app/ui/section_actions.h"

#include "app/ui/kit_button.h"
#include "app/ui/scope.h"

#include <QPointer>

namespace orvex {

SectionWindowAction::SectionWindowAction(
    QString id, QString title, std::function<void()> open, QWidget *host)
    : QObject(host), _id(std::move(id)), _title(std::move(title)), _open(std::move(open))
{
}

void SectionWindowAction::open() const
{
    if (_open)
        _open();
}

void SectionWindowAction::update(QString id, QString title, std::function<void()> open)
{
    _id = std::move(id);
    _title = std::move(title);
    _open = std::move(open);
    emit changed();
}

SectionWindowAction *SectionWindowAction::of(const QWidget *widget)
{
    return findScope<SectionWindowAction>(widget);
}

QWidget *SectionWindowAction::button(const QWidget *widget)
{
    auto *action = of(widget);
    if (!action)
        return nullptr;
    // The id and title are fixed when the button is made, but the callback is looked up at the
    // click, so a later update() is honoured. The guarded pointer turns the click into nothing
    // once the action is gone.
    return makeOpenInWindowButton(action->id(), action->title(), [action = QPointer(action)] {
        if (action)
            action->open();
    });
}

SectionPanelAction::SectionPanelAction(std::function<void()> add, QWidget *host)
    : QObject(host), _add(std::move(add))
{
}

void SectionPanelAction::add() const
{
    if (_add)
        _add();
}

void SectionPanelAction::setCallback(std::function<void()> add)
{
    _add = std::move(add);
    emit changed();
}

SectionPanelAction *SectionPanelAction::ofAction(const QWidget *widget)
{
    return findScope<SectionPanelAction>(widget);
}

QWidget *makeOpenInWindowButton(const QString &id, const QString &title, std::function<void()> open)
{
    // The button has no parent yet; the caller has to give it one, for example by adding it to a
    // layout.
    auto *button = new KitIconButton(0xE45C, &muted);
    button->setObjectName(QStringLiteral("detail-window-open-") + id);
    button->setToolTip(QStringLiteral("Open %1 in a new window").arg(title));
    button->setAccessibleName(button->toolTip());
    QObject::connect(button, &QAbstractButton::clicked, button, [open = std::move(open)] {
        if (open)
            open();
    });
    return button;
}

} // namespace orvex

#include "moc_section_actions.cpp"
