/*
 * Builds the answers for table, metric grid and screen widgets from repeatable sample figures. A
 * widget's JSON is first turned into companies (the rows) and columns, then each pair becomes one
 * cell whose value comes from a sample quote or from a hash of symbol and metric id. State that
 * changes between requests sits in SamplePanelTables, one per backend: planned failures and the
 * count of full loads per widget. panelTableWidgetData reads and updates that state, then hands
 * the count to panelTableAnswer, which does not touch it.
 */
#include "sample_backend/panels_table_data.h"

#include "sample_backend/panels_metric_catalog.h"
#include "sample_backend/panels_workspace.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/sample_universe.h"
#include "sample_backend/user_routes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Both the upper bound of a requested limit and the length the universe is filled up to.
// rowCompanies takes the first `count` entries without a size check, so the universe must not be
// shorter than this bound.
constexpr int kMaxRows = 500;
constexpr int kDefaultRows = 25;
// Applies to the "columns" of a table; the metrics of a grid are not capped.
constexpr int kMaxColumns = 20;

struct ListedCompany {
    QString symbol;
    QString name;
    QString sector;
};

// The companies of the sample universe, then fictional ones up to 500.
const std::vector<ListedCompany> &screenUniverse()
{
    // Built on the first call and constant afterwards, so the returned reference stays valid for
    // later use.
    static const std::vector<ListedCompany> companies = [] {
        std::vector<ListedCompany> all;
        for (const SampleCompany &company : SampleUniverse::instance().companies())
            all.push_back({company.symbol, company.name, company.sector});
        static const std::array<const char *, 20> stems {"Arden", "Brisk", "Cobalt", "Dunmore",
            "Elster", "Fenwick", "Garnet", "Halden", "Ivory", "Juniper", "Kestrel", "Larch",
            "Merrow", "Norland", "Osprey", "Pellam", "Quarry", "Rowan", "Selby", "Tamsin"};
        static const std::array<const char *, 5> kinds {
            "Holdings", "Systems", "Industries", "Therapeutics", "Logistics"};
        static const std::array<const char *, 5> sectors {
            "Financial Services", "Technology", "Industrials", "Healthcare", "Industrials"};
        // The index is spelled as two letters and a digit that is left out when zero: 0 gives KA,
        // 7 gives KA7 and 123 gives LC3. Nothing is added if the sample universe already holds 500
        // companies.
        for (int i = 0; int(all.size()) < kMaxRows; ++i) {
            const QString symbol = QStringLiteral("%1%2%3")
                                       .arg(QChar(u'K' + i / 100 % 10))
                                       .arg(QChar(u'A' + i / 10 % 10))
                                       .arg(i % 10 == 0 ? QString() : QString::number(i % 10));
            // One index picks both the kind and the sector, so the two arrays must stay in step:
            // index 3 is Therapeutics in Healthcare. Names repeat every 20 entries, because 5
            // divides 20; the symbol tells them apart.
            const auto kind = std::size_t(i % 5);
            all.push_back({symbol,
                QStringLiteral("%1 %2").arg(
                    QLatin1String(stems[std::size_t(i % 20)]), QLatin1String(kinds[kind])),
                QLatin1String(sectors[kind])});
        }
        return all;
    }();
    return companies;
}

// A fraction in [0, 1), the same for the same texts on every run.
double unitHash(const QString &a, const std::string &b)
{
    // The separator keeps pairs apart that would otherwise join to the same text, such as "AB"
    // with "C" and "A" with "BC".
    const QByteArray digest = QCryptographicHash::hash(
        (a + u'|' + QString::fromStdString(b)).toUtf8(), QCryptographicHash::Sha1);
    // The first four digest bytes form a big-endian 32-bit number, and dividing by 2^32 keeps the
    // result below 1. Bytes 40 00 00 00 give 0.25.
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(digest[i]);
    return n / 4294967296.0;
}

// A symbol outside the universe still gets a company, upper-cased and with the sector "Unknown",
// so only an empty symbol yields nothing.
std::optional<ListedCompany> companyOf(const QString &symbol)
{
    for (const ListedCompany &company : screenUniverse())
        if (company.symbol.compare(symbol, Qt::CaseInsensitive) == 0)
            return company;
    if (symbol.isEmpty())
        return std::nullopt;
    return ListedCompany {symbol.toUpper(), instrumentName(symbol), QStringLiteral("Unknown")};
}

