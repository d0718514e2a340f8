#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

#include <optional>

namespace orvex {

class StyledText;

struct MetricTileOptions {
    bool upperCaseLabel = true;
    QString caption;
    int captionLines = 1;
    // With a position the tile shows a range bar; a caption given as well goes under it.
    std::optional<double> rangePosition;
    QString lowLabel;
    QString highLabel;
};

// A labelled figure. Framed on its own; inside a MetricTileGrid the grid draws the hairlines.
class ORVEX_APP_EXPORT MetricTile : public QWidget {
    Q_OBJECT
public:
    MetricTile(const QString &label, const QString &value, const MetricTileOptions &options = {},
        QWidget *parent = nullptr);

    bool inGrid() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The low-to-high bar: a 7-high track with a marker, and the low and high labels under it.
class ORVEX_APP_EXPORT MetricRangeBar : public QWidget {
    Q_OBJECT
public:
    MetricRangeBar(double position, const QString &low = {}, const QString &high = {},
        QWidget *parent = nullptr);
};

// Tiles in rows of `columns` equal cells joined by 1 px hairlines; the last row is filled up with
// empty surface cells.
class ORVEX_APP_EXPORT MetricTileGrid : public QWidget {
    Q_OBJECT
public:
    MetricTileGrid(const QList<QWidget *> &tiles, int columns, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The tile indices of each grid row; -1 marks an empty cell.
ORVEX_APP_EXPORT QList<QList<int>> metricGridRows(int tileCount, int columns);

// A small text: 11/400 in `muted` unless told otherwise.
ORVEX_APP_EXPORT StyledText *label(
    const QString &text, ColorGetter color = &muted, qreal size = 11, int weight = 400);

} // namespace orvex
