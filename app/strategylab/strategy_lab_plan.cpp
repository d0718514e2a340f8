/*
 * Turns JSON into a strategy plan and into the state of that plan's generation. The state reader
 * needs a status first, then passes the nested plan value to the plan reader, which walks a fixed
 * table of headings and keys. Gaps below the top level become empty texts or empty lists, so
 * partial input still gives a result.
 */
#include "app/strategylab/strategy_lab_plan.h"

#include "app/core/json_read.h"
#include "app/strategylab/strategy_lab_fields.h"

namespace orvex {

using namespace strategylab;

namespace {

// A missing value or anything but a list gives no items, and elements that stringValue turns down
// are skipped without affecting their neighbours.
QStringList planItems(const boost::json::value *value)
{
    QStringList items;
    if (!value || !value->is_array())
        return items;
    for (const boost::json::value &element : value->get_array()) {
        if (std::optional<QString> item = stringValue(&element))
            items.append(*item);
    }
    return items;
}

} // namespace

std::optional<StrategyLabPlan> StrategyLabPlan::fromJson(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const boost::json::object &object = value->get_object();
    // The order here is the order of the sections, and the display heading can differ from the
    // key, as "Flattening" does from "flatten_steps".
    static const QList<QPair<QString, std::string_view>> headings
        = {{QStringLiteral("Preflight checks"), "preflight_checks"},
            {QStringLiteral("Rebalance steps"), "rebalance_steps"},
            {QStringLiteral("Order construction"), "order_construction"},
            {QStringLiteral("Monitoring"), "monitoring_steps"},
            {QStringLiteral("Reconciliation"), "reconciliation_steps"},
            {QStringLiteral("Flattening"), "flatten_steps"},
            {QStringLiteral("Risk disclosures"), "risk_disclosures"}};
    StrategyLabPlan plan {stringValue(field(object, "title")).value_or(QString()),
        stringValue(field(object, "summary")).value_or(QString()), {}};
    // Each heading is added even when its list is missing or empty, which keeps the number of
    // sections constant.
    for (const auto &[heading, key] : headings)
        plan.sections.append({heading, planItems(field(object, key))});
    return plan;
}

std::optional<StrategyLabPlanState> StrategyLabPlanState::tryParse(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const boost::json::object &object = value->get_object();
    const std::optional<QString> status = stringValue(field(object, "status"));
    if (!status)
        return std::nullopt;
    const bool known = *status == u"not_requested" || *status == u"generating"
        || *status == u"succeeded" || *status == u"failed";
    // The values follow the member order of the struct. An unknown status is replaced, but the
    // plan, error and retry flag are still read as given.
    return StrategyLabPlanState {known ? *status : QStringLiteral("not_requested"),
        StrategyLabPlan::fromJson(field(object, "plan")),
        stringValue(field(object, "error_message")), json::isTrue(object, "retryable")};
}

} // namespace orvex