// An explicit symbol list wins over limit and screen: it keeps its order and duplicates, is not
// capped, and gives no rows when empty. Without one, the first companies of the universe are
// taken, so a screen's filters decide how many rows come back, not which.
std::vector<ListedCompany> rowCompanies(const object &widget, int screenMatches)
{
    std::vector<ListedCompany> companies;
    const object rows = widget.contains("rows") && widget.at("rows").is_object()
        ? widget.at("rows").as_object()
        : object();
    const value *symbols = widget.at("type") == "metric_grid" ? widget.if_contains("symbols")
                                                              : rows.if_contains("symbols");
    if (symbols && symbols->is_array()) {
        for (const value &symbol : symbols->as_array())
            if (symbol.is_string())
                if (std::optional<ListedCompany> company
                    = companyOf(QString::fromStdString(std::string(symbol.as_string()))))
                    companies.push_back(*company);
        return companies;
    }
    int count = kDefaultRows;
    // The limit is cut to a whole number and then clamped: 12.9 becomes 12, 0 becomes 1 and 900
    // becomes 500. A missing or non-numeric limit leaves 25.
    if (const value *limit = rows.if_contains("limit"); limit && limit->is_number())
        count = std::clamp(int(limit->to_number<double>()), 1, kMaxRows);
    // Done after the clamp, so that a screen without matches can still give no rows. Three matches
    // with a limit of 25 give three rows.
    if (panelTextAt(rows, "kind") == u"screen")
        count = std::min(count, screenMatches);
    const auto &universe = screenUniverse();
    companies.assign(universe.begin(), universe.begin() + count);
    return companies;
}

// A null metric counts as no quote metric, which lets the quotes filter drop unknown columns too.
bool isQuoteMetric(const SampleMetric *metric)
{
    return metric && metric->tool == "get_quote";
}

// Special ids are settled first, then the quote fields. Whatever is left, including a quote metric
// without a quote for the day, gets a number from its catalog range.
value metricValue(const ListedCompany &company, const SampleMetric &metric, QDate day)
{
    if (metric.id == "company_name")
        return value(panelJsonText(company.name));
    if (metric.id == "company_sector")
        return value(panelJsonText(company.sector));
    if (metric.id == "country")
        return unitHash(company.symbol, metric.id) < 0.8 ? "United States" : "Sweden";
    // Falls 3 to 62 days after `day`, since the scaled hash is cut to 0 through 59.
    if (metric.id == "next_earnings_date")
        return value(isoDate(day.addDays(3 + int(unitHash(company.symbol, metric.id) * 60))));
    if (isQuoteMetric(&metric))
        if (const std::optional<SampleQuote> quote
            = SampleUniverse::instance().quote(company.symbol, day)) {
            if (metric.id == "price")
                return std::round(quote->price * 100) / 100;
            if (metric.id == "price_change")
                return std::round(quote->change * 100) / 100;
            // The quote holds a percentage and the cell a fraction: 1.27 becomes 127 and then
            // 0.0127.
            if (metric.id == "price_change_percent")
                return std::round(quote->changePercent * 100) / 10000;
            if (metric.id == "volume")
                return std::int64_t(quote->volume);
        }
    // The day is not part of the hash, so the figure stays the same from day to day. In a range of
    // 10 to 30, a hash of 0.25 gives 15.
    const double x = metric.low + unitHash(company.symbol, metric.id) * (metric.high - metric.low);
    if (metric.format == "integer")
        return std::int64_t(std::llround(x));
    return std::round(x * 10000) / 10000;
}

// Fills an ordinary cell first and lets the special cases overwrite it. Their order matters: the
// gap comes last, so it can replace the status and note of a stale or pending cell.
object cellOf(const ListedCompany &company, const SampleMetric *metric, int rowIndex,
    int fullLoadsBefore, const QDateTime &now)
{
    if (!metric)
        return {{"value", nullptr}, {"status", "unavailable"},
            {"note", "This metric is not computed for panel tables."}};
    const QDate day = now.date();
    object cell {
        {"value", metricValue(company, *metric, day)}, {"status", "ok"}, {"source", metric->tool}};
    // Quote cells carry the full time; other figures are dated to the day before.
    if (isQuoteMetric(metric))
        cell["as_of"] = panelJsonText(now.toString(Qt::ISODate));
    else
        cell["as_of"] = isoDate(day.addDays(-1));
    if (metric->group == "Financials" || metric->group == "History")
        cell["period"] = "FY2025";
    else if (metric->group == "Valuation" || metric->group == "Profitability")
        cell["period"] = "TTM";
    // The currency follows the row position, not the company: rows 3 and 14 are EUR, row 5 is SEK
    // and row 7 is USDT, so one column mixes currencies. Dividends per share get none; columnJson
    // gives them "per share" as their unit.
    if (metric->format == "currency" && metric->id != "dividend_per_share") {
        static const std::array<const char *, 11> currencies {
            "USD", "USD", "USD", "EUR", "USD", "SEK", "USD", "USDT", "USD", "USD", "USD"};
        cell["currency"] = currencies[std::size_t(rowIndex % 11)];
    }
    // Three addresses the client must weigh: plain http, a script and one without a host.
    static const std::array<const char *, 3> oddAddresses {"http://filings.example.org/annual",
        "javascript:alert(document.cookie)", "https:///annual"};
    cell["url"] = rowIndex < 3
        ? value(oddAddresses[std::size_t(rowIndex)])
        : value(panelJsonText(QStringLiteral("https://filings.example.org/%1/%2")
                                  .arg(company.symbol, QString::fromStdString(metric->id))));
    if (metric->id == "dividend_yield") {
        cell["status"] = "stale";
        cell["note"] = "The dividend feed is a day behind.";
    }
    // The status stays "ok" here, so only the null value and the note show that the figure is
    // pending.
    if (metric->tool == "get_institutional_ownership"
        && fullLoadsBefore < SamplePanelTables::kLoadsUntilOwnershipFiled) {
        cell["value"] = nullptr;
        cell["note"] = "13F filing pending";
    }
    // The suffix gives the gap its own hash, apart from the one behind the value. About 6 in 100
    // pairs of company and metric are blank, the same pairs on each load.
    if (!isQuoteMetric(metric) && metric->kind == "number"
        && unitHash(company.symbol, metric->id + "#gap") < 0.06) {
        cell["value"] = nullptr;
        cell["status"] = "unavailable";
        cell["note"] = "Not reported by this company.";
    }
    return cell;
}

