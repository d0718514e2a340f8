#pragma once

#include "sample_backend/http_types.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// What the table routes remember per backend: how many full loads each widget had (its
// institutional-ownership figures stay pending for the first two) and the faults tests ask for.
class SamplePanelTables : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoadsUntilOwnershipFiled = 2;

    static SamplePanelTables &of(SampleBackend &backend);

    // Counts a full load of `widgetId` and returns how many came before it.
    int countFullLoad(const QString &widgetId) { return _fullLoads[widgetId]++; }
    // The next `count` full loads of any table fail (the quotes keep answering).
    void failFullLoads(int count) { _failingFullLoads = count; }
    bool takeFullLoadFailure();

private:
    explicit SamplePanelTables(QObject *parent) : QObject(parent) { }

    QHash<QString, int> _fullLoads;
    int _failingFullLoads = 0;
};

// The data of a "table" or "metric_grid" widget: its rows (a symbol list, a screen of up to 500
// companies, or the grid's symbols) under its columns. In quotes mode only the quote columns
// come back. Cells carry source, period, note, as-of and address; the dividend yield is stale,
// some figures are unavailable, and ownership stays pending for the first full loads.
boost::json::object panelTableAnswer(const boost::json::object &widget,
    const std::optional<QString> &mode, int fullLoadsBefore, const QDateTime &now);

// The funnel of a "screen_definition" widget: a universe of 500 narrowed by one step per filter
// (an "fcf_yield" filter keeps 3 of a universe of 1,000).
boost::json::object panelScreenFunnel(const boost::json::object &widget, const QDateTime &now);

// The widget-data answer of a table, metric grid or screen definition ("mode" from the query);
// none for other widgets.
std::optional<HttpResponse> panelTableWidgetData(SampleBackend &backend,
    const boost::json::object &widget, const HttpRequest &request, const QDateTime &now);

// GET "/api/v1/panels/metrics": the metric catalog.
void installPanelMetricRoutes(SampleBackend &backend);

} // namespace orvex::sample
