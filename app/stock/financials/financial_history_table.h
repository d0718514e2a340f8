#pragma once

#include "app/app_export.h"
#include "app/ui/laid_line.h"
#include "app/ui/layout_memo.h"
#include "app/ui/scroll_cue.h"

#include <QHash>
#include <QRectF>
#include <QWidget>

namespace orvex {

class FinancialHistoryController;

// The painted history table: the metric column, the period columns newest first in a strip
// that scrolls sideways (wheel or drag), a filler up to the full width, and the growth column.
class ORVEX_APP_EXPORT FinancialHistoryTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMetricWidth = 210;
    static constexpr int kPeriodWidth = 86;
    static constexpr int kGrowthWidth = 120;
    static constexpr int kHeaderHeight = 22;
    static constexpr int kRowHeight = 28;
    static constexpr int kRows = 22;

    explicit FinancialHistoryTable(FinancialHistoryController &history, QWidget *parent = nullptr);

    int growthWidth() const;
    // The row under a point: 1 to 22, or 0 for the header and nothing outside.
    std::optional<int> rowAt(int y) const;
    // Every cell's text for a row (metric label, periods newest first, growth), for tests.
    QStringList rowTexts(int row) const;
    int stripOffset() const { return _offset; }
    // Periods lie beyond the strip's start (newer) or end (older): a scroll button shows there.
    bool canScrollLeft() const { return _offset > 0; }
    bool canScrollRight() const { return _offset < maxOffset(); }
    // The scroll buttons shown in the header.
    QList<QRectF> cueDiscs() const;
    // Where a header label is drawn (0 the metric column, then the periods newest first, then
    // the growth column), clear of the scroll buttons; none for a period outside the strip.
    std::optional<QRectF> headerLabelBox(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF stripHeader() const;
    std::optional<ScrollCueSide> cueAt(const QPoint &point) const;
    // The whole text of a cut metric label under a point, else empty.
    QString cutTextAt(const QPoint &point) const;
    int stripWidth() const;
    int maxOffset() const;
    void scrollBy(int dx);
    // Cell texts are laid out once and placed on every later frame (hover repaints the table).
    struct LineKey {
        QString text;
        qreal size;
        int weight;
        int width;
        bool operator==(const LineKey &) const = default;
        friend size_t qHash(const LineKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.size, key.weight, key.width);
        }
    };
    const LaidLine &laidCell(const LineKey &key, const QFont &font) const;

    FinancialHistoryController &_history;
    int _offset = 0;
    std::optional<int> _dragX;
    bool _dragged = false;
    // Texts of earlier answers go once the table has seen a few of them.
    static constexpr qsizetype kLaidCells = 4096;
    mutable LayoutMemo<LineKey, LaidLine> _laidCells {kLaidCells};
};

} // namespace orvex
