/*
 * Refreshes an already built card from a newer book in place. Checks and updates are registered
 * while the card is built, attachTo then hangs the object under the card, and updateIndexCard
 * finds it there and runs it. A false answer at any step stops the run and leaves the stored book
 * as it was.
 */
#include "app/markets/indices/index_card_updates.h"

#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QWidget>

namespace orvex {

IndexCardUpdates::IndexCardUpdates(IndexBookRef book) : _book(std::move(book))
{
}

void IndexCardUpdates::requireSame(Shape shape)
{
    // The shape is read now, from the book the card is built from, and kept as text to compare
    // with.
    _checks.push_back(
        [built = shape(*_book), shape](const IndexBook &book) { return shape(book) == built; });
}

void IndexCardUpdates::forQuote(
    const QString &symbol, std::function<void(const MarketIndexQuote &)> update)
{
    add([symbol, update = std::move(update)](const IndexBook &book) {
        const MarketIndexQuote *quote = book[symbol];
        if (quote)
            update(*quote);
        return quote != nullptr;
    });
}

void IndexCardUpdates::attachTo(QWidget *card)
{
    setParent(card);
}

bool IndexCardUpdates::apply(const IndexBookRef &book)
{
    // Checks go first; an update that refuses later does not undo those before it.
    for (const std::vector<Update> *list : {&_checks, &_updates})
        for (const Update &update : *list)
            if (!update(*book))
                return false;
    _book = book;
    return true;
}

bool updateIndexCard(QWidget *card, const IndexBookRef &book)
{
    // Direct children only, so a nested card's updates are not picked up.
    auto *updates = card->findChild<IndexCardUpdates *>(QString(), Qt::FindDirectChildrenOnly);
    return updates && updates->apply(book);
}

QString symbolShape(const QList<MarketIndexQuote> &quotes)
{
    QStringList symbols;
    for (const MarketIndexQuote &quote : quotes)
        symbols.append(quote.symbol);
    return symbols.join(QLatin1Char(' '));
}

void setCardSubtitle(SectionCard &card, const QString &subtitle)
{
    const StyledText *shown = card.header()->subtitleText();
    if ((shown ? shown->text() : QString()) != subtitle)
        card.header()->setSubtitle(subtitle);
}

QString presenceShape(std::initializer_list<bool> flags)
{
    QString shape;
    for (bool flag : flags)
        shape.append(flag ? QLatin1Char('1') : QLatin1Char('0'));
    return shape;
}

} // namespace orvex

#include "moc_index_card_updates.cpp"
