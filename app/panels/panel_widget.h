#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvex {

// One widget of a panel. It keeps its raw object and reads each type's properties from it on
// demand, so the many widget types need no record of their own.
class ORVEX_APP_EXPORT PanelWidget {
public:
    PanelWidget(QString id, QString type, QString label, panel_json::ObjectRef json);
    // `json` stays shared with whoever else holds it; the label comes from the layout.
    static PanelWidget fromJson(panel_json::ObjectRef json, QString label = {});
    // For a widget object of the caller's own: it is copied.
    static PanelWidget fromJson(const panel_json::Object &json, QString label = {});

    const QString &id() const { return _id; }
    const QString &type() const { return _type; }
    const QString &label() const { return _label; }
    const panel_json::Object &json() const { return *_raw; }
    const panel_json::ObjectRef &jsonRef() const { return _raw; }

    QString title() const;
    QString question() const;
    std::optional<QString> symbol() const;
    QStringList symbols() const;
    std::optional<QString> section() const;
    std::vector<const panel_json::Object *> columns() const;
    // "rows" is a row source object for a table and a row count for a metric grid.
    const panel_json::Object &rowSource() const;
    qint64 gridRows() const;
    qint64 gridColumns() const;
    QStringList metrics() const;
    std::vector<const panel_json::Object *> cells() const;
    bool newsExpanded() const;
    bool showEarnings() const;
    // The widgets an answer board holds: its narrative, then those of "cells" and
    // "candidate_cells"; none for any other type.
    std::vector<PanelWidget> children() const;

    bool isTable() const { return _type == u"table"; }
    bool isMetricGrid() const { return _type == u"metric_grid"; }
    bool isScreenDefinition() const { return _type == u"screen_definition"; }
    bool isCompany() const { return _type == u"company"; }
    bool isStockChart() const { return _type == u"stock_chart"; }
    bool isStockSection() const { return _type == u"stock_section"; }
    bool isAsk() const { return _type == u"ask"; }
    bool isAnswerBoard() const { return _type == u"answer_board"; }
    bool isKillCriteria() const { return _type == u"kill_criteria"; }
    bool isRiskMatrix() const { return _type == u"risk_matrix"; }

private:
    const panel_json::Value *value(std::string_view key) const;

    QString _id;
    QString _type;
    QString _label;
    panel_json::ObjectRef _raw;
};

} // namespace orvex
