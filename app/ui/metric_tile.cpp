/*
 * Builds labelled figures, an optional range bar for them and a grid that joins them with
 * hairlines. A MetricTile stacks its texts and bar in a column and leaves their drawing to the
 * children. MetricTileGrid places tiles by the indices from metricGridRows, one pixel apart, over
 * a background in the line colour, so the gaps themselves are the hairlines. That works because
 * tiles and filler cells cover their own area with the surface colour, and because a tile drops
 * its own frame inside a grid.
 */
#include "app/ui/metric_tile.h"

#include "app/ui/box_painting.h"
#include "app/ui/range_track_geometry.h"
#include "app/ui/scope.h"
#include "app/ui/styled_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvex {

namespace {

const TextStyle kTileLabel {10, 600, 0.6};
const TextStyle kTileValue {14, 600, -0.2};
const TextStyle kCaption {10.5, 400};
const TextStyle kRangeLabel {10, 400};

// Paints the range track for a position; repaints read the colours again.
class RangeTrack : public QWidget {
public:
    RangeTrack(double position, QWidget *parent = nullptr) : QWidget(parent), _position(position)
    {
        setFixedHeight(7);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintRangeTrack(painter, QSizeF(size()), _position);
    }

private:
    double _position;
};

// The surface box standing in for a missing tile.
class EmptyCell : public QWidget {
public:
    EmptyCell() { setObjectName(QStringLiteral("metric-grid-empty")); }

protected:
    // Without this fill the grid's line colour would show as a solid block where a tile is
    // missing.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surface()); }
};

} // namespace

MetricTile::MetricTile(
    const QString &label, const QString &value, const MetricTileOptions &options, QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(48);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(0);
    auto *labelText
        = new StyledText(options.upperCaseLabel ? label.toUpper() : label, kTileLabel, &muted);
    labelText->setObjectName(QStringLiteral("metric-tile-label"));
    column->addWidget(labelText);
    column->addSpacing(2);
    auto *valueText = new StyledText(value, kTileValue, &ink);
    valueText->setObjectName(QStringLiteral("metric-tile-value"));
    column->addWidget(valueText);
    // Tests whether a position was given, not its value, so a position of 0 still gets a bar.
    if (options.rangePosition) {
        column->addSpacing(4);
        column->addWidget(
            new MetricRangeBar(*options.rangePosition, options.lowLabel, options.highLabel));
    }
    if (!options.caption.isEmpty()) {
        column->addSpacing(2);
        auto *caption = new StyledText(options.caption, kCaption, &muted);
        caption->setObjectName(QStringLiteral("metric-tile-caption"));
        caption->setMaxLines(options.captionLines);
        column->addWidget(caption);
    }
    // Takes up spare height, so in a row with a taller neighbour the texts stay at the top instead
    // of spreading out.
    column->addStretch(1);
}

bool MetricTile::inGrid() const
{
    // Looked up at every paint rather than stored, since a tile is usually built before the grid
    // takes it in.
    return findScope<MetricTileGrid>(parentWidget()) != nullptr;
}

void MetricTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A plain square fill up to the edges; a frame here would double the grid's hairlines.
    if (inGrid())
        painter.fillRect(rect(), surface());
    else
        paintBox(painter, QRectF(rect()), surface(), line(), 3);
}

MetricRangeBar::MetricRangeBar(
    double position, const QString &low, const QString &high, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RangeTrack(position));
    // With neither label the bar is the track alone. With just one, both texts are still made, and
    // the empty one holds its half of the row so that the other stays at its own end.
    if (low.isEmpty() && high.isEmpty())
        return;
    column->addSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *lowText = new StyledText(low, kRangeLabel, &muted);
    lowText->setObjectName(QStringLiteral("range-low"));
    auto *highText = new StyledText(high, kRangeLabel, &muted);
    highText->setObjectName(QStringLiteral("range-high"));
    highText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(lowText, 1);
    row->addWidget(highText, 1);
    column->addLayout(row);
}

// Five tiles in three columns give {0, 1, 2} and {3, 4, -1}; no tiles give no rows.
QList<QList<int>> metricGridRows(int tileCount, int columns)
{
    QList<QList<int>> rows;
    // A column count of 0 or less becomes 1; otherwise the loop below would not move forward.
    const int perRow = qMax(1, columns);
    for (int start = 0; start < tileCount; start += perRow) {
        QList<int> row;
        for (int i = start; i < start + perRow; ++i)
            row << (i < tileCount ? i : -1);
        rows << row;
    }
    return rows;
}

// Adding the tiles to the layout makes them children of the grid, which then deletes them with
// itself.
MetricTileGrid::MetricTileGrid(const QList<QWidget *> &tiles, int columns, QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    // The margin leaves a 1 px outer frame and the spacing 1 px lines between cells.
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    const auto rows = metricGridRows(int(tiles.size()), columns);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const int index = rows[r][c];
            grid->addWidget(index >= 0 ? tiles[index] : new EmptyCell, r, c);
        }
    }
    // Equal stretch shares the width evenly; the count is clamped as in metricGridRows so that the
    // two agree.
    for (int c = 0; c < qMax(1, columns); ++c)
        grid->setColumnStretch(c, 1);
}

void MetricTileGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole area, not just the border, since the hairlines are this colour seen between
    // the cells.
    paintBox(painter, QRectF(rect()), line(), line(), 3);
}

// The text is created without a parent, so it belongs to the caller until a layout or parent
// widget takes it.
StyledText *label(const QString &text, ColorGetter color, qreal size, int weight)
{
    return new StyledText(text, {size, weight}, color);
}

} // namespace orvex

#include "moc_metric_tile.cpp"
