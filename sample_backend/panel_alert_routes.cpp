/*
 * Serves alert rules and their events for the panels, with readings made up from hashes instead of
 * market data. A rule document passes readableRule before evaluate compares its left reading with
 * a fixed value or with a second metric, and returns the evidence as JSON. Preview evaluates a
 * rule without storing it, while panelAlertRuleFrom turns a workspace operation into a stored
 * rule. Rules and events live in each user's PanelsWorkspace, which seedPanelAlerts fills and the
 * routes read or mark.
 */
#include "sample_backend/panel_alert_routes.h"

#include "sample_backend/panels_thesis_routes.h"
#include "sample_backend/panels_workspace.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/user_routes.h"

#include <QCryptographicHash>
#include <QUuid>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// One fixed time stands for every evaluation, reading and read mark, so answers repeat exactly
// from run to run.
constexpr const char *kCheckedAt = "2024-01-02T15:00:00Z";

// The catalog's market metrics, then the thesis metrics of kill criteria.
array alertCatalog()
{
    array catalog {
        object {{"id", "price"}, {"label", "Price"}, {"kind", "number"}, {"unit", "currency"},
            {"group", "Market"}, {"description", "The last traded price."}, {"window", false},
            {"max_window", 252}},
        object {{"id", "pe_ratio"}, {"label", "P/E ratio"}, {"kind", "number"}, {"unit", "x"},
            {"group", "Valuation"}, {"description", "Price over trailing earnings per share."},
            {"window", false}, {"max_window", 252}},
        object {{"id", "return"}, {"label", "Return"}, {"kind", "number"}, {"unit", "%"},
            {"group", "Market"}, {"description", "Price change over the window, in percent."},
            {"window", true}, {"max_window", 252}},
        object {{"id", "volatility"}, {"label", "Volatility"}, {"kind", "number"}, {"unit", "%"},
            {"group", "Risk"}, {"description", "Annualised standard deviation of daily returns."},
            {"window", true}, {"max_window", 126}},
        object {{"id", "above_sma"}, {"label", "Above moving average"}, {"kind", "boolean"},
            {"unit", ""}, {"group", "Trend"},
            {"description", "Whether the price closes above its moving average."}, {"window", true},
            {"max_window", 252}},
        object {{"id", "analyst_rating"}, {"label", "Analyst rating"}, {"kind", "text"},
            {"unit", ""}, {"group", "Analysts"}, {"description", "The consensus rating."},
            {"window", false}, {"max_window", 252}},
    };
    // The thesis metrics join the same array, so catalogMetric finds them and readableRule accepts
    // them just like market metrics.
    for (value &metric : thesisAlertMetrics())
        catalog.push_back(std::move(metric));
    return catalog;
}

// Returns null for an unknown id. Otherwise the pointer leads into the static catalog, which is
// built on the first call and lasts as long as the program, so callers may keep it but do not own
// it.
const object *catalogMetric(const QString &id)
{
    static const array catalog = alertCatalog();
    for (const value &metric : catalog)
        if (panelTextAt(metric.as_object(), "id") == id)
            return &metric.as_object();
    return nullptr;
}

// A deterministic reading of a metric for a symbol.
value sampleReading(const QString &symbol, const QString &metric)
{
    // The slash keeps symbol and metric apart in the hashed text, so that "AB" with "C" and "A"
    // with "BC" read differently.
    const QByteArray digest
        = QCryptographicHash::hash((symbol + u'/' + metric).toUtf8(), QCryptographicHash::Sha1);
    // Two digest bytes make a seed from 0 to 65535. The casts to quint8 matter: a plain char may
    // be negative and would spoil the sum of bits.
    const int seed = (quint8(digest[0]) << 8) | quint8(digest[1]);
    if (metric == u"above_sma")
        return seed % 2 == 0;
    if (metric == u"analyst_rating")
        return seed % 3 == 0 ? "buy" : seed % 3 == 1 ? "hold" : "sell";
    // A seed of 5000 gives a return of -5.0 here, and further down a P/E ratio of 18.0 or a price
    // of 70.0.
    if (metric == u"return" || metric == u"volatility")
        return double(seed % 4000 - 1500) / 100.0;
    if (metric == u"pe_ratio")
        return 8.0 + double(seed % 4000) / 100.0;
    // Price and the thesis metrics end up here, between 20.00 and 319.99.
    return 20.0 + double(seed % 30000) / 100.0;
}

