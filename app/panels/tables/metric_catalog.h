#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvex {

// One metric of the backend's catalog, as a table column can show it.
struct ORVEX_APP_EXPORT PanelMetricEntry {
    QString id;
    QString label;
    QString group;
    QStringList aliases;

    static PanelMetricEntry fromJson(const panel_json::Object &json);
};

// The entries of {"metrics": [...]} that have both an id and a label, in catalog order.
ORVEX_APP_EXPORT QList<PanelMetricEntry> parseMetricCatalog(const panel_json::Object &json);

// At most 8 entries, best match first: a label that starts with the query, then one whose words
// each start with a query word in order, then one holding every query word; an alias match
// counts half a level worse than the same label match. An empty query keeps catalog order.
ORVEX_APP_EXPORT QList<PanelMetricEntry> matchingMetrics(
    const QList<PanelMetricEntry> &entries, const QString &query);

// The catalog without the metrics `isTaken` names, ranked for `query`.
ORVEX_APP_EXPORT QList<PanelMetricEntry> pickerMetrics(const QList<PanelMetricEntry> &catalog,
    const QString &query, const std::function<bool(const QString &id)> &isTaken);

} // namespace orvex
