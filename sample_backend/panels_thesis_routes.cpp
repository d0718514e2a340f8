/*
 * Serves evidence for two widget types, the metric list for alerts, and notes kept per user and
 * symbol. Kill criteria are judged by looking up each stored metric in one fixed table and
 * comparing its sample reading with the stored threshold, while the risk matrix is fixed apart
 * from its symbol and dates. The alert metrics come from the same table, so an id offered there is
 * one that the evaluation knows. The notes take no part in the evidence; they sit in one store
 * shared by the handlers that installThesisRoutes registers.
 */
#include "sample_backend/panels_thesis_routes.h"

#include "sample_backend/panels_workspace.h"
#include "sample_backend/per_user.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/user_routes.h"

#include <QHash>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Counted in UTF-8 bytes, not characters: 10000 letters of two bytes each just fit. The number is
// also written out in the 413 message, so change both together.
constexpr qsizetype kNoteLimit = 20000;

// The rows below are filled by position, so a new field needs its value at the same place in each
// of them. `maxWindow` has a meaning only where `window` is true and is 0 otherwise.
struct ThesisMetric {
    const char *id;
    const char *label;
    const char *source;
    const char *kind;
    const char *unit;
    bool window;
    int maxWindow;
    const char *description;
    // The sample reading; none for a metric whose data is missing.
    std::optional<double> reading;
};

const QList<ThesisMetric> &thesisMetrics()
{
    static const QList<ThesisMetric> metrics {
        {"revenue_growth", "Revenue growth (YoY)", "financial_ratios", "number", "%", false, 0,
            "Revenue growth over the last four quarters against the four before.", 14.2},
        {"gross_margin", "Gross margin", "income_statements", "number", "%", false, 0,
            "Gross profit as a share of revenue, trailing twelve months.", 41.5},
        {"net_debt_to_ebitda", "Net debt / EBITDA", "balance_sheets", "number", "multiple", false,
            0, "Net debt over trailing EBITDA.", 1.8},
        {"free_cash_flow", "Free cash flow", "cash_flow_statements", "number", "USD m", false, 0,
            "Operating cash flow less capital spending, trailing twelve months.", std::nullopt},
        {"drawdown", "Drawdown from high", "prices", "number", "%", true, 500,
            "Decline from the highest close within the window.", -12.0},
        {"relative_strength", "Relative strength", "prices", "number", "", true, 60,
            "Momentum of the close against its own average within the window.", 55.0},
        {"earnings_date", "Next earnings date", "calendar", "date", "", false, 0,
            "The next scheduled report.", std::nullopt},
    };
    return metrics;
}

// The pointer leads into the constant static list and so stays valid; null means that the id is
// unknown.
const ThesisMetric *metricById(const QString &id)
{
    for (const ThesisMetric &metric : thesisMetrics())
        if (id == QLatin1String(metric.id))
            return &metric;
    return nullptr;
}

// The strict operators do not trip at the threshold itself: a reading of 55 against 55 is false
// for "lt" and "gt" but true for "lte". Any other operator text, not just "gte", is compared as
// "at least".
bool trips(const QString &op, double reading, double threshold)
{
    if (op == u"lt")
        return reading < threshold;
    if (op == u"lte")
        return reading <= threshold;
    if (op == u"gt")
        return reading > threshold;
    return reading >= threshold;
}

