/*
 * Turns loose JSON, from a company record or a saved chart widget, into what the widgets draw: a
 * Stock, prices, texts and a chart recipe. The functions keep no state, and a missing or mistyped
 * value mostly leads to an empty result or a default text. panelChartComparisons cleans the saved
 * symbols once; the recipe takes the front of that list and panelChartExtraComparisons the rest,
 * so the two cannot overlap.
 */
#include "app/panels/widgets/panel_company_view.h"

#include "app/core/json_read.h"

#include <QUrl>

#include <array>

namespace orvex {

namespace {

using panel_json::_strings;
using panel_json::at;

// Keep in step with the names panelChartRecipe tests: one left out here is reported as unsupported
// although the recipe turns it on.
constexpr std::array<const char *, 9> kIndicators {
    "volume", "sp500", "nasdaq", "sma20", "sma50", "sma200", "ema", "wma", "bollinger"};

QString textAt(const boost::json::object &object, const char *key)
{
    return panel_json::text(object, key);
}

} // namespace

Stock panelStock(boost::json::object record, const QString &symbol)
{
    // A given symbol replaces the record's own; the record is a copy, so the caller's stays as it
    // was.
    if (!symbol.isEmpty())
        record["symbol"] = symbol.toStdString();
    try {
        return Stock::fromJson(record);
    } catch (const std::exception &) {
        const QString named = symbol.isEmpty() ? panel_json::text(record, "symbol") : symbol;
        return Stock({.symbol = named, .name = named});
    }
}

boost::json::object panelMap(const boost::json::value *value)
{
    return value && value->is_object() ? value->get_object() : boost::json::object();
}

QStringList normalizedPanelFields(const QStringList &fields)
{
    QStringList normal;
    for (const QString &field : fields)
        if (const QString each = field.trimmed().toLower();
            !each.isEmpty() && !normal.contains(each))
            normal.append(each);
    // Sorting gives equal field sets one spelling, which the request key in readPanelCompanyBatch
    // relies on.
    normal.sort();
    return normal;
}

QStringList panelChartComparisons(const PanelWidget &widget)
{
    const panel_json::Object &raw = widget.json();
    // "compare_slots" wins by being present, even as null or another non-array; the result is then
    // empty and "compare_symbols" is not read.
    const panel_json::Value *saved = raw.contains("compare_slots")
        ? raw.if_contains("compare_slots")
        : at(raw, "compare_symbols");
    if (!saved || !saved->is_array())
        return {};
    const QString own = widget.symbol().value_or(QString()).trimmed().toUpper();
    QStringList symbols;
    // For a widget of AAPL, saved "msft", " aapl", "MSFT", "nvda" give MSFT, NVDA. Trimming and
    // upper case come first so that the comparisons see equal spellings.
    for (const QString &text : _strings(saved))
        if (const QString symbol = text.trimmed().toUpper();
            !symbol.isEmpty() && symbol != own && !symbols.contains(symbol))
            symbols.append(symbol);
    return symbols;
}

QStringList panelChartExtraComparisons(const PanelWidget &widget)
{
    // Five comparisons give the last two; three or fewer give an empty list.
    return panelChartComparisons(widget).mid(kPanelChartComparisons);
}

StockChartRecipe panelChartRecipe(const PanelWidget &widget)
{
    const QStringList indicators = _strings(at(widget.json(), "indicators"));
    // Names must match exactly, so "SMA20" does not switch on "sma20".
    const auto on
        = [&indicators](const char *name) { return indicators.contains(QLatin1String(name)); };
    const panel_json::Value *range = at(widget.json(), "range");
    // Only a missing or non-string range becomes "1Y"; a saved string passes on without a check
    // against known ranges.
    return {
        .range = range && range->is_string() ? textAt(widget.json(), "range") : QStringLiteral("1Y"),
        .overlays = {
            .showVolume = on("volume"),
            .showSp500 = on("sp500"),
            .showNasdaq = on("nasdaq"),
            .showSma20 = on("sma20"),
            .showSma50 = on("sma50"),
            .showSma200 = on("sma200"),
            .showEma = on("ema"),
            .showWma = on("wma"),
            .showBollinger = on("bollinger"),
            .compareSymbols = panelChartComparisons(widget).mid(0, kPanelChartComparisons),
        },
    };
}

QStringList panelChartUnsupportedIndicators(const PanelWidget &widget)
{
    QStringList unsupported;
    for (const QString &name : _strings(at(widget.json(), "indicators")))
        if (std::ranges::none_of(
                kIndicators, [&name](const char *known) { return name == QLatin1String(known); }))
            unsupported.append(name);
    return unsupported;
}

QString panelChartCurrencyText(const std::optional<QString> &error, bool quoteLoaded)
{
    // An error is told first, even when a quote has loaded.
    if (error)
        return QStringLiteral("Chart currency unavailable: ") + *error;
    if (quoteLoaded)
        return QStringLiteral("Chart currency unavailable. Refresh the quote to retry.");
    return QStringLiteral("Loading chart currency…");
}

QString panelEarningsText(const boost::json::object &earnings)
{
    const auto shown = [&earnings](const char *key) -> std::optional<QString> {
        const boost::json::value *value = at(earnings, key);
        if (!value)
            return std::nullopt;
        // Strings are taken as they are because serialize would put quotes around them; a number
        // such as 5 becomes "5".
        if (value->is_string())
            return textAt(earnings, key);
        return QString::fromStdString(boost::json::serialize(*value));
    };
    // {"status": "pending", "time": "16:00"} gives "Earnings: pending 16:00"; a date would take
    // the place of the status.
    const QString when
        = shown("date").value_or(shown("status").value_or(QStringLiteral("unavailable")));
    return QStringLiteral("Earnings: ") + when + u' ' + shown("time").value_or(QString());
}

QList<double> panelChartPrices(const boost::json::object &chart)
{
    // Points without a number are skipped, so an index here need not match the index in "points".
    QList<double> prices;
    for (const panel_json::Object *point : panel_json::_jsonList(at(chart, "points")))
        if (const std::optional<double> price = json::number(at(*point, "price")))
            prices.append(*price);
    return prices;
}

bool panelArticleOpens(const boost::json::object &article)
{
    const boost::json::value *address = at(article, "url");
    if (!address || !address->is_string())
        return false;
    // StrictMode rejects a malformed address instead of repairing it. QUrl lowers the scheme, so
    // "HTTPS" passes too.
    const QUrl url(textAt(article, "url"), QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

} // namespace orvex
