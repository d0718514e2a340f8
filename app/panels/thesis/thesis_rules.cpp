/*
 * Works out which company a panel is about, builds the operations that change kill criteria or
 * create alerts, and turns readings, operators and dialog input into text or JSON. The functions
 * keep no state between calls apart from constant tables, so they can be used without a widget.
 * The symbol search walks the widget tree of a panel and serves both the lookup by company and the
 * private note. Dialog input passes through killCriterionResult first, and the resulting criterion
 * then goes into the list that killCriteriaOperation packs.
 */
#include "app/panels/thesis/thesis_rules.h"

#include "app/models/decimal_text.h"
#include "app/panels/panel_json.h"
#include "app/panels/templates/panel_recipes.h"

#include <cmath>

namespace orvex {

namespace {

// A string symbol on the widget settles the matter even when blank: "  " gives none without trying
// the defaults. Only a missing or non-string symbol falls back, and a default that is no string is
// serialized, so 700 becomes "700".
std::optional<QString> killCriteriaSymbol(
    const PanelWidget &widget, const boost::json::object &defaults)
{
    const boost::json::value *own = panel_json::at(widget.json(), "symbol");
    QString symbol;
    if (own && own->is_string())
        symbol = panel_json::toQString(own->get_string());
    else if (const boost::json::value *fallback = panel_json::at(defaults, "symbol"))
        symbol = fallback->is_string() ? panel_json::toQString(fallback->get_string())
                                       : QString::fromStdString(boost::json::serialize(*fallback));
    symbol = symbol.trimmed();
    if (symbol.isEmpty())
        return std::nullopt;
    return symbol.toUpper();
}

// Declared ahead because this function and thesisSymbolOf call each other to walk nested widgets.
std::optional<QString> firstThesisSymbol(
    const QList<PanelWidget> &widgets, const boost::json::object &defaults);

// The search is depth first: the widget itself, then its children in order, before its next
// sibling. A kill-criteria widget without a usable symbol does not stop it.
std::optional<QString> thesisSymbolOf(
    const PanelWidget &widget, const boost::json::object &defaults)
{
    if (widget.isKillCriteria())
        if (std::optional<QString> symbol = killCriteriaSymbol(widget, defaults))
            return symbol;
    const std::vector<PanelWidget> children = widget.children();
    return firstThesisSymbol(QList<PanelWidget>(children.begin(), children.end()), defaults);
}

std::optional<QString> firstThesisSymbol(
    const QList<PanelWidget> &widgets, const boost::json::object &defaults)
{
    for (const PanelWidget &widget : widgets)
        if (std::optional<QString> symbol = thesisSymbolOf(widget, defaults))
            return symbol;
    return std::nullopt;
}

struct ThesisOperator {
    const char *id;
    const char *label;
    const char *word;
};

constexpr ThesisOperator kOperators[] {
    {"lt", "Below", "below"},
    {"lte", "At or below", "at or below"},
    {"gt", "Above", "above"},
    {"gte", "At or above", "at or above"},
};

} // namespace

std::optional<QString> thesisSymbol(const PanelTab &tab)
{
    const PanelDocument &document = tab.document();
    return firstThesisSymbol(document.widgets(), document.defaults());
}

std::optional<QString> thesisTabForSymbol(const QList<PanelTabRef> &tabs, const QString &symbol)
{
    const QString wanted = symbol.trimmed().toUpper();
    // A panel without a symbol compares unequal to any text, and thesisSymbol never gives an empty
    // string, so a blank symbol finds nothing.
    for (const PanelTabRef &tab : tabs)
        if (!tab->document().archived() && thesisSymbol(*tab) == wanted)
            return tab->id();
    return std::nullopt;
}

std::vector<boost::json::object> thesisRows(const boost::json::value *value)
{
    std::vector<boost::json::object> rows;
    for (const boost::json::object *row : panel_json::_jsonList(value))
        rows.push_back(*row);
    return rows;
}

// Callers pass the complete list, because a criterion is removed by leaving it out.
boost::json::object killCriteriaOperation(
    const QString &widgetId, const std::vector<boost::json::object> &criteria)
{
    boost::json::array list;
    for (const boost::json::object &criterion : criteria) {
        boost::json::object kept;
        for (const char *key : {"id", "label", "metric", "window", "operator", "threshold"})
            if (const boost::json::value *value = panel_json::at(criterion, key))
                kept[key] = *value;
        list.push_back(std::move(kept));
    }
    return {{"op", "update_kill_criteria"}, {"widget_id", widgetId.toStdString()},
        {"criteria", std::move(list)}};
}

boost::json::object thesisAlertOperation(const boost::json::object &rule)
{
    return {{"op", "create_alert"}, {"kind", "data"}, {"rule_json", compactJson(rule)}};
}

// Numbers are not scaled, unlike those of GenericFormat::percent: 0.12 with "%" stays 0.12. A
// string is taken as it is and still gets the unit, while a missing value gets none.
QString thesisValue(const boost::json::value *value, const QString &unit)
{
    if (!value || value->is_null())
        return QStringLiteral("—");
    QString text;
    if (value->is_string())
        text = panel_json::toQString(value->get_string());
    else if (value->is_number())
        text = shortestNumber(value->to_number<double>());
    else
        text = QString::fromStdString(boost::json::serialize(*value));
    if (unit == u"%")
        return text + u'%';
    if (unit == u"multiple")
        return text + u'×';
    if (unit.isEmpty())
        return text;
    return text + u' ' + unit;
}

const QStringList &thesisOperators()
{
    // These ids must match those in kOperators. One added only here would be shown as its raw id,
    // because the label and word lookups return unknown ids unchanged.
    static const QStringList ids {"lt", "lte", "gt", "gte"};
    return ids;
}

QString thesisOperatorLabel(const QString &op)
{
    for (const ThesisOperator &known : kOperators)
        if (op == QLatin1String(known.id))
            return QString::fromUtf8(known.label);
    return op;
}

QString thesisOperatorWord(const QString &op)
{
    for (const ThesisOperator &known : kOperators)
        if (op == QLatin1String(known.id))
            return QString::fromUtf8(known.word);
    return op;
}

QList<AlertMetric> thesisMetrics(const boost::json::object &catalog)
{
    static const QStringList sources {"income_statements", "balance_sheets", "cash_flow_statements",
        "financial_ratios", "computed_statements", "prices", "screener_metrics"};
    QList<AlertMetric> metrics;
    for (const boost::json::object *row :
        panel_json::_jsonList(panel_json::at(catalog, "metrics"))) {
        // A row without a kind counts as a number. Rows skipped here are not parsed, so a
        // malformed one from another source cannot fail the whole catalog.
        if (!sources.contains(panel_json::text(*row, "source"))
            || panel_json::text(*row, "kind", QStringLiteral("number")) != u"number")
            continue;
        metrics.append(AlertMetric::fromJson(*row));
    }
    if (metrics.isEmpty())
        throw ApiFailure(QStringLiteral("No thesis metrics are available."));
    return metrics;
}

qint64 defaultThesisWindow(const AlertMetric &metric)
{
    // A metric that allows 1000 starts at 252, and one that allows 60 starts at 60.
    return std::min<qint64>(metric.maxWindow, 252);
}

std::optional<boost::json::object> killCriterionResult(const AlertMetric &metric,
    const KillCriterionInput &input, const std::optional<boost::json::value> &editedId)
{
    constexpr double kMaxThreshold = 1e13;
    bool thresholdRead = false;
    const double threshold = input.threshold.trimmed().toDouble(&thresholdRead);
    if (!thresholdRead || !std::isfinite(threshold) || std::abs(threshold) > kMaxThreshold)
        return std::nullopt;
    bool windowRead = false;
    const qint64 window = input.window.trimmed().toLongLong(&windowRead);
    // The window text counts only for metrics that take a window. With a maxWindow of 252, "2" and
    // "252" pass, while "1", "253" and "20.5" are refused.
    if (metric.window && (!windowRead || window < 2 || window > metric.maxWindow))
        return std::nullopt;
    boost::json::object criterion;
    // An edited criterion keeps its id, while a new one is stored without any.
    if (editedId)
        criterion["id"] = *editedId;
    criterion["label"] = input.label.trimmed().toStdString();
    criterion["metric"] = metric.id.toStdString();
    criterion["operator"] = input.operatorId.toStdString();
    criterion["threshold"] = threshold;
    if (metric.window)
        criterion["window"] = window;
    return criterion;
}

bool riskCellTinted(int severity, int probability)
{
    // Severity 2 with probability 3 is tinted; 1 with 5 is not.
    return severity * probability >= 6;
}

} // namespace orvex