// Works on a copy, so stored fields are kept and the computed ones are laid over them. An unknown
// metric returns early, before an alert rule is made.
object evaluated(const object &stored, QDate day)
{
    object criterion = stored;
    const QString metricId = panelTextAt(stored, "metric");
    const ThesisMetric *metric = metricById(metricId);
    if (!criterion.contains("label") && stored.contains("text"))
        criterion["label"] = stored.at("text");
    if (!metric) {
        // Criteria stored before metrics existed wait for a reading.
        criterion.erase("status");
        criterion["reason"] = "No metric is set for this criterion yet.";
        return criterion;
    }
    criterion["metric_label"] = metric->label;
    criterion["unit"] = metric->unit;
    criterion["kind"] = metric->source;
    criterion["observed_at"] = isoDate(day);
    criterion["period"] = metric->window ? "Daily closes" : "TTM";
    // Points into `stored` and not into the copy, because adding keys to the copy could move its
    // values.
    const value *threshold = stored.if_contains("threshold");
    if (!metric->reading || !threshold || !threshold->is_number()) {
        criterion["value"] = nullptr;
        // The copy may still hold a status from the stored criterion; without this a waiting
        // criterion would show it.
        criterion.erase("status");
        criterion["reason"] = "The latest reading is missing, so this criterion waits.";
    } else {
        criterion["value"] = *metric->reading;
        // A drawdown of -12 with "lte" and a threshold of -10 is tripped; a gross margin of 41.5
        // with "lt" and 40 is holding.
        const bool tripped = trips(
            panelTextAt(stored, "operator"), *metric->reading, threshold->to_number<double>());
        criterion["status"] = tripped ? "tripped" : "holding";
        criterion["reason"] = tripped ? "The current reading crosses the threshold."
                                      : "The current reading is on the safe side.";
    }
    // Built for waiting criteria too, with null for a missing threshold or symbol.
    object rule {{"metric", metric->id}, {"operator", criterion["operator"]},
        {"threshold", threshold ? *threshold : value(nullptr)},
        {"symbol", stored.contains("symbol") ? stored.at("symbol") : value(nullptr)}};
    if (metric->window)
        rule["window"] = stored.contains("window") ? stored.at("window") : value(252);
    criterion["alert_rule"] = std::move(rule);
    return criterion;
}

// Entries that are not objects are skipped, and a widget without criteria still gets status "ok"
// with an empty list.
object killCriteriaEvidence(const object &widget, QDate day)
{
    array criteria;
    const value *stored = widget.if_contains("criteria");
    if (stored && stored->is_array())
        for (const value &item : stored->get_array())
            if (item.is_object())
                criteria.push_back(evaluated(item.get_object(), day));
    return {{"kind", "kill_criteria"}, {"as_of", isoDate(day)}, {"status", "ok"},
        {"note", "Readings refresh after each close."}, {"criteria", std::move(criteria)}};
}

object riskMatrixEvidence(const object &widget, QDate day)
{
    const std::string symbol = panelJsonText(panelTextAt(widget, "symbol"));
    // Severity and probability index the label arrays directly, so they must stay within 1 to 3;
    // the empty first entry saves subtracting 1. Customer concentration, with 3 and 2, becomes
    // "Severe" and "Medium".
    const auto risk = [&day](const char *name, int severity, int probability, const char *why,
                          object warning) {
        static const char *severities[] = {"", "Minor", "Moderate", "Severe"};
        static const char *odds[] = {"", "Low", "Medium", "High"};
        // The warning is taken by value, so the date can be added here once for all risks.
        warning["observed_at"] = isoDate(day);
        return object {{"name", name}, {"severity", severity}, {"probability", probability},
            {"severity_label", severities[severity]}, {"probability_label", odds[probability]},
            {"why", why}, {"early_warning", std::move(warning)}};
    };
    // Not every entry is complete: one has an empty band note, another an empty reason and no
    // period, so a client has to cope with both.
    array risks {
        risk("Customer concentration", 3, 2, "The two largest customers bring 38% of revenue.",
            {{"label", "Top-two share"}, {"value", 38}, {"unit", "%"},
                {"band_note", "Above 35% is flagged"}, {"period", "FY2025"}}),
        risk("Pricing pressure", 2, 3, "Competitors cut list prices twice this year.",
            {{"label", "Gross margin change"}, {"value", -1.4}, {"unit", "pp"}, {"band_note", ""},
                {"period", "TTM"}}),
        risk("Refinancing", 2, 1, "",
            {{"label", "Net debt / EBITDA"}, {"value", 1.8}, {"unit", "multiple"},
                {"band_note", "Comfortable below 3×"}}),
    };
    array unplaced {object {
        {"name", "Regulatory change"}, {"reason", "No reading for pending rules is available."}}};
    return {{"kind", "risk_matrix"}, {"as_of", isoDate(day)}, {"status", "ok"}, {"symbol", symbol},
        {"note", "Placed from the latest filings and prices."}, {"risks", std::move(risks)},
        {"unplaced", std::move(unplaced)},
        {"tldr_risk",
            {{"as_of", isoDate(day.addDays(-3))},
                {"text", "Customer concentration is the risk most likely to matter."}}}};
}

