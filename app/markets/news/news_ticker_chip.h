#pragma once

#include "app/app_export.h"
#include "app/markets/news_quote.h"

#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace orvex {

// A ticker with its price and change percent, as a story card paints it; pressing it opens the
// company.
class ORVEX_APP_EXPORT NewsTickerChip {
public:
    NewsTickerChip(QString symbol, const std::optional<NewsQuote> &quote);

    const QString &symbol() const { return _symbol; }
    // False when the quote shows as before.
    bool setQuote(const std::optional<NewsQuote> &quote);
    QSize size() const { return _size; }
    // Paints the chip with its top left at the origin, `width` wide: scaled down to fit when the
    // row is narrower than the chip wants.
    void paint(QPainter &painter, int width, int height) const;

private:
    QString _symbol;
    std::optional<NewsQuote> _quote;
    QString _price;
    QString _change;
    QSize _size;
};

} // namespace orvex