// Numbers are compared as doubles, so an integer 70 written in a rule equals a reading of 70.0.
// Values that are not both numbers, such as ratings, booleans or null, can only be the same or
// different, and no order between them is worked out.
bool compares(const value &left, const QString &op, const value &right)
{
    if (left.is_number() && right.is_number()) {
        const double a = left.to_number<double>();
        const double b = right.to_number<double>();
        if (op == u"lt")
            return a < b;
        if (op == u"lte")
            return a <= b;
        if (op == u"gt")
            return a > b;
        if (op == u"gte")
            return a >= b;
        if (op == u"eq")
            return a == b;
        return a != b;
    }
    const bool same = left == right;
    return op == u"ne" ? !same : same;
}

// `info` may be null for a metric outside the catalog, and the period is then null, as it is for a
// metric without a window. Only the price carries a currency.
object readingOf(const QString &symbol, const QString &metric, const object *info)
{
    return {{"value", sampleReading(symbol, metric)},
        {"currency", metric == u"price" ? value("USD") : value()}, {"source", "Sample market data"},
        {"observed_at", kCheckedAt},
        {"period", info && info->at("window").as_bool() ? value("daily") : value()}};
}

// The evidence of one "compare" condition against sample data.
object evaluate(const object &condition)
{
    // Expects a condition with an object under "left", as readableRule makes sure of; at() and
    // as_object() throw otherwise. The left side is echoed whole, but a window in it has no effect
    // on the reading, which depends on symbol and metric alone.
    const object &left = condition.at("left").as_object();
    const QString symbol = panelTextAt(left, "symbol");
    const QString metric = panelTextAt(left, "metric");
    const object *info = catalogMetric(metric);
    const QString op = panelTextAt(condition, "operator");
    object node {{"kind", "compare"}, {"left", left}, {"reading", readingOf(symbol, metric, info)},
        {"unit", info ? info->at("unit") : value("")}, {"operator", panelJsonText(op)},
        {"left_label", info ? info->at("label") : value(panelJsonText(metric))}};
    // Drawn a second time instead of taken from node; both agree because sampleReading gives the
    // same result for the same arguments.
    const value leftValue = sampleReading(symbol, metric);
    value rightValue;
    // An object under "right" makes this a comparison of two metrics, and "value" is then ignored.
    if (const value *right = condition.if_contains("right"); right && right->is_object()) {
        const object &other = right->as_object();
        const QString otherSymbol = panelTextAt(other, "symbol");
        const QString otherMetric = panelTextAt(other, "metric");
        node["right"] = other;
        node["right_reading"] = readingOf(otherSymbol, otherMetric, catalogMetric(otherMetric));
        const double factor
            = condition.contains("factor") ? condition.at("factor").to_number<double>() : 1.0;
        node["factor"] = factor;
        node["right_label"] = panelJsonText(otherMetric);
        // The factor scales the right side only and defaults to 1. With a right reading of 10 and
        // a factor of 1.5, "gt" matches when the left reading is above 15.
        rightValue = sampleReading(otherSymbol, otherMetric).to_number<double>() * factor;
    } else {
        // A condition without a value compares against null, which a reading never equals, so of
        // the operators only "ne" matches.
        rightValue = condition.contains("value") ? condition.at("value") : value();
        node["value"] = rightValue;
    }
    const bool matched = compares(leftValue, op, rightValue);
    node["matched"] = matched;
    node["reason"]
        = matched ? "The reading meets the condition." : "The reading does not meet the condition.";
    return node;
}

// Whether `rule` is a rule document this server can evaluate: version 1 and one comparison of a
// catalog metric with a symbol.
bool readableRule(const object &rule)
{
    // Looked up with if_contains because the document comes from a client, and at() would throw on
    // a missing field. The version has to be the integer 1; a 1.0 is parsed as a double and
    // refused.
    const value *version = rule.if_contains("version");
    const value *condition = rule.if_contains("condition");
    if (!version || !version->is_int64() || version->as_int64() != 1 || !condition
        || !condition->is_object())
        return false;
    const object &compare = condition->as_object();
    const value *left = compare.if_contains("left");
    // The order of these tests matters: `left` is known to be an object before its symbol and
    // metric are read. The symbol only has to be non-empty, while the metric has to be in the
    // catalog.
    return panelTextAt(compare, "kind") == u"compare" && left && left->is_object()
        && !panelTextAt(left->as_object(), "symbol").isEmpty()
        && catalogMetric(panelTextAt(left->as_object(), "metric"))
        && !panelTextAt(compare, "operator").isEmpty();
}

// A version 5 UUID is a hash of its input, so the same user and name give the same id on every
// run, and two users get different ids for the same seed. Names have to differ within a user,
// which is why events carry the prefix "event-".
QString seedId(const QString &userId, const QString &name)
{
    static const QUuid space(QStringLiteral("{7c1d3e55-2b6a-4e0f-8a93-1f5c6d2e4b70}"));
    return QUuid::createUuidV5(space, userId + u'/' + name).toString(QUuid::WithoutBraces);
}

