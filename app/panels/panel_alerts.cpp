/*
 * Turns parsed JSON into alert events, rules and catalog metrics. Events and rules are read
 * leniently: a field of the wrong kind falls back to a default or none. A metric is read strictly,
 * so one wrongly typed text or window rejects it with an exception.
 */
#include "app/panels/panel_alerts.h"

namespace orvex {

using namespace panel_json;

namespace {

// The reference points into `json` or at a shared empty object, so it must not outlive `json`.
const Object &objectOrEmpty(const Object &json, std::string_view key)
{
    return _json(at(json, key));
}

// A catalog text: a string or absent; anything else is a catalog the client cannot trust.
std::optional<QString> catalogText(const Object &json, std::string_view key)
{
    const Value *value = at(json, key);
    // `at` gives null for a JSON null too, so null passes as absent, while a number such as 5
    // throws.
    if (value && !value->is_string())
        throw PanelFormatFailure(
            QStringLiteral("The alert catalog sent a metric whose \"%1\" is not text.")
                .arg(toQString(key)));
    return textOrNull(json, key);
}

} // namespace

// A "read_at" that is missing, empty or not a valid time gives none, so the event counts as
// unread.
PanelAlertEvent PanelAlertEvent::fromJson(const Object &json)
{
    return {
        .id = text(json, "id"),
        .symbol = textOrNull(json, "symbol"),
        .title = text(json, "title"),
        .message = text(json, "message"),
        .occurredAt = _time(at(json, "occurred_at")),
        .evidence = objectOrEmpty(json, "evidence_json"),
        .readAt = _time(at(json, "read_at")),
        .sourceKind = textOrNull(json, "source_kind"),
        .json = json,
    };
}

// An absent threshold stays none, which keeps it apart from a threshold of 0.
PanelAlertRule PanelAlertRule::fromJson(const Object &json)
{
    return {
        .id = text(json, "id"),
        .kind = text(json, "kind"),
        .symbol = textOrNull(json, "symbol"),
        .threshold = _doubleOrNull(at(json, "threshold")),
        .enabled = flag(json, "enabled"),
        .triggerCount = _int(at(json, "trigger_count")),
        .lastTriggeredAt = _time(at(json, "last_triggered_at")),
        .json = json,
    };
}

PanelAlerts PanelAlerts::fromJson(const Object &json)
{
    PanelAlerts alerts;
    // Entries that are not objects are skipped, so the list can be shorter than the array sent.
    for (const Object *rule : _jsonList(at(json, "rules")))
        alerts.rules.append(PanelAlertRule::fromJson(*rule));
    for (const Object *event : _jsonList(at(json, "events")))
        alerts.events.append(PanelAlertEvent::fromJson(*event));
    return alerts;
}

QStringList AlertMetric::comparisons() const
{
    // Ordering needs numbers; every other kind gets just the equality pair below.
    if (kind == u"number")
        return {QStringLiteral("lt"), QStringLiteral("lte"), QStringLiteral("gt"),
            QStringLiteral("gte"), QStringLiteral("eq"), QStringLiteral("ne")};
    return {QStringLiteral("eq"), QStringLiteral("ne")};
}

AlertMetric AlertMetric::fromJson(const Object &json)
{
    const Value *maxWindow = at(json, "max_window");
    // Checked by hand because `_int` would quietly turn a text into the fallback.
    if (maxWindow && !maxWindow->is_number())
        throw PanelFormatFailure(QStringLiteral(
            "The alert catalog sent a metric whose \"max_window\" is not a number."));
    AlertMetric metric;
    metric.id = catalogText(json, "id").value_or(QString());
    metric.label = catalogText(json, "label").value_or(QString());
    // Without a kind the metric counts as a number and so offers all six comparisons.
    metric.kind = catalogText(json, "kind").value_or(QStringLiteral("number"));
    metric.unit = catalogText(json, "unit").value_or(QString());
    metric.group = catalogText(json, "group");
    metric.description = catalogText(json, "description").value_or(QString());
    metric.window = flag(json, "window");
    // Absent or null gives 252; a fractional 20.9 is cut to 20.
    metric.maxWindow = _int(maxWindow, 252);
    return metric;
}

} // namespace orvex
