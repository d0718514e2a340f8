/*
 * Builds the JSON a sample server answers for a panel: data on the companies a tab's widgets name,
 * and the evidence behind a single widget. For a tab, symbols are gathered first, those without a
 * quote on the day are skipped, and only the parts asked for are built. For a widget, the type and
 * section decide between no evidence, thesis evidence, a company overview and a general form.
 * Prices and company facts come from the shared SampleUniverse, and no state is kept between
 * calls.
 */
#include "sample_backend/panels_widget_data.h"

#include "sample_backend/panels_thesis_routes.h"
#include "sample_backend/panels_workspace.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/sample_universe.h"

#include <cmath>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// Scales up, rounds to a whole number and scales back: 3.14159 with two places becomes 314.159,
// 314 and then 3.14. Halves go away from zero.
double rounded(double value, int places = 2)
{
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

QStringList tabSymbols(const object &tab)
{
    QStringList symbols;
    // Empty and repeated symbols are dropped here, so each company is built once and earningsPart
    // may read a symbol's first letter.
    const auto add = [&symbols](const QString &symbol) {
        if (!symbol.isEmpty() && !symbols.contains(symbol))
            symbols.append(symbol);
    };
    for (const boost::json::value &each : tab.at("document").as_object().at("widgets").as_array()) {
        const object &widget = each.as_object();
        // The widget's own symbol goes in before its lists: a chart of ALPN with the slots BLUF
        // and ALPN adds ALPN, then BLUF.
        add(panelTextAt(widget, "symbol"));
        for (const char *key : {"symbols", "compare_slots"})
            if (const boost::json::value *list = widget.if_contains(key); list && list->is_array())
                for (const boost::json::value &symbol : list->as_array())
                    if (symbol.is_string())
                        add(QString::fromStdString(std::string(symbol.as_string())));
    }
    return symbols;
}

object quotePart(const QString &symbol, QDate day)
{
    // The optional is dereferenced without a test, so the symbol must have a quote on this day;
    // panelTabData skips the others beforehand.
    const SampleQuote quote = *SampleUniverse::instance().quote(symbol, day);
    object part {{"symbol", panelJsonText(symbol)}, {"name", panelJsonText(instrumentName(symbol))},
        {"price", rounded(quote.price)}, {"change", rounded(quote.change)},
        {"change_percent", rounded(quote.changePercent)},
        {"previous_close", rounded(quote.previousClose)}, {"volume", quote.volume}};
    // One company whose listing names no currency, so that its chart cannot be drawn.
    if (symbol != u"CDRW")
        part["currency"] = "USD";
    part["as_of"] = isoDate(day);
    part["status"] = "delayed_15m";
    return part;
}

object chartPart(const QString &symbol, QDate day)
{
    // Two bars are needed, the last for the intraday prices and the one before it for the previous
    // close. Seven days back leaves room for a weekend between them.
    const std::vector<DailyBar> bars
        = SampleUniverse::instance().dailyBars(symbol, day.addDays(-7), day);
    if (bars.size() < 2)
        return {{"points", array {}}, {"status", "unavailable"}};
    array points;
    int minute = 0;
    for (double price : SampleUniverse::instance().intradayPrices(symbol, bars.back(), 78)) {
        // The 30 is added before dividing so that the hour carries: minute 0 gives 14:30, minute
        // 30 gives 60 / 60 = 1 and so 15:00, and a 78th point at minute 385 gives 415 / 60 = 6 and
        // so 20:55.
        points.push_back({{"time",
                              QStringLiteral("%1T%2:%3:00Z")
                                  .arg(QString::fromStdString(isoDate(day)))
                                  .arg(14 + (30 + minute) / 60, 2, 10, QLatin1Char('0'))
                                  .arg((30 + minute) % 60, 2, 10, QLatin1Char('0'))
                                  .toStdString()},
            {"price", rounded(price)}});
        minute += 5;
    }
    return {{"points", std::move(points)},
        {"previous_close", rounded(bars.at(bars.size() - 2).close)}, {"status", "ok"}};
}

object earningsPart(const QString &symbol, QDate day)
{
    if (symbol == u"BLUF")
        return {{"status", "pending"}};
    // The first letter's code sets the date, 20 to 39 days ahead and stable per symbol: A is 65,
    // 65 % 20 = 5, hence 25 days.
    return {{"date", isoDate(day.addDays(20 + int(symbol.at(0).unicode()) % 20))},
        {"time", "after close"}, {"status", "scheduled"}};
}

object newsPart(const QString &symbol)
{
    const QString name = instrumentName(symbol);
    array articles;
    const char *const headlines[] {"%1 raises its outlook for the year",
        "What analysts expect from %1 this quarter", "%1 opens a new distribution centre",
        "%1 names a new finance chief", "Inside %1's pricing strategy"};
    int index = 0;
    for (const char *headline : headlines) {
        // The third article sits at a plain http address, which the client will not open.
        const QString scheme = index == 2 ? QStringLiteral("http") : QStringLiteral("https");
        // The scheme was chosen while index still counted from 0; the increment here makes the
        // paths end in 1 to 5, so the http article is the one ending in 3.
        articles.push_back({{"title", panelJsonText(QString::fromLatin1(headline).arg(name))},
            {"url",
                panelJsonText(QStringLiteral("%1://news.example.com/%2/%3")
                                  .arg(scheme, symbol.toLower())
                                  .arg(++index))}});
    }
    return {{"articles", std::move(articles)}, {"status", "ok"}};
}

const QString kLongText = QStringLiteral(
    "**Thesis.** Demand for the core product keeps compounding while the cost base grows more "
    "slowly, so margins widen each year.\n\n- Pricing held through two downturns\n- Net cash "
    "funds buybacks\n- The new segment breaks even next year");

// Rows run backwards from the day, a week apart, cycling through three event types. The price
// change is a sine of the row number, within 0.04 either way: row 1 gives 0.8415 * 0.04 = 0.0337.
// With 51 rows the last lies 350 days back, still within a year.
array records(int count, QDate day)
{
    array rows;
    for (int index = 0; index < count; ++index)
        rows.push_back({{"date", isoDate(day.addDays(-7 * index))},
            {"event_type",
                index % 3 == 0       ? "earnings"
                    : index % 3 == 1 ? "dividend"
                                     : "product"},
            {"title", panelJsonText(QStringLiteral("Event %1").arg(index + 1))},
            {"price_change", rounded(std::sin(index) * 0.04, 4)}});
    return rows;
}

// Returns only the fields particular to a type; panelWidgetEvidence adds the common ones. The
// section is not passed in, so stock sections other than the overview share the general form at
// the end.
object kindEvidence(const QString &type, const QString &symbol, QDate day)
{
    const SampleCompany *company = SampleUniverse::instance().company(symbol);
    // A symbol without a company gets a revenue of 1e9 and, below, a margin of 0.1, which makes a
    // net income of 1e8.
    const double revenue = company ? company->revenue : 1e9;
    if (type == u"earnings_quality")
        return {{"summary", "Cash earnings track reported earnings closely."},
            {"ratios",
                {{"accruals_ratio", 0.031}, {"ocf_net_income", 1.24}, {"fcf_net_income", 0.97},
                    {"sbc_revenue", 0.018}, {"trend", {{"direction", "improving"}, {"years", 3}}}}},
            {"revenue", revenue}, {"net_income", revenue * (company ? company->netMargin : 0.1)}};
    if (type == u"catalyst_timeline")
        return {{"summary", "Fifty-one dated events over the past year."},
            {"events", records(51, day)}};
    if (type == u"event_study")
        return {{"share_positive", 0.58}, {"median", 0.012}, {"mean", 0.009},
            {"events", array {object {}, object {}, object {}}}};
    if (type == u"stock_tldr")
        return {{"thesis", panelJsonText(kLongText)},
            {"risks", array {"Customer concentration", "Input costs"}},
            {"catalysts", "Investor day in March"}};
    if (type == u"share_buybacks")
        return {{"buyback_dollars", revenue * 0.04}, {"sbc_dollars", revenue * 0.01},
            {"share_change_percent", -0.021}, {"net_shares_retired", 4'250'000}};
    return {
        {"summary",
            panelJsonText(QStringLiteral("%1 for %2, computed from the latest filings.")
                              .arg(type, symbol.isEmpty() ? QStringLiteral("the panel") : symbol))},
        {"revenue", revenue}, {"operating_margin", 0.184}, {"pe_ratio", 21.4}, {"count", 12}};
}

object overviewEvidence(const QString &symbol, QDate day)
{
    const SampleCompany *company = SampleUniverse::instance().company(symbol);
    object data = quotePart(symbol, day);
    // These two are dropped because the evidence carries its own at the outer level, where the
    // status is ok rather than delayed_15m.
    data.erase("as_of");
    data.erase("status");
    if (company) {
        data["sector"] = panelJsonText(company->sector);
        data["exchange"] = panelJsonText(company->exchange);
    }
    return {{"kind", "company_overview"}, {"as_of", isoDate(day)}, {"status", "ok"},
        {"data", std::move(data)},
        {"key_financials",
            {{"revenue", company ? company->revenue : 0.0}, {"operating_margin", 0.21},
                {"total_debt", 2.4e9}}},
        {"description", panelJsonText(company ? company->description : QString())}};
}

} // namespace