// `metric` is borrowed, not owned, and null for an id the catalog does not know. Such a column is
// kept in a full load and its cells read "unavailable".
struct TableColumn {
    std::string id;
    std::string label;
    const SampleMetric *metric = nullptr;
};

std::vector<TableColumn> tableColumns(const object &widget)
{
    std::vector<TableColumn> columns;
    if (widget.at("type") == "metric_grid") {
        if (const value *metrics = widget.if_contains("metrics"); metrics && metrics->is_array())
            for (const value &id : metrics->as_array())
                if (id.is_string()) {
                    const SampleMetric *metric = sampleMetric(std::string(id.as_string()));
                    columns.push_back({std::string(id.as_string()),
                        metric ? metric->label : std::string(id.as_string()), metric});
                }
        return columns;
    }
    if (const value *items = widget.if_contains("columns"); items && items->is_array())
        for (const value &item : items->as_array()) {
            if (!item.is_object() || int(columns.size()) >= kMaxColumns)
                continue;
            const object &column = item.as_object();
            const std::string id = panelJsonText(panelTextAt(column, "id"));
            const std::string metricId = panelJsonText(panelTextAt(column, "metric_id"));
            // The metric id falls back to the column id, and further down an empty label falls
            // back to the metric's own.
            const SampleMetric *metric = sampleMetric(metricId.empty() ? id : metricId);
            const std::string label = panelJsonText(panelTextAt(column, "label"));
            columns.push_back({id, label.empty() && metric ? metric->label : label, metric});
        }
    return columns;
}

// A column without a metric is described as text with a null "metric_id", so its header still has
// the full set of keys.
object columnJson(const TableColumn &column)
{
    const SampleMetric *metric = column.metric;
    std::string unit = metric ? metric->unit : std::string();
    if (metric && metric->id == "dividend_per_share")
        unit = "per share";
    return {{"id", column.id}, {"label", column.label}, {"kind", metric ? metric->kind : "text"},
        {"format", metric ? metric->format : "text"}, {"unit", unit},
        {"metric_id", metric ? value(metric->id) : value(nullptr)}};
}

// Runs the stored filter text through the same funnel that a screen definition uses, so equal
// filters give equal counts in both. Text that does not parse, or is not an object, counts as no
// filters, which gives 500.
int screenMatchesOf(const object &widget, const QDateTime &now)
{
    const object rows = widget.contains("rows") && widget.at("rows").is_object()
        ? widget.at("rows").as_object()
        : object();
    boost::system::error_code error;
    const value filters
        = boost::json::parse(panelJsonText(panelTextAt(rows, "filters_json")), error);
    object definition {{"type", "screen_definition"}};
    definition["filters"] = !error && filters.is_object() ? filters : value(object());
    // as_int64 throws for another kind of number, so the funnel must keep writing "matches" as a
    // signed 64-bit integer.
    return int(panelScreenFunnel(definition, now).at("matches").as_int64());
}

} // namespace

// The state is a direct QObject child of the backend, which owns and deletes it; later calls find
// it again by its type.
SamplePanelTables &SamplePanelTables::of(SampleBackend &backend)
{
    if (auto *tables
        = backend.findChild<SamplePanelTables *>(QString(), Qt::FindDirectChildrenOnly))
        return *tables;
    return *new SamplePanelTables(&backend);
}

