#pragma once

#include "app/app_export.h"
#include "app/models/market_indices.h"
#include "app/ui/palette.h"

#include <QMargins>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

// The small building blocks every card of the indices page shares.
namespace orvex {

class StyledText;

inline const QMargins kIndexBlockPadding {10, 8, 10, 8};

// A section of a card: the child in its padding, under a rule in the line colour when asked.
class ORVEX_APP_EXPORT IndexBlock : public QWidget {
    Q_OBJECT
public:
    IndexBlock(QWidget *child, bool topRule = true, QMargins padding = kIndexBlockPadding,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _topRule;
};

// The muted title filling the line, then a trailing text (keyed when a key is given).
ORVEX_APP_EXPORT QWidget *indexSubHeading(const QString &title,
    const std::optional<QString> &trailing = std::nullopt, const QString &trailingKey = {});
ORVEX_APP_EXPORT IndexBlock *indexNote(const QString &text, const QString &key);
// "explainer-<symbol>": a 14-pixel info button.
ORVEX_APP_EXPORT QWidget *indexInfoButton(
    const QString &symbol, const QString &tooltip, std::function<void()> action);

// A small pill of text on a fill, both read when it paints.
class ORVEX_APP_EXPORT IndexPill : public QWidget {
    Q_OBJECT
public:
    IndexPill(const QString &text, ColorGetter fill, ColorGetter foreground, int weight = 600,
        QWidget *parent = nullptr);
    const QString &text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    ColorGetter _fill;
    ColorGetter _foreground;
    QFont _font;
};

ORVEX_APP_EXPORT IndexPill *indexBadge(const QString &label);
// The distance from an average, tinted by its sign at one decimal.
ORVEX_APP_EXPORT IndexPill *indexVsPill(double percent);
ORVEX_APP_EXPORT QWidget *indexChangeCell(std::optional<double> changePercent);
ORVEX_APP_EXPORT QWidget *indexDash(Qt::Alignment align = Qt::AlignLeft);

// A range track with its marker, up to two average ticks ("index-range-tick-50" and "-200")
// and optional end texts under it.
class ORVEX_APP_EXPORT IndexRangeBar : public QWidget {
    Q_OBJECT
public:
    struct Ticks {
        std::optional<double> avg50;
        std::optional<double> avg200;
    };
    IndexRangeBar(double position, Ticks ticks, const QString &low, const QString &high,
        const QString &semanticLabel, QWidget *parent = nullptr);

    double position() const { return _position; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double _position;
    Ticks _ticks;
    bool _ends;
};

struct YearRangeOptions {
    bool ends = false;
    bool ticks = false;
};
// The 52-week range bar of a quote ("index-range-bar"), or none without a position.
ORVEX_APP_EXPORT IndexRangeBar *yearRangeBar(
    const MarketIndexQuote *quote, YearRangeOptions options = {});

// The points of a close-series line in a box of `size`; none below 2 closes or 7 pixels.
ORVEX_APP_EXPORT QList<QPointF> indexSparklinePoints(
    const QList<IndexClosePoint> &closes, QSizeF size);

// A full-width line of closes in the accent colour over a faint fill.
class ORVEX_APP_EXPORT IndexSparkline : public QWidget {
    Q_OBJECT
public:
    IndexSparkline(QList<IndexClosePoint> closes, int height, const QString &semanticLabel,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<IndexClosePoint> _closes;
};

// One line of the yield-curve chart: (years, yield) points in tenor order.
struct CurveSeries {
    QList<QPointF> points;
    ColorGetter color;
    qreal width = 1.25;
    bool dashed = false;
};

struct CurvePlot {
    QRectF plot;
    double yMin = 0;
    double yMax = 1;
    double gridStep = 0.5;
    QColor gridColor;
    QList<CurveSeries> series;
    // The series that gets dots on its points, or none.
    std::optional<int> highlighted;
    QColor dotBackground;
};
ORVEX_APP_EXPORT QPointF curvePoint(const CurvePlot &plot, double years, double yield);
// The grid, the series in order (later on top), and the dots of the highlighted one.
ORVEX_APP_EXPORT void paintCurve(QPainter &painter, const CurvePlot &plot);

struct IndexHeadCell {
    QString text;
    // 0 makes the cell flexible.
    int width = 0;
    Qt::Alignment align = Qt::AlignLeft;
};
// A 22-pixel header row over a rule; cells 8 pixels apart.
ORVEX_APP_EXPORT QWidget *indexTableHeader(const QList<IndexHeadCell> &cells);
// A table row of the given height: fixed and flexible cells as the header says.
ORVEX_APP_EXPORT QWidget *indexTableRow(const QString &key, int height,
    const QList<IndexHeadCell> &columns, const QList<QWidget *> &cells, bool bottomRule = false);

// A row of segments in a framed box; tapping one runs the action with its index.
struct IndexSegment {
    QString label;
    QString key;
    QString tooltip;
};
ORVEX_APP_EXPORT QWidget *indexSegmentedControl(
    const QList<IndexSegment> &segments, int selected, std::function<void(int)> onChange);

// The parts stacked top to bottom; missing ones are skipped.
ORVEX_APP_EXPORT QWidget *indexColumn(const QList<QWidget *> &parts, int spacing = 0);

ORVEX_APP_EXPORT StyledText *indexText(const QString &text, ColorGetter color = &ink,
    qreal size = 12, int weight = 400, Qt::Alignment align = Qt::AlignLeft);

} // namespace orvex
