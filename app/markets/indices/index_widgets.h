#pragma once

#include "app/app_export.h"
#include "app/models/market_indices.h"
#include "app/ui/palette.h"

#include <QMargins>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

// The small building blocks every card of the indices page shares.
namespace orvex {

class ChangeLabel;
class IndexCardUpdates;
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
    // Shows another text or tone in place.
    void setLook(const QString &text, ColorGetter fill, ColorGetter foreground);
    void setText(const QString &text) { setLook(text, _fill, _foreground); }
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
ORVEX_APP_EXPORT void setVsPercent(IndexPill &pill, double percent);
// The child at the right end of a flexible cell.
ORVEX_APP_EXPORT QWidget *indexAlignedRight(QWidget *child);
ORVEX_APP_EXPORT QWidget *indexDash(Qt::Alignment align = Qt::AlignLeft);

struct IndexRangeFigures {
    double position = 0;
    std::optional<double> avg50;
    std::optional<double> avg200;
    // End texts under the track; both empty shows none.
    QString low;
    QString high;
    QString semanticLabel;
};

// A range track with its marker, up to two average ticks ("index-range-tick-50" and "-200")
// and optional end texts under it.
class ORVEX_APP_EXPORT IndexRangeBar : public QWidget {
    Q_OBJECT
public:
    explicit IndexRangeBar(const IndexRangeFigures &figures, QWidget *parent = nullptr);

    double position() const { return _figures.position; }
    // Moves the marker and ticks in place; the end texts stay shown or left out as built.
    void setFigures(const IndexRangeFigures &figures);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTicks();

    IndexRangeFigures _figures;
    QWidget *_tick50 = nullptr;
    QWidget *_tick200 = nullptr;
    StyledText *_low = nullptr;
    StyledText *_high = nullptr;
};

struct YearRangeOptions {
    bool ends = false;
    bool ticks = false;
};
// The 52-week range of a quote, or none without a position.
ORVEX_APP_EXPORT std::optional<IndexRangeFigures> yearRangeFigures(
    const MarketIndexQuote *quote, YearRangeOptions options = {});
// The 52-week range bar of a quote ("index-range-bar"), or none without a position; it follows
// the symbol's quote in later books.
ORVEX_APP_EXPORT IndexRangeBar *yearRangeBar(
    IndexCardUpdates &updates, const MarketIndexQuote *quote, YearRangeOptions options = {});

// A picture of what a widget paints, kept until its figures, size, pixel ratio or palette
// change: polls and scrolling repaint far more often than the figures change.
class ORVEX_APP_EXPORT IndexPaintCache {
public:
    void invalidate() { _picture = QPixmap(); }
    // Draws the kept picture, painting it first with `paint` when there is none that fits.
    void draw(
        const QWidget &widget, QPainter &painter, const std::function<void(QPainter &)> &paint);

private:
    QPixmap _picture;
};

// The points of a close-series line in a box of `size`; none below 2 closes or 7 pixels.
ORVEX_APP_EXPORT QList<QPointF> indexSparklinePoints(
    const QList<IndexClosePoint> &closes, QSizeF size);

// A full-width line of closes in the accent colour over a faint fill.
class ORVEX_APP_EXPORT IndexSparkline : public QWidget {
    Q_OBJECT
public:
    IndexSparkline(QList<IndexClosePoint> closes, int height, const QString &semanticLabel,
        QWidget *parent = nullptr);

    void setCloses(const QList<IndexClosePoint> &closes);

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

// Another text or colour in place, repainting only what changed.
ORVEX_APP_EXPORT void showIndexText(StyledText &label, const QString &text, ColorGetter color);
ORVEX_APP_EXPORT StyledText *indexText(const QString &text, ColorGetter color = &ink,
    qreal size = 12, int weight = 400, Qt::Alignment align = Qt::AlignLeft);

} // namespace orvex
