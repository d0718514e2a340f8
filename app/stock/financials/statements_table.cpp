/*
 * Runs a table of statement periods in which the period columns scroll sideways beside fixed line
 * item and year-over-year columns. rebuild takes the data from the controller and fills parallel
 * lists indexed by row and column, which hover, tooltips and size calculations then read; a change
 * of tab, scale, zoom or answer needs another rebuild. The scroll bar alone holds the horizontal
 * offset, so dragging, the wheel and the arrow glide all change the bar, and its valueChanged
 * signal refreshes the cues and repaints.
 */
#include "app/stock/financials/statements_table.h"

#include "app/ui/scroll_cue.h"
#include "app/ui/text_style.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace orvex {

namespace {

constexpr int kGlideMs = 250;
// Counted in period widths, so the step follows the zoom: with 100 px columns one arrow click
// moves 250 px.
constexpr qreal kStepColumns = 2.5;
// Offsets this close to an end count as being at it.
constexpr int kScrollSlack = 4;

// Condensed rows hold references into the answer's balance and cash-flow lists, so the answer must
// stay alive as long as the returned rows are used.
QList<StatementRowDef> rowsOf(StatementTab tab, const StatementsAnswer &answer)
{
    switch (tab) {
    case StatementTab::income:
        return incomeRows();
    case StatementTab::balance:
        return balanceRows();
    case StatementTab::cashflow:
        return cashFlowRows();
    case StatementTab::condensed:
        return condensedRows(answer.balance, answer.cashFlow);
    }
    return {};
}

const StatementPeriods &periodsOf(StatementTab tab, const StatementsAnswer &answer)
{
    if (tab == StatementTab::balance)
        return answer.balance;
    if (tab == StatementTab::cashflow)
        return answer.cashFlow;
    // The condensed tab takes its columns from the income periods, which its keyed rows read
    // directly.
    return answer.income;
}

} // namespace

StatementsTable::StatementsTable(const FinancialStatementsController &statements, QWidget *parent)
    : QWidget(parent),
      _statements(statements),
      _metrics(StatementTableMetrics::at(statements.zoom())),
      _bar(new QScrollBar(Qt::Horizontal, this)),
      _glide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("statements-table"));
    // Without tracking, move events arrive only while a button is down, and the hovered row would
    // not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _bar->setObjectName(QStringLiteral("statements-period-scrollbar"));
    QEasingCurve ease(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) by itself and must end at (1, 1); these control points make it
    // fast at first and slow toward the end.
    ease.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    _glide->setEasingCurve(ease);
    _glide->setDuration(kGlideMs);
    // The glide drives the bar, not the table, so animated steps take the same path as other
    // changes of the offset.
    connect(_glide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { _bar->setValue(qRound(value.toReal())); });
    connect(_bar, &QScrollBar::valueChanged, this, [this] {
        updateScrollFlags();
        update();
    });
    rebuild();
}

