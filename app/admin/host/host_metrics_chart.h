#pragma once

#include "app/admin/admin_operations.h"
#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace orvex {

// One line of the host chart.
struct HostSeries {
    QString key;
    QString caption;
    ColorGetter color;
    std::function<std::optional<double>(const AdminHostPoint &)> value;
};

// CPU, memory and root disk, in drawing and legend order.
ORVEX_APP_EXPORT const QList<HostSeries> &hostSeries();
// The latest sample's value for a series key; none without a sample.
ORVEX_APP_EXPORT std::optional<double> hostLatestFor(
    const QString &key, const std::optional<AdminHostLatest> &latest);

// The chart's geometry, as pure functions of the points and the plot rectangle.
struct ORVEX_APP_EXPORT HostChartGeometry {
    static QRectF plotRect(QSizeF size);
    // By time when every point has a bucket and the last is later than the first; else evenly.
    static QList<qreal> xPositions(const QList<AdminHostPoint> &points, const QRectF &plot);
    // Clamped to 0..100; none for a missing or non-finite value.
    static std::optional<qreal> yFor(std::optional<double> value, const QRectF &plot);
    static QList<std::optional<QPointF>> project(const QList<AdminHostPoint> &points,
        const std::function<std::optional<double>(const AdminHostPoint &)> &value,
        const QRectF &plot);
    // The indices of the five time labels; none unless there are two points that all have buckets.
    static QList<int> labelIndices(const QList<AdminHostPoint> &points);
};

// Draws the grid, the time labels and the three lines (gaps where values are missing, lone
// points as dots) into `size`; nothing when the plot has no room.
ORVEX_APP_EXPORT void paintHostMetrics(QPainter &painter, QSizeF size,
    const QList<AdminHostPoint> &points, const QList<HostSeries> &series, const QColor &grid,
    const QColor &text);

// The custom-painted chart of the usage history.
class ORVEX_APP_EXPORT HostMetricsCanvas : public QWidget {
    Q_OBJECT
public:
    explicit HostMetricsCanvas(QList<AdminHostPoint> points, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<AdminHostPoint> _points;
};

// The chart with its legend (each series' latest value).
ORVEX_APP_EXPORT QWidget *hostMetricsChart(
    const QList<AdminHostPoint> &points, const std::optional<AdminHostLatest> &latest);

} // namespace orvex
