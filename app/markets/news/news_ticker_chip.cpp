/*
 * Turns a symbol and an optional quote into the texts, size and painting of one chip. setQuote
 * formats the texts and adds up the width the chip wants; paint draws the same texts with the same
 * paddings and shrinks them if it gets less room. The two must agree on styles, gaps and order, or
 * the content no longer fits its box. Text widths come from caches shared by all chips.
 */
#include "app/markets/news/news_ticker_chip.h"

#include "app/markets/news/news_view.h"
#include "app/models/number_format.h"
#include "app/ui/box_painting.h"
#include "app/ui/palette.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace orvex {

namespace {

constexpr TextStyle kSymbolStyle {12, 700};
constexpr TextStyle kPriceStyle {12, 400};
constexpr TextStyle kChangeStyle {12, 600};

// A feed names the same tickers and prices again and again: each text of a style is measured
// once, within bounds.
class MeasuredStyle {
public:
    explicit MeasuredStyle(const TextStyle &style) : _metrics(textFont(style)) { }

    int advance(const QString &text)
    {
        if (const auto found = _widths.constFind(text); found != _widths.cend())
            return *found;
        // At 4096 texts the whole cache is dropped and refilled as needed; widths are returned by
        // value, so none held by a caller goes stale.
        if (_widths.size() >= 4096)
            _widths.clear();
        return *_widths.insert(text, _metrics.horizontalAdvance(text));
    }
    int height() const { return _metrics.height(); }

private:
    QFontMetrics _metrics;
    QHash<QString, int> _widths;
};

// Built on first use, not at program start, because font metrics need the running GUI application.
// A style that is neither symbol nor price gets the change metrics.
MeasuredStyle &measured(const TextStyle &style)
{
    static MeasuredStyle symbol(kSymbolStyle);
    static MeasuredStyle price(kPriceStyle);
    static MeasuredStyle change(kChangeStyle);
    return style == kSymbolStyle ? symbol : style == kPriceStyle ? price : change;
}

} // namespace

NewsTickerChip::NewsTickerChip(QString symbol, const std::optional<NewsQuote> &quote)
    : _symbol(std::move(symbol))
{
    setQuote(quote);
}

bool NewsTickerChip::setQuote(const std::optional<NewsQuote> &quote)
{
    // A default QSize is invalid, so the constructor's first call gets past this even when both
    // quotes are empty.
    if (quote == _quote && _size.isValid())
        return false;
    _quote = quote;
    _price = quote && quote->price ? formatPrice(quote->price) : QString();
    _change = quote && quote->changePercent ? percent(quote->changePercent) : QString();
    // 18 is the 9 on each side, and each further text adds a gap of 8. Texts 30, 40 and 35 wide
    // give 18 + 30 + 8 + 40 + 8 + 35 = 139.
    int width = 18 + measured(kSymbolStyle).advance(_symbol);
    if (!_price.isEmpty())
        width += 8 + measured(kPriceStyle).advance(_price);
    if (!_change.isEmpty())
        width += 8 + measured(kChangeStyle).advance(_change);
    _size = QSize(width, measured(kSymbolStyle).height() + 10);
    return true;
}

void NewsTickerChip::paint(QPainter &painter, int width, int height) const
{
    const NewsChipTone tone = newsChipTone(_quote);
    const QColor fill = tone == NewsChipTone::plain ? canvas()
        : tone == NewsChipTone::up                  ? positiveSurface()
                                                    : negativeSurface();
    // Drawn before scaling, so the box fills the given width and height and keeps its corner
    // radius.
    paintBox(painter, QRectF(0, 0, width, height), fill, line(), 6);
    // Never enlarges: a chip wanting 139 gets 1.0 at 200 and about 0.72 at 100. The scale, font
    // and pen stay set on the painter, so a caller that goes on painting must restore it.
    const qreal scale = std::min(1.0, qreal(width) / _size.width());
    painter.scale(scale, scale);
    qreal x = 9;
    // Undoes the scale for the height, so the texts are centred in the real box: 26 high at scale
    // 0.5 is 52 in scaled units.
    const qreal scaledHeight = height / scale;
    auto draw = [&](const QString &text, const TextStyle &style, const QColor &color) {
        painter.setFont(textFont(style));
        painter.setPen(color);
        const qreal advance = QFontMetricsF(painter.font()).horizontalAdvance(text);
        painter.drawText(QRectF(x, 0, advance + 1, scaledHeight), Qt::AlignVCenter, text);
        x += advance + 8;
    };
    draw(_symbol, kSymbolStyle, ink());
    if (!_price.isEmpty())
        draw(_price, kPriceStyle, ink());
    // A non-empty change text implies a quote with a change percent, so it can be dereferenced.
    // Zero counts as up, as in newsChipTone.
    if (!_change.isEmpty())
        draw(_change, kChangeStyle,
            *_quote->changePercent >= 0 ? pick(QColor(0x157A4D), QColor(0x4CC38A))
                                        : pick(QColor(0xC22E2E), QColor(0xF27470)));
}

} // namespace orvex
