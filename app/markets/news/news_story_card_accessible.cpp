/*
 * Makes a story card's painted chips known to assistive technology, as they are not widgets and Qt
 * cannot find them by itself. Once the factory is installed, Qt gets a CardAccessible for a card,
 * and that one makes a ChipAccessible when a chip is first asked for. Both read count, boxes and
 * focus from the card at each call, and a press goes back to the card's openChip. The chip index
 * ties card, interfaces and focus events together, so it must mean the same chip in all of them.
 */
#include "app/markets/news/news_story_card_accessible.h"

#include "app/markets/news/news_story_card.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace orvex {

namespace {

// One chip of a card, as the button it is to the keyboard and the mouse.
class ChipAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChipAccessible(NewsStoryCard *card, qsizetype index) : _card(card), _index(index) { }

    // Turns false when the card is gone or has fewer chips than this index needs; text, rect,
    // state and doAction check it first.
    bool isValid() const override { return _card && _index < _card->chipCount(); }
    // A chip has no QObject of its own, so its window and parent are reached through the card.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _card ? _card->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(_card.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const QString &symbol = _card->chipSymbol(_index);
        switch (kind) {
        case QAccessible::Name:
            return symbol;
        case QAccessible::Description:
            return QStringLiteral("Open ") + symbol;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // chipBox is in the card's coordinates, while a screen reader works in screen coordinates:
        // only the corner is mapped, the size carries over.
        const QRect box = _card->chipBox(_index);
        return QRect(_card->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid() || !_card->isVisible()) {
            state.invisible = true;
            return state;
        }
        state.focusable = true;
        // focusedChip is -1 while the card lacks focus, so then no chip reports itself focused.
        state.focused = _card->focusedChip() == _index;
        return state;
    }

    // Qt finds the press action through this cast; inheriting the action interface alone would not
    // expose it.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && isValid())
            _card->openChip(_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Clears itself when the card is destroyed, since a client may still hold this interface then.
    QPointer<NewsStoryCard> _card;
    qsizetype _index;
};

// The card with its chips as children, made once and kept while the card lives.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(NewsStoryCard *card) : QAccessibleWidget(card) { }
    // Registering handed the chip interfaces to Qt's accessibility cache, so they are deleted by
    // id here. An id of 0 marks a chip that was never asked for.
    ~CardAccessible() override
    {
        for (const QAccessible::Id id : _chips)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(card()->chipCount()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The card may be asked about before its chips are made.
        if (_chips.size() < childCount())
            _chips.resize(childCount(), 0);
        // Ids are filled in on demand: asking first for child 2 of 3 leaves 0, 0 and one real id.
        // Later calls return the same interface.
        QAccessible::Id &id = _chips[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ChipAccessible(card(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares only chips already registered; an id of 0 is skipped and nothing is created by
        // the search.
        for (int i = 0; i < _chips.size(); ++i)
            if (_chips[i] && QAccessible::accessibleInterface(_chips[i]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = card()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (card()->chipBox(i).contains(point))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const qsizetype focused = card()->focusedChip();
        return focused >= 0 ? child(int(focused)) : nullptr;
    }

private:
    NewsStoryCard *card() const { return static_cast<NewsStoryCard *>(widget()); }

    mutable QList<QAccessible::Id> _chips;
};

// Qt asks with a class name as well as the object; returning null for a foreign name or object
// leaves the choice to other factories.
QAccessibleInterface *cardAccessible(const QString &className, QObject *object)
{
    auto *card = qobject_cast<NewsStoryCard *>(object);
    if (!card || className != QLatin1String(NewsStoryCard::staticMetaObject.className()))
        return nullptr;
    return new CardAccessible(card);
}

} // namespace

void installNewsStoryCardAccessible()
{
    // A function static is initialised once, so repeated calls install the factory only the first
    // time.
    static const bool installed = (QAccessible::installFactory(&cardAccessible), true);
    Q_UNUSED(installed);
}

void announceFocusedChip(NewsStoryCard *card, qsizetype index)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(card, QAccessible::Focus);
    // The event is sent for the card, and this number picks the chip, by the same index that
    // CardAccessible::child takes.
    event.setChild(int(index));
    QAccessible::updateAccessibility(&event);
}

} // namespace orvex