object panelTabData(const object &tab, const QStringList &fields, QDate day)
{
    object companies;
    for (const QString &symbol : tabSymbols(tab)) {
        // Keeps quotePart from dereferencing an empty optional; the symbol is left out of the
        // answer and the rest of the tab is still served.
        if (!SampleUniverse::instance().quote(symbol, day))
            continue;
        object company;
        if (fields.contains(u"quote"))
            company["quote"] = quotePart(symbol, day);
        if (fields.contains(u"chart"))
            company["chart"] = chartPart(symbol, day);
        if (fields.contains(u"earnings"))
            company["earnings"] = earningsPart(symbol, day);
        if (fields.contains(u"news"))
            company["news"] = newsPart(symbol);
        companies[panelJsonText(symbol)] = std::move(company);
    }
    return {{"companies", std::move(companies)}, {"as_of", isoDate(day)}};
}

std::optional<object> panelWidgetEvidence(const object &widget, QDate day)
{
    const QString type = panelTextAt(widget, "type");
    if (type == u"special_situation")
        return std::nullopt;
    // Thesis evidence replaces the general form entirely, so none of the common fields set below
    // are added to it.
    if (std::optional<object> thesis = thesisWidgetEvidence(widget, day))
        return thesis;
    const QString symbol = panelTextAt(widget, "symbol");
    const QString section = panelTextAt(widget, "section");
    object evidence;
    if (type == u"stock_section" && section == u"overview") {
        evidence = overviewEvidence(symbol, day);
    } else {
        evidence["kind"] = panelJsonText(
            type == u"stock_section" ? QStringLiteral("stock_section:") + section : type);
        evidence["as_of"] = isoDate(day);
        evidence["status"] = type == u"stock_tldr" ? "needs_review" : "ok";
        evidence["symbol"] = panelJsonText(symbol);
        // The type's fields are copied over the common ones, so a key used by both would take the
        // type's value; notes is set afterwards and would win over either.
        for (auto &entry : kindEvidence(type, symbol, day))
            evidence[entry.key()] = entry.value();
        evidence["notes"] = array {"Figures in the reporting currency", "Sample data"};
    }
    return evidence;
}

} // namespace orvex::sample
