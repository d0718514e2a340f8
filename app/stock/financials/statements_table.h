#pragma once

#include "app/app_export.h"
#include "app/stock/financials/financial_statements_controller.h"
#include "app/ui/laid_line.h"
#include "app/ui/palette.h"

#include <QFont>
#include <QWidget>

class QScrollBar;
class QVariantAnimation;

namespace orvex {

// Colours and weights of a row's label and values, by its type.
struct StatementRowLook {
    ColorGetter label;
    int labelWeight;
    ColorGetter value;
    int valueWeight;
};
StatementRowLook statementRowLook(StatementRowType type);

// The statements as one painted table: row labels and the Y/Y column fixed at the left, the
// period columns scrolling sideways beside them under an always-shown scroll bar.
class ORVEX_APP_EXPORT StatementsTable : public QWidget {
    Q_OBJECT
public:
    explicit StatementsTable(
        const FinancialStatementsController &statements, QWidget *parent = nullptr);

    // Reads rows, periods and sizes again from the controller.
    void rebuild();

    const StatementTableMetrics &metrics() const { return _metrics; }
    qsizetype rowCount() const { return _rows.size(); }
    int columnCount() const { return int(_periods.size()); }
    // The Y/Y text of a row and its colour role; empty for section headers.
    QString yoyText(int row) const { return _yoy.value(row).text; }
    ColorGetter yoyColor(int row) const { return _yoy.value(row).color; }
    QString cellText(int row, int column) const;
    QString periodLabel(int column) const;
    // Where a period's header label is drawn: its cell, clear of the scroll buttons.
    QRectF headerLabelBox(int column) const;
    // The scroll buttons shown in the header.
    QList<QRectF> cueDiscs() const;

    int scrollOffset() const;
    int maximumScrollOffset() const;
    // Moves the period columns at once, without animation.
    void setScrollOffset(int offset);
    bool canScrollLeft() const { return _canScrollLeft; }
    bool canScrollRight() const { return _canScrollRight; }
    // Two and a half columns towards the latest or the older periods, animated.
    void scrollLeft();
    void scrollRight();
    std::optional<int> hoverRow() const { return _hoverRow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void scrollFlagsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Yoy {
        QString text;
        ColorGetter color = &muted;
    };
    struct RowTexts {
        QFont labelFont;
        QFont valueFont;
        QFont yoyFont;
        LaidLine label;
        LaidLine yoy;
        QList<LaidLine> cells;
    };
    enum class Overlay { none, left, right };

    qreal leftWidth() const { return _metrics.labelWidth + _metrics.yoyWidth; }
    qreal periodAreaX() const { return leftWidth() + 1; }
    qreal tableHeight() const;
    std::optional<int> rowAt(qreal y) const;
    Overlay overlayAt(const QPointF &point) const;
    void animateTo(int target);
    void updateScrollFlags();
    void layoutScrollBar();
    QRectF cueBox(Overlay side) const;
    // The whole text of a cut label or cell under a point, else empty.
    QString cutTextAt(const QPointF &at) const;

    const FinancialStatementsController &_statements;
    StatementTableMetrics _metrics;
    QList<StatementRowDef> _rows;
    StatementPeriods _periods;
    std::shared_ptr<const StatementsAnswer> _answer;
    QList<Yoy> _yoy;
    QList<QStringList> _cells;
    QStringList _labels;
    QList<RowTexts> _prepared;
    QList<LaidLine> _preparedLabels;
    LaidLine _lineItemHeader;
    LaidLine _yoyHeader;
    QFont _headerFont;
    QScrollBar *_bar;
    QVariantAnimation *_glide;
    std::optional<int> _hoverRow;
    std::optional<qreal> _dragFrom;
    bool _canScrollLeft = false;
    bool _canScrollRight = true;
};

} // namespace orvex