// Builds a stored rule of kind "data" around a rule document. Direction and threshold stay null,
// since the condition inside definition_json says it all. With `evaluated` set, the definition
// needs a condition that evaluate can read; without it evaluation_json is null, which marks a rule
// not checked yet.
object dataRule(const QString &id, const QString &symbol, const object &definition, bool evaluated)
{
    return {{"id", panelJsonText(id)}, {"kind", "data"}, {"symbol", panelJsonText(symbol)},
        {"subject_slug", nullptr}, {"direction", nullptr}, {"threshold", nullptr},
        {"enabled", true}, {"condition_label", definition.at("name")},
        {"definition_json", definition},
        {"evaluation_json",
            evaluated ? value(object {{"evaluated_at", kCheckedAt},
                {"matched", evaluate(definition.at("condition").as_object()).at("matched")},
                {"condition", evaluate(definition.at("condition").as_object())}})
                      : value()},
        {"deleted_at", nullptr}};
}

// The version written here is the one readableRule accepts, so the two have to change together. A
// cooldown of 1440 minutes is one day.
object ruleDocument(const QString &name, const QString &symbol, object condition)
{
    return {{"version", 1}, {"name", panelJsonText(name)},
        {"next_action",
            panelJsonText(QStringLiteral("Review %1 and the latest evidence.").arg(symbol))},
        {"cooldown_minutes", 1440}, {"notify_on_initial", false},
        {"condition", std::move(condition)}};
}

} // namespace

object panelAlertRuleFrom(const object &operation, const QString &id)
{
    const QString text = panelTextAt(operation, "rule_json");
    boost::system::error_code error;
    // Given an error code, parse reports bad text through it instead of throwing, and the test
    // below checks it before touching the decoded value.
    const value decoded = boost::json::parse(text.toStdString(), error);
    // Without a readable rule document the operation itself becomes the rule: its fields are kept
    // apart from "op", and the given id replaces one it may carry. A readable document takes the
    // other path, where the symbol comes from the condition's left side and the operation's
    // remaining fields are not used.
    if (error || !decoded.is_object() || !readableRule(decoded.as_object())) {
        object rule = operation;
        rule.erase("op");
        rule["id"] = panelJsonText(id);
        rule["enabled"] = true;
        rule["deleted_at"] = nullptr;
        return rule;
    }
    const object &definition = decoded.as_object();
    const QString symbol
        = panelTextAt(definition.at("condition").as_object().at("left").as_object(), "symbol");
    return dataRule(id, symbol, definition, false);
}

