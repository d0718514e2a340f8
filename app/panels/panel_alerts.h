#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// One fired alert.
struct ORVEX_APP_EXPORT PanelAlertEvent {
    QString id;
    std::optional<QString> symbol;
    QString title;
    QString message;
    std::optional<QDateTime> occurredAt;
    panel_json::Object evidence;
    // None: unread.
    std::optional<QDateTime> readAt;
    std::optional<QString> sourceKind;
    // The whole event as sent ("rule_id", "kind", "delivery_status", "next_action_url").
    panel_json::Object json;

    static PanelAlertEvent fromJson(const panel_json::Object &json);
};

// One alert rule of the account; the views read the events, so the rule keeps its object and
// reads the few keys asked of it.
struct ORVEX_APP_EXPORT PanelAlertRule {
    QString id;
    QString kind;
    std::optional<QString> symbol;
    std::optional<double> threshold;
    bool enabled = false;
    qint64 triggerCount = 0;
    std::optional<QDateTime> lastTriggeredAt;
    panel_json::Object json;

    static PanelAlertRule fromJson(const panel_json::Object &json);
};

struct ORVEX_APP_EXPORT PanelAlerts {
    QList<PanelAlertRule> rules;
    QList<PanelAlertEvent> events;

    static PanelAlerts fromJson(const panel_json::Object &json);
};

// One metric of the alert catalog. Its text fields must be texts or absent.
struct ORVEX_APP_EXPORT AlertMetric {
    QString id;
    QString label;
    QString kind = QStringLiteral("number");
    QString unit;
    std::optional<QString> group;
    QString description;
    // The metric takes a window of sessions.
    bool window = false;
    qint64 maxWindow = 252;

    // The threshold is entered in percentage points.
    bool percentagePoints() const { return unit == u"%"; }
    QStringList comparisons() const;
    // Throws PanelFormatFailure when a text key or "max_window" holds a value of another kind.
    static AlertMetric fromJson(const panel_json::Object &json);
};

} // namespace orvex