void StatementsTable::rebuild()
{
    _metrics = StatementTableMetrics::at(_statements.zoom());
    _answer = _statements.answer();
    // Static because condensed rows keep references to its empty lists after this function
    // returns.
    static const StatementsAnswer none;
    const StatementsAnswer &answer = _answer ? *_answer : none;
    const StatementTab tab = _statements.tab();
    _rows = rowsOf(tab, answer);
    _periods = periodsOf(tab, answer);
    const std::optional<int> prior = statementPriorYearIndex(_periods);
    const ScaleValue scale = _statements.scale();
    _yoy.clear();
    _cells.clear();
    for (const StatementRowDef &row : std::as_const(_rows)) {
        QStringList cells;
        if (row.type == StatementRowType::sectionHeader) {
            // Titles still get an empty entry, so that one index fits _rows, _yoy, _cells and
            // _prepared.
            _yoy.append(Yoy {});
        } else {
            const std::optional<double> ratio = statementYoyRatio(row, _periods, prior);
            // A missing ratio is muted, and a ratio of exactly 0 counts as positive.
            _yoy.append(Yoy {formatStatementYoy(ratio),
                !ratio ? &muted : (*ratio >= 0 ? &positive : &negative)});
            for (int column = 0; column < int(_periods.size()); ++column)
                cells.append(
                    formatStatementValue(row.format, statementValue(row, column, _periods), scale));
        }
        _cells.append(cells);
    }
    _labels.clear();
    for (const boost::json::object *period : std::as_const(_periods))
        _labels.append(statementPeriodLabel(*period));
    _headerFont = textFont({_metrics.columnHeaderText, 600, 0.6});
    const StatementTableMetrics &m = _metrics;
    const qreal cellWidth = m.periodWidth - 2 * m.cellPadding;
    _lineItemHeader
        = layOutLine(QStringLiteral("LINE ITEM"), _headerFont, m.labelWidth - m.cellPadding);
    _yoyHeader = layOutLine(QStringLiteral("Y/Y"), _headerFont, m.yoyWidth - m.cellPadding);
    _preparedLabels.clear();
    for (const QString &label : std::as_const(_labels))
        _preparedLabels.append(layOutLine(label, _headerFont, cellWidth));
    _prepared.clear();
    for (int i = 0; i < _rows.size(); ++i) {
        const StatementRowDef &row = _rows[i];
        const StatementRowLook look = statementRowLook(row.type);
        const bool section = row.type == StatementRowType::sectionHeader;
        RowTexts texts;
        texts.labelFont = section ? textFont({m.sectionText, 700, 0.6})
                                  : textFont({m.valueText, look.labelWeight});
        texts.valueFont = textFont({m.valueText, look.valueWeight});
        texts.yoyFont = textFont({m.valueText, row.type == StatementRowType::total ? 700 : 600});
        texts.label = layOutLine(
            row.label, texts.labelFont, m.labelWidth - m.cellPadding - m.indentOf(row.type));
        texts.yoy = layOutLine(_yoy[i].text, texts.yoyFont, m.yoyWidth - m.cellPadding);
        for (const QString &cell : std::as_const(_cells[i]))
            texts.cells.append(layOutLine(cell, texts.valueFont, cellWidth));
        _prepared.append(texts);
    }
    // The new rows may be fewer than before, and the old hover index would then point past the
    // end.
    if (_hoverRow && *_hoverRow >= _rows.size())
        _hoverRow.reset();
    setMinimumWidth(qCeil(_metrics.minimumWidth()));
    setFixedHeight(qCeil(tableHeight()) + _bar->sizeHint().height());
    // Called directly because new periods can change the scroll range without a resize event.
    layoutScrollBar();
    updateGeometry();
    update();
}

qreal StatementsTable::tableHeight() const
{
    qreal height = _metrics.columnHeaderHeight;
    for (const StatementRowDef &row : _rows)
        height += _metrics.rowHeight(row.type);
    return height;
}

// Positions out of range and section titles give an empty string, as QList::value falls back to a
// default.
QString StatementsTable::cellText(int row, int column) const
{
    return _cells.value(row).value(column);
}

QString StatementsTable::periodLabel(int column) const
{
    return _labels.value(column);
}

int StatementsTable::scrollOffset() const
{
    return _bar->value();
}

int StatementsTable::maximumScrollOffset() const
{
    return _bar->maximum();
}

void StatementsTable::setScrollOffset(int offset)
{
    // A running glide would overwrite the offset on its next tick. The bar itself limits the value
    // to its range.
    _glide->stop();
    _bar->setValue(offset);
}

void StatementsTable::layoutScrollBar()
{
    const qreal area = std::max<qreal>(0, width() - periodAreaX());
    const qreal content = _periods.size() * _metrics.periodWidth;
    _bar->setGeometry(
        qRound(periodAreaX()), qCeil(tableHeight()), qRound(area), _bar->sizeHint().height());
    // The offset counts pixels: eight periods of 100 px in a 500 px area give a maximum of 300,
    // and 0 when everything fits. A smaller range also pulls the current value back inside it.
    _bar->setRange(0, std::max(0, qCeil(content - area)));
    _bar->setPageStep(std::max(1, qRound(area)));
    _bar->setSingleStep(std::max(1, qRound(_metrics.periodWidth / 4)));
    // The maximum can change while the value stays, and valueChanged does not fire then.
    updateScrollFlags();
}