// Replaces the workspace's rules and events with a fixed set that covers the different states:
// evaluated, not yet evaluated, without a definition, disabled and deleted. The userId has to be
// set first, because the ids are derived from it.
void seedPanelAlerts(PanelsWorkspace &workspace)
{
    const QString user = workspace.userId;
    const object priceCondition {{"kind", "compare"},
        {"left", {{"symbol", "ALPN"}, {"metric", "price"}}}, {"operator", "gt"}, {"value", 100}};
    object price = dataRule(seedId(user, QStringLiteral("price")), QStringLiteral("ALPN"),
        ruleDocument(QStringLiteral("ALPN Price > 100"), QStringLiteral("ALPN"), priceCondition),
        true);
    const object benchmarkCondition {{"kind", "compare"},
        {"left", {{"symbol", "CDRW"}, {"metric", "return"}, {"window", 50}}}, {"operator", "lt"},
        {"right", {{"symbol", "EMBR"}, {"metric", "return"}, {"window", 50}}}, {"factor", 1}};
    object benchmark = dataRule(seedId(user, QStringLiteral("benchmark")), QStringLiteral("CDRW"),
        ruleDocument(QStringLiteral("CDRW Return < EMBR Return"), QStringLiteral("CDRW"),
            benchmarkCondition),
        false);
    object earnings {{"id", panelJsonText(seedId(user, QStringLiteral("earnings")))},
        {"kind", "earnings"}, {"symbol", "EMBR"}, {"subject_slug", nullptr}, {"direction", nullptr},
        {"threshold", nullptr}, {"enabled", true},
        {"condition_label", "The day before EMBR reports"}, {"definition_json", nullptr},
        {"evaluation_json", nullptr}, {"deleted_at", nullptr}};
    object move {{"id", panelJsonText(seedId(user, QStringLiteral("move")))},
        {"kind", "daily_move"}, {"symbol", "ZNTH"}, {"subject_slug", nullptr}, {"direction", "up"},
        {"threshold", 5}, {"enabled", false}, {"condition_label", nullptr},
        {"definition_json", nullptr}, {"evaluation_json", nullptr}, {"deleted_at", nullptr}};
    object deleted = dataRule(seedId(user, QStringLiteral("deleted")), QStringLiteral("BLUF"),
        ruleDocument(QStringLiteral("BLUF Price < 10"), QStringLiteral("BLUF"),
            {{"kind", "compare"}, {"left", {{"symbol", "BLUF"}, {"metric", "price"}}},
                {"operator", "lt"}, {"value", 10}}),
        false);
    // A deleted rule stays in the list and is told apart by this time alone; the alerts route
    // sends it along with the others.
    deleted["deleted_at"] = "2024-01-01T09:00:00Z";
    // The rules are copied, not moved, because the events below still read the ids of price,
    // earnings and move.
    workspace.alerts = {price, benchmark, earnings, move, deleted};
    // Every event needs an "id" and a "read_at", even if null, since the read route looks both up
    // with at(). Two of these are unread and one is read already.
    workspace.alertEvents = {
        object {{"id", panelJsonText(seedId(user, QStringLiteral("event-price")))},
            {"rule_id", price.at("id")}, {"symbol", "ALPN"}, {"title", "ALPN Price > 100"},
            {"message", "ALPN traded above 100."}, {"occurred_at", "2024-01-02T14:35:00Z"},
            {"delivery_status", "in_app"}, {"read_at", nullptr}, {"source_kind", "rule"},
            {"evidence_json", {{"condition", evaluate(priceCondition)}}}},
        object {{"id", panelJsonText(seedId(user, QStringLiteral("event-earnings")))},
            {"rule_id", earnings.at("id")}, {"symbol", "EMBR"}, {"title", "EMBR reports tomorrow"},
            {"message", "Earnings are due before the open."},
            {"occurred_at", "2024-01-02T12:00:00Z"}, {"delivery_status", "email"},
            {"read_at", nullptr}, {"source_kind", "fundamental_change"},
            {"evidence_json", object {}}},
        object {{"id", panelJsonText(seedId(user, QStringLiteral("event-move")))},
            {"rule_id", move.at("id")}, {"symbol", "ZNTH"}, {"title", "ZNTH up 6%"},
            {"message", "ZNTH rose 6.2% today."}, {"occurred_at", "2024-01-01T21:00:00Z"},
            {"delivery_status", "in_app"}, {"read_at", "2024-01-01T22:00:00Z"},
            {"source_kind", "rule"}, {"evidence_json", {{"change_pct", 6.2}}}},
    };
}

void installPanelAlertRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // The handlers hold this reference for as long as the routes exist, so the panels object has
    // to live as long. Workspaces are looked up by user on each request, which keeps one user's
    // alerts out of another's answer.
    SamplePanels &panels = SamplePanels::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/alerts"),
        [&panels](const HttpRequest &, const QString &user) {
            PanelsWorkspace &workspace = panels.workspace(user);
            return HttpResponse::json(
                object {{"rules", workspace.alerts}, {"events", workspace.alertEvents}});
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/alerts/catalog"),
        [](const HttpRequest &, const QString &) {
            return HttpResponse::json(object {{"metrics", alertCatalog()}});
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/panels/alerts/preview"),
        [](const HttpRequest &request, const QString &) {
            const std::optional<object> rule = objectBody(request);
            // Checked before evaluate, which relies on the condition and its left side being
            // objects.
            if (!rule || !readableRule(*rule))
                return invalidRequest(QStringLiteral("Send a rule with one comparison of a "
                                                     "catalog metric."));
            const object condition = evaluate(rule->at("condition").as_object());
            return HttpResponse::json(object {{"matched", condition.at("matched")},
                {"condition", condition}, {"checked_at", kCheckedAt}});
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/panels/alerts/read"),
        [&panels](const HttpRequest &request, const QString &user) {
            const std::optional<object> body = objectBody(request);
            const value *ids = body ? body->if_contains("event_ids") : nullptr;
            if (!ids || !ids->is_array())
                return invalidRequest(QStringLiteral("Say which alerts to mark as read."));
            // Ids are handled in order, so those ahead of one that is not a text are already
            // marked when the error is returned. An id that matches no event is passed over, and
            // an empty list succeeds without changing anything.
            for (const value &id : ids->as_array()) {
                if (!id.is_string())
                    return invalidRequest(QStringLiteral("Alert ids are texts."));
                for (value &event : panels.workspace(user).alertEvents) {
                    object &fields = event.as_object();
                    // An event read earlier keeps its first time, so sending the same id twice
                    // changes nothing more.
                    if (fields.at("id") == id && fields.at("read_at").is_null())
                        fields["read_at"] = kCheckedAt;
                }
            }
            return HttpResponse::json(object {{"ok", true}});
        });
}

} // namespace orvex::sample
