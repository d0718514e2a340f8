#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace orvex {

struct ORVEX_APP_EXPORT PanelTableColumn {
    QString id;
    QString label;
    QString kind = QStringLiteral("text");
    QString format = QStringLiteral("text");
    QString unit;
    std::optional<QString> metricId;

    static PanelTableColumn fromJson(const panel_json::Object &json);
};

struct ORVEX_APP_EXPORT PanelTableCell {
    // The raw value, of any JSON kind; null when absent.
    panel_json::Value value;
    QString status = QStringLiteral("ok");
    std::optional<QString> source;
    std::optional<QString> period;
    std::optional<QString> note;
    std::optional<QString> url;
    std::optional<QString> currency;
    // In UTC when the text names its zone; a plain date is held in local time.
    std::optional<QDateTime> asOf;

    bool isStale() const { return status == u"stale"; }
    static PanelTableCell fromJson(const panel_json::Object &json);
};

struct ORVEX_APP_EXPORT PanelTableRow {
    QString id;
    QString symbol;
    QString name;
    // Column id to cell, in the order the server sent.
    QList<std::pair<QString, PanelTableCell>> cells;

    const PanelTableCell *cell(const QString &columnId) const;
    static PanelTableRow fromJson(const panel_json::Object &json);
};

// The data of a table, metric grid or screen widget.
struct ORVEX_APP_EXPORT PanelTableData {
    QString widgetId;
    QString status = QStringLiteral("ok");
    std::optional<QDateTime> asOf;
    QList<PanelTableColumn> columns;
    QList<PanelTableRow> rows;
    // Rows that match, and rows sent; none when the answer does not say.
    std::optional<qint64> total;
    std::optional<qint64> shown;
    bool truncated = false;
    QStringList notes;

    static PanelTableData fromJson(const panel_json::Object &json);
};

} // namespace orvex