// Answers a delete only; reading a note that does not exist gives a null note instead.
HttpResponse missingNote()
{
    return HttpResponse::error(404, QStringLiteral("Note not found"), QStringLiteral("not_found"));
}

} // namespace

// An empty result tells the caller that the widget is of another type; it is not an error.
std::optional<object> thesisWidgetEvidence(const object &widget, QDate day)
{
    const QString type = panelTextAt(widget, "type");
    if (type == u"kill_criteria")
        return killCriteriaEvidence(widget, day);
    if (type == u"risk_matrix")
        return riskMatrixEvidence(widget, day);
    return std::nullopt;
}

array thesisAlertMetrics()
{
    array metrics;
    for (const ThesisMetric &metric : thesisMetrics()) {
        object row {{"id", metric.id}, {"label", metric.label}, {"source", metric.source},
            {"kind", metric.kind}, {"unit", metric.unit}, {"window", metric.window},
            {"description", metric.description}};
        // The key is left out, not sent as 0, for metrics without a window.
        if (metric.window)
            row["max_window"] = metric.maxWindow;
        metrics.push_back(std::move(row));
    }
    return metrics;
}

void installThesisRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // Each handler copies this shared pointer, so the store outlives the function and lasts until
    // the last handler is gone.
    auto notes = std::make_shared<PerUser<QHash<QString, QString>>>();
    const QString notePath = QStringLiteral("/api/v1/notes/{symbol}");
    // Reading, writing and deleting all use this key, so " abc " and "ABC" name the same note.
    const auto key = [](const HttpRequest &request) {
        return request.params.value(QStringLiteral("symbol")).trimmed().toUpper();
    };
    userRoute(backend, Method::Get, notePath,
        [notes, key](const HttpRequest &request, const QString &user) {
            // constFind does not insert an entry for an unknown symbol, as [] on the inner hash
            // would.
            const auto found = (*notes)[user].constFind(key(request));
            if (found == (*notes)[user].cend())
                return HttpResponse::json(object {{"note", nullptr}});
            return HttpResponse::json(object {{"note",
                {{"symbol", panelJsonText(key(request))}, {"content", panelJsonText(*found)}}}});
        });
    userRoute(backend, Method::Put, notePath,
        [notes, key](const HttpRequest &request, const QString &user) {
            const std::optional<object> body = objectBody(request);
            const value *content = body ? body->if_contains("content") : nullptr;
            // A missing body, missing content and content of another type all end here, which is
            // what makes the unchecked get_string below valid.
            if (!content || !content->is_string())
                return invalidRequest(QStringLiteral("A note needs its content as text."));
            if (content->get_string().size() > size_t(kNoteLimit))
                return HttpResponse::error(413,
                    QStringLiteral("Note must be at most 20000 bytes (UTF-8)."),
                    QStringLiteral("note_too_large"));
            (*notes)[user].insert(key(request), textOf(*content));
            return HttpResponse::json(object {{"ok", true}});
        });
    userRoute(backend, Method::Delete, notePath,
        [notes, key](const HttpRequest &request, const QString &user) {
            // remove reports whether it deleted anything, so deleting the same note twice gives
            // 404 the second time.
            if (!(*notes)[user].remove(key(request)))
                return missingNote();
            return HttpResponse::json(object {{"ok", true}});
        });
}

} // namespace orvex::sample
