#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_metrics.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace orvex {

class SectionCard;

using IndexBookRef = std::shared_ptr<const IndexBook>;

// The parts of a built card that follow the polls. Each update re-reads its figures from a newer
// book and answers false when that book no longer fits the widgets built (another set of symbols,
// a figure appearing or going): the card is then built anew rather than patched.
class ORVEX_APP_EXPORT IndexCardUpdates : public QObject {
    Q_OBJECT
public:
    using Update = std::function<bool(const IndexBook &book)>;
    using Shape = std::function<QString(const IndexBook &book)>;

    explicit IndexCardUpdates(IndexBookRef book);

    const IndexBookRef &book() const { return _book; }
    const IndexBook &operator*() const { return *_book; }
    void add(Update update) { _updates.push_back(std::move(update)); }
    // Keeps the card only while `shape` reads the same from a newer book as from this one.
    void requireSame(Shape shape);
    // Runs `update` with the symbol's quote; a book without the symbol does not fit.
    void forQuote(const QString &symbol, std::function<void(const MarketIndexQuote &)> update);
    // Hands the updates to the card they belong to.
    void attachTo(QWidget *card);

    bool apply(const IndexBookRef &book);

private:
    IndexBookRef _book;
    // Looked at before any update runs, so updates may count on the structure they were built for.
    std::vector<Update> _checks;
    std::vector<Update> _updates;
};

// Shows a newer book in a built card in place; false when the card has to be built anew.
ORVEX_APP_EXPORT bool updateIndexCard(QWidget *card, const IndexBookRef &book);
// The symbols of the quotes in order, one space apart.
ORVEX_APP_EXPORT QString symbolShape(const QList<MarketIndexQuote> &quotes);
// Another subtitle, laid out again only when it differs.
ORVEX_APP_EXPORT void setCardSubtitle(SectionCard &card, const QString &subtitle);
// "1" or "0" per flag: the parts a card shows or leaves out.
ORVEX_APP_EXPORT QString presenceShape(std::initializer_list<bool> flags);

} // namespace orvex