void StatementsTable::updateScrollFlags()
{
    const int offset = _bar->value();
    const bool left = offset > kScrollSlack;
    // With a maximum of 300 the right flag holds up to offset 295, and the left one from offset 5.
    const bool right = offset < _bar->maximum() - kScrollSlack;
    if (left == _canScrollLeft && right == _canScrollRight)
        return;
    _canScrollLeft = left;
    _canScrollRight = right;
    Q_EMIT scrollFlagsChanged();
}

// Starts from where the bar is now, so a click during a glide adds its step to the current offset,
// not to the earlier target.
void StatementsTable::animateTo(int target)
{
    _glide->stop();
    _glide->setStartValue(qreal(_bar->value()));
    _glide->setEndValue(qreal(std::clamp(target, 0, _bar->maximum())));
    _glide->start();
}

void StatementsTable::scrollLeft()
{
    animateTo(qRound(_bar->value() - kStepColumns * _metrics.periodWidth));
}

void StatementsTable::scrollRight()
{
    animateTo(qRound(_bar->value() + kStepColumns * _metrics.periodWidth));
}

QSize StatementsTable::sizeHint() const
{
    return {qCeil(periodAreaX() + _periods.size() * _metrics.periodWidth),
        qCeil(tableHeight()) + _bar->sizeHint().height()};
}

QSize StatementsTable::minimumSizeHint() const
{
    return {qCeil(_metrics.minimumWidth()), qCeil(tableHeight()) + _bar->sizeHint().height()};
}

void StatementsTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutScrollBar();
}

std::optional<int> StatementsTable::rowAt(qreal y) const
{
    qreal top = _metrics.columnHeaderHeight;
    if (y < top)
        return std::nullopt;
    for (int i = 0; i < _rows.size(); ++i) {
        top += _metrics.rowHeight(_rows[i].type);
        // Each row owns its top edge but not its bottom one, so a point on a border belongs to the
        // lower row.
        if (y < top)
            return i;
    }
    return std::nullopt;
}

StatementsTable::Overlay StatementsTable::overlayAt(const QPointF &point) const
{
    // Cues react only inside the header band and on a side that can still scroll; elsewhere a
    // press may start a drag.
    if (point.y() < 0 || point.y() >= _metrics.columnHeaderHeight)
        return Overlay::none;
    if (_canScrollLeft && cueBox(Overlay::left).contains(point))
        return Overlay::left;
    if (_canScrollRight && cueBox(Overlay::right).contains(point))
        return Overlay::right;
    return Overlay::none;
}

QRectF StatementsTable::cueBox(Overlay side) const
{
    const QRectF header(
        periodAreaX(), 0, std::max<qreal>(0, width() - periodAreaX()), _metrics.columnHeaderHeight);
    return scrollCueBox(header, side == Overlay::left ? ScrollCueSide::left : ScrollCueSide::right);
}

QList<QRectF> StatementsTable::cueDiscs() const
{
    QList<QRectF> discs;
    if (_canScrollLeft)
        discs.append(scrollCueDisc(cueBox(Overlay::left), ScrollCueSide::left));
    if (_canScrollRight)
        discs.append(scrollCueDisc(cueBox(Overlay::right), ScrollCueSide::right));
    return discs;
}

QRectF StatementsTable::headerLabelBox(int column) const
{
    const StatementTableMetrics &m = _metrics;
    // Scrolling moves the column left by the offset: column 3 of 100 px periods at offset 250
    // starts 50 px into the period area.
    const qreal x = periodAreaX() + column * m.periodWidth - _bar->value();
    return clearOfScrollCues(
        QRectF(x + m.cellPadding, 0, m.periodWidth - 2 * m.cellPadding, m.columnHeaderHeight),
        cueDiscs());
}