// Uses up one planned failure per call: after failFullLoads(2) it returns true twice and then
// false.
bool SamplePanelTables::takeFullLoadFailure()
{
    if (_failingFullLoads <= 0)
        return false;
    --_failingFullLoads;
    return true;
}

object panelTableAnswer(const object &widget, const std::optional<QString> &mode,
    int fullLoadsBefore, const QDateTime &now)
{
    const bool quotes = mode == u"quotes";
    const int matches = screenMatchesOf(widget, now);
    const std::vector<ListedCompany> companies = rowCompanies(widget, matches);
    std::vector<TableColumn> columns = tableColumns(widget);
    // Dropped before any cell is built, so a quotes answer has neither cells nor an ownership note
    // for the other columns.
    if (quotes)
        std::erase_if(
            columns, [](const TableColumn &column) { return !isQuoteMetric(column.metric); });
    array columnItems;
    for (const TableColumn &column : columns)
        columnItems.push_back(columnJson(column));
    array rows;
    for (std::size_t i = 0; i < companies.size(); ++i) {
        object cells;
        // Cells are keyed by column id, so columns with the same id share one cell.
        for (const TableColumn &column : columns)
            cells[column.id] = cellOf(companies[i], column.metric, int(i), fullLoadsBefore, now);
        rows.push_back(object {{"id", panelJsonText(QStringLiteral("row-") + companies[i].symbol)},
            {"symbol", panelJsonText(companies[i].symbol)},
            {"name", panelJsonText(companies[i].name)}, {"cells", std::move(cells)}});
    }
    const object rowsConfig = widget.contains("rows") && widget.at("rows").is_object()
        ? widget.at("rows").as_object()
        : object();
    const bool screen = panelTextAt(rowsConfig, "kind") == u"screen";
    const std::int64_t shown = std::int64_t(companies.size());
    // A screen reports its matches as the total: 500 matches with a limit of 25 give shown 25 and
    // truncated true.
    const std::int64_t total = screen ? matches : shown;
    array notes;
    // This one note for the whole table goes with the pending cells and disappears with them on
    // the third full load.
    if (fullLoadsBefore < SamplePanelTables::kLoadsUntilOwnershipFiled
        && std::any_of(columns.begin(), columns.end(), [](const TableColumn &column) {
               return column.metric && column.metric->tool == "get_institutional_ownership";
           }))
        notes.emplace_back(
            "Ownership figures are still being gathered from this quarter's filings.");
    return {{"widget_id", widget.at("id")}, {"status", "ok"},
        {"as_of", panelJsonText(now.toString(Qt::ISODate))}, {"columns", std::move(columnItems)},
        {"rows", std::move(rows)}, {"total", total}, {"shown", shown}, {"truncated", shown < total},
        {"notes", std::move(notes)}};
}

std::optional<HttpResponse> panelTableWidgetData(
    SampleBackend &backend, const object &widget, const HttpRequest &request, const QDateTime &now)
{
    const QString type = panelTextAt(widget, "type");
    if (type == u"screen_definition")
        return HttpResponse::json(panelScreenFunnel(widget, now));
    if (type != u"table" && type != u"metric_grid")
        return std::nullopt;
    const QString mode = request.query().queryItemValue(QStringLiteral("mode"));
    SamplePanelTables &tables = SamplePanelTables::of(backend);
    const bool quotes = mode == u"quotes";
    // Checked before the load is counted, so a failed load does not bring the ownership figures
    // any nearer. Quotes requests do not use up a planned failure.
    if (!quotes && tables.takeFullLoadFailure())
        return HttpResponse::error(503,
            QStringLiteral("Table data is being recomputed. Try again in a minute."),
            QStringLiteral("table_data_unavailable"));
    const QString widgetId = panelTextAt(widget, "id");
    // The first full load passes 0 and the second 1, both pending; the third passes 2 and shows
    // the figures. Quotes pass the limit itself and leave the count alone.
    const int loadsBefore
        = quotes ? SamplePanelTables::kLoadsUntilOwnershipFiled : tables.countFullLoad(widgetId);
    return HttpResponse::json(panelTableAnswer(
        widget, quotes ? std::optional<QString>(mode) : std::nullopt, loadsBefore, now));
}

// The handler ignores both the request and the user, so the catalog is not tailored to either.
void installPanelMetricRoutes(SampleBackend &backend)
{
    userRoute(backend, SampleBackend::Method::Get, QStringLiteral("/api/v1/panels/metrics"),
        [](const HttpRequest &, const QString &) {
            return HttpResponse::json(metricCatalogAnswer());
        });
}

} // namespace orvex::sample

#include "moc_panels_table_data.cpp"
