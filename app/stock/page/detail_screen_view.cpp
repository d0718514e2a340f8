/*
 * Turns a stock and its raw overview object into the text the stock page shows: the quote strip's
 * cells, a size category and a caption for beta. Numbers are read as optionals, and
 * stockQuoteCells puts a dash where one is missing, so a thin overview still gives the full row in
 * the same order. The range text is taken apart into two numbers and formatted again, with the
 * text as it came for a fallback.
 */
#include "app/stock/page/detail_screen_view.h"

#include "app/models/decimal_text.h"
#include "app/models/key_financials.h"
#include "app/models/number_format.h"

#include <QRegularExpression>

namespace orvex {

namespace {

QString twoDecimals(std::optional<double> value)
{
    return value ? fixedDecimal(*value, 2) : QStringLiteral("—");
}

// Drops all but digits and dots before converting, so "$1,234.50" reads as 1234.5. A minus sign is
// dropped too, so the result is not negative. Text with no digits or with two dots gives none.
std::optional<double> parsePart(QString part)
{
    static const QRegularExpression other(QStringLiteral("[^0-9.]"));
    part.remove(other);
    bool ok = false;
    const double value = part.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

std::pair<std::optional<double>, std::optional<double>> parsePriceRange(
    const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    // Exactly one plain hyphen is needed: "10 - 12" splits in two, while "-5 - 10" splits in three
    // and reads as none.
    const QStringList parts = text->split(QLatin1Char('-'));
    if (parts.size() != 2)
        return {};
    return {parsePart(parts[0].trimmed()), parsePart(parts[1].trimmed())};
}

std::optional<QString> marketCapCategory(const json::Value *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    std::optional<double> cap = json::number(value);
    if (!cap)
        return std::nullopt;
    // The bounds are inclusive and tested from the largest down, each relying on the ones before
    // having failed: 10e9 is large, 9.9e9 mid. Whatever is below 300e6 ends as micro, zero and
    // negative values included.
    if (*cap >= 200e9)
        return QStringLiteral("Mega-cap");
    if (*cap >= 10e9)
        return QStringLiteral("Large-cap");
    if (*cap >= 2e9)
        return QStringLiteral("Mid-cap");
    if (*cap >= 300e6)
        return QStringLiteral("Small-cap");
    return QStringLiteral("Micro-cap");
}

QString betaCaption(std::optional<double> beta)
{
    if (!beta)
        return QStringLiteral("Volatility vs S&P 500");
    // Both bounds belong to the middle band: 0.8 and 1.2 are moderate, 0.79 is low and 1.21 high.
    // A negative beta counts as low.
    if (*beta < 0.8)
        return QStringLiteral("Low market volatility");
    if (*beta <= 1.2)
        return QStringLiteral("Moderate market volatility");
    return QStringLiteral("High market volatility");
}

QList<QuoteCell> stockQuoteCells(const Stock &stock, const json::Object &overview)
{
    std::optional<double> pe;
    std::optional<double> eps;
    try {
        const StockKeyFinancials financials = StockKeyFinancials::fromMap(overview);
        pe = financials.peRatio();
        eps = financials.eps();
    } catch (const json::JsonTypeError &) {
        // A currency of the wrong type leaves both cells empty.
    }
    const std::optional<double> yield = json::number(overview, "forward_dividend_yield");
    const json::Value *rangeValue = json::find(overview, "range");
    const std::optional<QString> rangeText = rangeValue && rangeValue->is_string()
        ? std::optional<QString>(json::toQString(rangeValue->get_string()))
        : std::nullopt;
    QString range = QStringLiteral("—");
    if (rangeText && !rangeText->isEmpty()) {
        const auto [low, high] = parsePriceRange(rangeText);
        range = low && high ? fixedDecimal(*low, 2) + QStringLiteral(" – ") + fixedDecimal(*high, 2)
                            : *rangeText;
    }
    const auto compactOrDash
        = [](const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; };
    // The yield arrives as a fraction, so 0.0123 shows as "1.23%". The stock's own volume wins
    // over the overview's when it is set.
    return {
        {QStringLiteral("market_cap"), QStringLiteral("Mkt cap"),
            compactOrDash(compact(json::find(overview, "market_cap")))},
        {QStringLiteral("pe_ratio"), QStringLiteral("P/E"), twoDecimals(pe)},
        {QStringLiteral("forward_pe_ratio"), QStringLiteral("Fwd P/E"),
            twoDecimals(json::number(overview, "forward_pe_ratio"))},
        {QStringLiteral("eps"), QStringLiteral("EPS (TTM)"), twoDecimals(eps)},
        {QStringLiteral("dividend_yield"), QStringLiteral("Div yield"),
            yield ? fixedDecimal(*yield * 100, 2) + QStringLiteral("%") : QStringLiteral("—")},
        {QStringLiteral("beta"), QStringLiteral("Beta (1Y)"),
            twoDecimals(json::number(overview, "beta"))},
        {QStringLiteral("range"), QStringLiteral("52W range"), range},
        {QStringLiteral("volume"), QStringLiteral("Volume"),
            compactOrDash(stock.volume() ? compact(stock.volume())
                                         : compact(json::find(overview, "volume")))},
        {QStringLiteral("average_volume"), QStringLiteral("Avg volume"),
            compactOrDash(compact(json::find(overview, "average_volume")))},
    };
}

} // namespace orvex