void StatementsTable::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (_dragFrom) {
        // The content follows the pointer: moving 30 px to the left raises the offset by 30. The
        // anchor then moves along, so the next event adds just its own distance.
        setScrollOffset(qRound(_bar->value() + *_dragFrom - at.x()));
        _dragFrom = at.x();
        return;
    }
    const std::optional<int> row = rowAt(at.y());
    if (row != _hoverRow) {
        _hoverRow = row;
        update();
    }
    setCursor(overlayAt(at) == Overlay::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void StatementsTable::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // Cues are tested before the drag because they lie over the period header, where a press would
    // otherwise start one.
    switch (overlayAt(at)) {
    case Overlay::left:
        scrollLeft();
        return;
    case Overlay::right:
        scrollRight();
        return;
    case Overlay::none:
        break;
    }
    if (event->button() == Qt::LeftButton && at.x() >= periodAreaX())
        _dragFrom = at.x();
}

void StatementsTable::mouseReleaseEvent(QMouseEvent *)
{
    _dragFrom.reset();
}

void StatementsTable::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (_hoverRow) {
        _hoverRow.reset();
        update();
    }
}

void StatementsTable::wheelEvent(QWheelEvent *event)
{
    // Sideways wheels move the periods; up and down belong to the page.
    const int sideways
        = event->pixelDelta().x() != 0 ? event->pixelDelta().x() : event->angleDelta().x() / 2;
    // An ignored event goes on to the parent, which lets the page scroll. Without pixel steps, a
    // common wheel notch of 120 becomes 60 px.
    if (sideways == 0) {
        event->ignore();
        return;
    }
    setScrollOffset(_bar->value() - sideways);
}

QString StatementsTable::cutTextAt(const QPointF &at) const
{
    const StatementTableMetrics &m = _metrics;
    const bool inPeriods = at.x() >= periodAreaX();
    // Truncation gives the column under the pointer: 30 px into the area at offset 150 with 100 px
    // periods is 180 / 100, so column 1. Left of the area the number has no meaning, hence the
    // inPeriods checks.
    const int column = int((at.x() - periodAreaX() + _bar->value()) / m.periodWidth);
    if (at.y() < m.columnHeaderHeight) {
        if (!inPeriods || column >= _labels.size())
            return {};
        // A label can lose text in two ways: shortened when it was laid out, or wider than the box
        // left for it at the present offset.
        const bool cut = _preparedLabels[column].elided
            || _preparedLabels[column].size.width() > headerLabelBox(column).width();
        return cut ? _labels[column] : QString();
    }
    const std::optional<int> row = rowAt(at.y());
    if (!row)
        return {};
    const RowTexts &texts = _prepared[*row];
    if (at.x() < m.labelWidth)
        return texts.label.elided ? _rows[*row].label : QString();
    // Section titles have no cells, so the size check covers them too.
    if (inPeriods && column < texts.cells.size() && texts.cells[column].elided)
        return _cells[*row][column];
    return {};
}

bool StatementsTable::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QPointF at = help->pos();
    QString tip;
    switch (overlayAt(at)) {
    case Overlay::left:
        // Periods run latest first, so the recent ones lie to the left.
        tip = QStringLiteral("Scroll to recent periods");
        break;
    case Overlay::right:
        tip = QStringLiteral("Scroll to older periods");
        break;
    case Overlay::none:
        if (at.y() < _metrics.columnHeaderHeight && at.x() >= leftWidth() - _metrics.yoyWidth
            && at.x() < leftWidth())
            tip = QStringLiteral("Latest period against the same period a year earlier");
        else
            tip = cutTextAt(at);
        break;
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    // Marks the event as handled, so no parent widget answers with a tip of its own.
    return true;
}

} // namespace orvex

#include "moc_statements_table.cpp"
