/*
 * Paints a table of financial metrics as a single widget: a fixed metric column at the left, a
 * growth column at the right and a strip of periods that scrolls between them. Row 0 is the header
 * and row n is kRowDefs[n - 1]. Periods, growth, range, hovered and pinned row come from the
 * controller, whose rowsChanged signal triggers a repaint, and the mouse handlers report back to
 * it. The widget holds the scroll offset and drag state. The periods are reversed here, so a
 * growing offset moves towards older ones.
 */
#include "app/stock/financials/financial_history_table.h"

#include "app/stock/financials/financial_history.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace orvex {

namespace {

enum class Kind { header, primary, sub, warning, realFcf, signColoured };

using Value = std::optional<double> FinancialPeriod::*;

// Drives both painting and rowTexts: field selects the value, format its text and kind its look.
// growthKey must be a key that growthRates fills, and average marks rows whose growth cell holds a
// mean instead of a compound rate.
struct RowDef {
    const char16_t *label;
    Kind kind;
    Value field;
    enum class Format { currency, percent, plusPercent, eps, negatedCurrency } format;
    const char16_t *growthKey; // nullptr: no growth ("—")
    bool average = false;
};

using F = RowDef::Format;
using P = FinancialPeriod;

// The order is the row order on screen, and pinned and hovered row numbers refer to it. paintEvent
// also singles out row 2, so moving YoY Growth away from the second entry changes how its label
// looks. The spaces before a label are its indentation.
const RowDef kRowDefs[FinancialHistoryTable::kRows] {
    {u"REVENUE", Kind::primary, &P::revenue, F::currency, u"revenue"},
    {u"  YoY Growth", Kind::signColoured, &P::revenueGrowth, F::plusPercent, nullptr},
    {u"GROSS PROFIT", Kind::primary, &P::grossProfit, F::currency, u"gross_profit"},
    {u"  Gross Margin %", Kind::sub, &P::grossMargin, F::percent, nullptr},
    {u"OPERATING INCOME", Kind::primary, &P::operatingIncome, F::currency, u"operating_income"},
    {u"  Operating Margin %", Kind::sub, &P::operatingMargin, F::percent, nullptr},
    {u"NET INCOME (EARNINGS)", Kind::primary, &P::netIncome, F::currency, u"net_income"},
    {u"  Net Margin %", Kind::sub, &P::netMargin, F::percent, nullptr},
    {u"DILUTED EPS", Kind::primary, &P::epsDiluted, F::eps, u"eps_diluted"},
    {u"FREE CASH FLOW (REPORTED)", Kind::primary, &P::freeCashFlow, F::currency, u"free_cash_flow"},
    {u"  FCF Margin %", Kind::sub, &P::fcfMargin, F::percent, nullptr},
    {u"  Less: Stock-Based Comp (SBC)", Kind::warning, &P::stockBasedCompensation,
        F::negatedCurrency, u"stock_based_compensation"},
    {u"    SBC % of Revenue", Kind::sub, &P::sbcMargin, F::percent, nullptr},
    {u"REAL FCF (FCF - SBC)", Kind::realFcf, &P::realFreeCashFlow, F::currency,
        u"real_free_cash_flow"},
    {u"  Real FCF Margin %", Kind::sub, &P::realFcfMargin, F::percent, nullptr},
    {u"  SBC Dilution (% of FCF)", Kind::sub, &P::sbcPercentOfFcf, F::percent, nullptr},
    {u"CASH & ST INVESTMENTS", Kind::primary, &P::cash, F::currency, u"cash_and_st_investments"},
    {u"TOTAL DEBT", Kind::primary, &P::totalDebt, F::currency, u"total_debt"},
    {u"NET CASH / (DEBT)", Kind::signColoured, &P::netCash, F::currency, nullptr},
    {u"STOCKHOLDERS' EQUITY", Kind::primary, &P::equity, F::currency, u"total_stockholders_equity"},
    {u"RETURN ON EQUITY (ROE)", Kind::primary, &P::roe, F::percent, u"roe", true},
    {u"RETURN ON CAP EMPLOYED (ROCE)", Kind::primary, &P::roce, F::percent, u"roce", true},
};

QString periodText(const RowDef &def, const FinancialPeriod &period)
{
    const std::optional<double> value = period.*def.field;
    switch (def.format) {
    case F::currency:
        return history::formatCurrency(value);
    case F::percent:
        return history::formatPercent(value);
    case F::plusPercent:
        return history::formatPercent(value, true);
    case F::eps:
        return history::formatEps(value);
    case F::negatedCurrency:
        // SBC is an outflow: its magnitude is shown after one minus sign, whatever sign it
        // was stored with.
        return value ? QStringLiteral("-") + history::formatCurrency(std::abs(*value))
                     : QStringLiteral("—");
    }
    return {};
}

// Gives nothing both for a row without a key and for a key without a rate; either shows as a dash.
std::optional<double> growthOf(const RowDef &def, const QHash<QString, double> &growth)
{
    if (!def.growthKey)
        return std::nullopt;
    const auto found = growth.constFind(QString::fromUtf16(def.growthKey));
    return found == growth.cend() ? std::nullopt : std::optional<double>(*found);
}

QString growthText(const RowDef &def, const QHash<QString, double> &growth)
{
    const auto value = growthOf(def, growth);
    return def.average ? history::formatAvg(value) : history::formatPercent(value, true);
}

struct CellLook {
    QColor color;
    int weight;
    qreal size;
};

CellLook lookOf(Kind kind, bool pinned)
{
    switch (kind) {
    case Kind::header:
        return {muted(), 600, 10};
    case Kind::realFcf:
        return {accent(), 700, 12};
    case Kind::warning:
        return {pick(QColor(0xB45309), warningAmber()), pinned ? 600 : 500, 12};
    case Kind::primary:
    case Kind::signColoured:
        return {pinned ? pick(QColor(0x095349), QColor(0xB8E6DC)) : ink(), 700, 12};
    case Kind::sub:
        return {
            pinned ? pick(QColor(0x2B4C45), QColor(0xA6D3CA)) : muted(), pinned ? 500 : 400, 11};
    }
    return {ink(), 400, 12};
}

} // namespace

FinancialHistoryTable::FinancialHistoryTable(FinancialHistoryController &history, QWidget *parent)
    : QWidget(parent), _history(history)
{
    setObjectName(QStringLiteral("fin-history-table"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(
        &history, &FinancialHistoryController::rowsChanged, this, qOverload<>(&QWidget::update));
}

// A width of 0 hides the growth column for 8Q, and the strip takes over its space.
int FinancialHistoryTable::growthWidth() const
{
    return _history.range() == QLatin1String("8Q") ? 0 : kGrowthWidth;
}

// Asks for room for all periods, while minimumSizeHint asks for just one; in between, the strip
// scrolls.
QSize FinancialHistoryTable::sizeHint() const
{
    return {kMetricWidth + kPeriodWidth * int(_history.periods().size()) + growthWidth(),
        kHeaderHeight + kRows * kRowHeight};
}

QSize FinancialHistoryTable::minimumSizeHint() const
{
    return {kMetricWidth + kPeriodWidth + growthWidth(), kHeaderHeight + kRows * kRowHeight};
}

std::optional<int> FinancialHistoryTable::rowAt(int y) const
{
    if (y < 0 || y >= kHeaderHeight + kRows * kRowHeight)
        return std::nullopt;
    // The range test above keeps the result between 0 and kRows, so callers may index kRowDefs
    // with row - 1 once they have ruled out 0.
    return y < kHeaderHeight ? 0 : 1 + (y - kHeaderHeight) / kRowHeight;
}

// Texts come in screen order: metric, periods from the last to the first, growth. row must lie
// between 0 and kRows, as it is not checked here.
QStringList FinancialHistoryTable::rowTexts(int row) const
{
    QList<FinancialPeriod> periods = _history.periods();
    std::reverse(periods.begin(), periods.end());
    QStringList texts;
    if (row == 0) {
        texts.append(QStringLiteral("METRIC"));
        for (const FinancialPeriod &period : periods)
            texts.append(period.label);
        texts.append(QStringLiteral("CAGR"));
        return texts;
    }
    const RowDef &def = kRowDefs[row - 1];
    texts.append(QString::fromUtf16(def.label));
    for (const FinancialPeriod &period : periods)
        texts.append(periodText(def, period));
    texts.append(growthText(def, _history.growth()));
    return texts;
}

int FinancialHistoryTable::stripWidth() const
{
    return std::max(0, width() - kMetricWidth - growthWidth());
}

int FinancialHistoryTable::maxOffset() const
{
    // The part of the periods that does not fit; 0 means there is nothing to scroll.
    return std::max(0, int(_history.periods().size()) * kPeriodWidth - stripWidth());
}

// A positive dx moves towards older periods. The clamp stops at both ends, and no repaint is asked
// for when nothing moved.
void FinancialHistoryTable::scrollBy(int dx)
{
    const int next = std::clamp(_offset + dx, 0, maxOffset());
    if (next != _offset) {
        _offset = next;
        update();
    }
}

QRectF FinancialHistoryTable::stripHeader() const
{
    return QRectF(kMetricWidth, 0, stripWidth(), kHeaderHeight);
}

QList<QRectF> FinancialHistoryTable::cueDiscs() const
{
    QList<QRectF> discs;
    if (canScrollLeft())
        discs.append(
            scrollCueDisc(scrollCueBox(stripHeader(), ScrollCueSide::left), ScrollCueSide::left));
    if (canScrollRight())
        discs.append(
            scrollCueDisc(scrollCueBox(stripHeader(), ScrollCueSide::right), ScrollCueSide::right));
    return discs;
}

// Where a column's header label may sit: 0 is the metric column, then one column per period, and
// anything higher is the growth column. A period gets only its visible part, kept clear of the
// scroll buttons, and nothing when it is scrolled out.
std::optional<QRectF> FinancialHistoryTable::headerLabelBox(int column) const
{
    const int periods = int(_history.periods().size());
    if (column == 0)
        return QRectF(8, 0, kMetricWidth - 16, kHeaderHeight);
    if (column > periods)
        return QRectF(kMetricWidth + stripWidth() + 8, 0, growthWidth() - 16, kHeaderHeight);
    const QRectF cell(kMetricWidth - _offset + (column - 1) * kPeriodWidth + 8, 0,
        kPeriodWidth - 16, kHeaderHeight);
    const QRectF shown = cell.intersected(stripHeader());
    if (shown.width() <= 0)
        return std::nullopt;
    return clearOfScrollCues(shown, cueDiscs());
}

// A button counts only while its side can scroll, the same condition under which it is painted.
std::optional<ScrollCueSide> FinancialHistoryTable::cueAt(const QPoint &point) const
{
    for (const ScrollCueSide side : {ScrollCueSide::left, ScrollCueSide::right}) {
        const bool shown = side == ScrollCueSide::left ? canScrollLeft() : canScrollRight();
        if (shown && scrollCueBox(stripHeader(), side).contains(point))
            return side;
    }
    return std::nullopt;
}

// Gives the full label when the metric column elides it, otherwise an empty string. The width
// leaves out 8 pixels of padding on both sides, as drawCell does for an unpinned row.
QString FinancialHistoryTable::cutTextAt(const QPoint &point) const
{
    const auto row = rowAt(point.y());
    if (!row || *row == 0 || point.x() >= kMetricWidth)
        return {};
    const RowDef &def = kRowDefs[*row - 1];
    const QString label = QString::fromUtf16(def.label);
    const CellLook look = lookOf(def.kind == Kind::signColoured ? Kind::primary : def.kind, false);
    const LaidLine laid = layOutLine(label, textFont({look.size, look.weight}), kMetricWidth - 16);
    return laid.elided ? label.trimmed() : QString();
}

// Caches text layout, so scrolling and hovering can repaint without laying out the same strings
// again. The font must match the size and weight in the key. Colour is not part of the key because
// it is set on the painter.
const LaidLine &FinancialHistoryTable::laidCell(const LineKey &key, const QFont &font) const
{
    if (const LaidLine *found = _laidCells.find(key))
        return *found;
    return _laidCells.insert(key, layOutLine(key.text, font, key.width));
}

void FinancialHistoryTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QList<FinancialPeriod> periods = _history.periods();
    std::reverse(periods.begin(), periods.end());
    const QHash<QString, double> growth = _history.growth();
    const int growthW = growthWidth();
    const int strip = stripWidth();
    const int growthX = kMetricWidth + strip;
    // The period list may have shrunk since the last scroll, so the offset is brought back into
    // range before anything below uses it.
    _offset = std::min(_offset, maxOffset());
    const auto pinned = _history.pinnedRow();
    const auto hovered = _history.hoverRow();
    const QColor columnLine = pick(QColor(0xF0F0ED), QColor(0x232927));

    const QList<QRectF> discs = cueDiscs();
    // Paints one cell: background, then bottom line or pinned edges, then text. label marks a
    // metric name, which takes no sign colour; metricColumn adds the accent bar of a pinned row;
    // besideCues is for header cells that can lie under a scroll button.
    const auto drawCell = [&](QRect rect, const QString &text, Kind kind, int row, bool label,
                              bool metricColumn, bool besideCues = false) {
        const bool isPinned = row > 0 && pinned == row;
        const bool isHovered = row > 0 && hovered == row;
        const bool realFcf = kind == Kind::realFcf;
        // Pinned is tested first, so it wins over hovered. An ordinary cell leaves this colour
        // invalid and paints no background.
        QColor background;
        if (isPinned)
            background = realFcf ? pick(QColor(0xD5EEE7), QColor(0x21443D))
                                 : pick(QColor(0xE6F4F1), QColor(0x1C3631));
        else if (isHovered)
            background = realFcf ? pick(QColor(0xDEEFE9), QColor(0x1C3A34))
                                 : pick(QColor(0xF4F9F8), QColor(0x1A2E2B));
        else if (kind == Kind::header)
            background = paper();
        else if (realFcf)
            background = faintTeal();
        if (background.isValid())
            painter.fillRect(rect, background);
        if (isPinned) {
            const QColor edge = pick(QColor(0x88C9BE), QColor(0x2F6B60));
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), edge);
            painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), edge);
            if (metricColumn)
                painter.fillRect(QRectF(rect.left(), rect.top(), 3.5, rect.height()), accent());
        } else {
            painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), line());
        }
        CellLook look = lookOf(kind, isPinned);
        if (kind == Kind::signColoured && !label) {
            // A missing value is no sign: it stays neutral.
            const bool missing = text == QStringLiteral("—");
            // The sign is read from the formatted text, where a leading minus marks a negative
            // value. Zero takes the positive colour.
            const bool negativeValue = text.startsWith(QLatin1Char('-'));
            look = {missing         ? muted()
                    : negativeValue ? negative()
                                    : positive(),
                isPinned ? 700 : 600, 12};
        }
        painter.setPen(look.color);
        const QFont font = textFont({look.size, look.weight});
        painter.setFont(font);
        // A pinned label starts 1 pixel after the 3.5-pixel accent bar.
        const qreal left = metricColumn && isPinned ? 4.5 : 8;
        QRectF textRect = QRectF(rect).adjusted(left, 0, -8, 0);
        // A header label beside a scroll button moves clear of it.
        if (besideCues)
            textRect = clearOfScrollCues(textRect, discs);
        placeLine(painter, laidCell({text, look.size, look.weight, int(textRect.width())}, font),
            textRect, !label);
    };

    const auto rowRect = [](int row) {
        return row == 0 ? QRect(0, 0, 0, kHeaderHeight)
                        : QRect(0, kHeaderHeight + (row - 1) * kRowHeight, 0, kRowHeight);
    };
    // Period strip first, clipped, so the fixed columns sit above it.
    painter.save();
    // Without the clip, half-scrolled cells would spill into the fixed columns, and their text
    // would show through there because ordinary cells paint no background.
    painter.setClipRect(kMetricWidth, 0, strip, height());
    // Fills what the periods leave free, so row backgrounds and lines run on to the growth column.
    // There is a filler only when all periods fit, and the offset is then 0.
    const int filler = std::max(0, strip - int(periods.size()) * kPeriodWidth);
    for (int row = 0; row <= kRows; ++row) {
        const Kind kind = row == 0 ? Kind::header : kRowDefs[row - 1].kind;
        QRect rect = rowRect(row);
        int x = kMetricWidth - _offset;
        for (const FinancialPeriod &period : periods) {
            // Periods scrolled out of the strip are clipped away: they cost no text work.
            if (x + kPeriodWidth > kMetricWidth && x < kMetricWidth + strip) {
                // setLeft moves only the left edge and setWidth then counts from it, so the two
                // must stay in this order.
                rect.setLeft(x);
                rect.setWidth(kPeriodWidth);
                drawCell(rect, row == 0 ? period.label : periodText(kRowDefs[row - 1], period),
                    kind, row, false, false, row == 0);
                painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), columnLine);
            }
            // Advances for skipped periods too, so x ends where the filler starts.
            x += kPeriodWidth;
        }
        if (filler > 0) {
            rect.setLeft(x);
            rect.setWidth(filler);
            drawCell(rect, QString(), row == 0 ? Kind::header : Kind::sub, row, false, false);
        }
    }
    // Painted after the cells but inside the clip, so the buttons lie over the header labels and
    // not over the fixed columns.
    if (canScrollLeft())
        paintScrollCue(
            painter, scrollCueBox(stripHeader(), ScrollCueSide::left), ScrollCueSide::left);
    if (canScrollRight())
        paintScrollCue(
            painter, scrollCueBox(stripHeader(), ScrollCueSide::right), ScrollCueSide::right);
    painter.restore();
    for (int row = 0; row <= kRows; ++row) {
        const RowDef *def = row == 0 ? nullptr : &kRowDefs[row - 1];
        QRect rect = rowRect(row);
        rect.setLeft(0);
        rect.setWidth(kMetricWidth);
        // A sign-coloured row colours its values, not its name: in row 2, YoY Growth, the name
        // looks like a sub row, and in NET CASH / (DEBT) like a primary one.
        const Kind labelKind = !def           ? Kind::header
            : def->kind == Kind::signColoured ? (row == 2 ? Kind::sub : Kind::primary)
                                              : def->kind;
        drawCell(rect, def ? QString::fromUtf16(def->label) : QStringLiteral("METRIC"), labelKind,
            row, true, true);
        if (growthW > 0) {
            rect.setLeft(growthX);
            rect.setWidth(growthW);
            Kind kind = Kind::header;
            if (def) {
                // A dash gets the quieter sub look. Stock-based compensation and real cash flow
                // keep the look of their row, and other rates are primary.
                kind = !growthOf(*def, growth)                                 ? Kind::sub
                    : def->kind == Kind::warning || def->kind == Kind::realFcf ? def->kind
                                                                               : Kind::primary;
            }
            drawCell(rect, def ? growthText(*def, growth) : QStringLiteral("CAGR"), kind, row,
                false, false);
        }
    }
    const int bottom = kHeaderHeight + kRows * kRowHeight;
    // Drawn last, because the cell backgrounds of the two fixed columns would cover these lines.
    painter.fillRect(QRect(kMetricWidth - 1, 0, 1, bottom), line());
    if (growthW > 0)
        painter.fillRect(QRect(growthX, 0, 1, bottom), line());
}

void FinancialHistoryTable::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Each move scrolls by the distance since the last one, so _dragX follows the pointer. Moving
    // left gives a positive dx and brings older periods in. The hovered row is not updated
    // meanwhile.
    if (_dragX) {
        const int dx = *_dragX - at.x();
        if (std::abs(dx) > 2)
            _dragged = true;
        scrollBy(dx);
        _dragX = at.x();
        return;
    }
    if (const auto row = rowAt(at.y()); row && *row > 0) {
        _history.setHoverRow(*row);
        const RowDef &def = kRowDefs[*row - 1];
        if (def.average && growthWidth() > 0 && at.x() >= kMetricWidth + stripWidth())
            QToolTip::showText(event->globalPosition().toPoint(),
                QStringLiteral("Period average (not CAGR)"), this);
    }
}

void FinancialHistoryTable::mousePressEvent(QMouseEvent *event)
{
    _dragX = event->position().toPoint().x();
    _dragged = false;
}

// A click takes effect on release, when it is known whether the pointer was dragged. A scroll
// button moves the strip by two columns, and a metric row toggles its pin.
void FinancialHistoryTable::mouseReleaseEvent(QMouseEvent *event)
{
    _dragX.reset();
    if (_dragged)
        return;
    if (const auto side = cueAt(event->position().toPoint())) {
        scrollBy((side == ScrollCueSide::left ? -2 : 2) * kPeriodWidth);
        return;
    }
    if (const auto row = rowAt(event->position().toPoint().y()); row && *row > 0)
        _history.togglePinnedRow(*row);
}

void FinancialHistoryTable::wheelEvent(QWheelEvent *event)
{
    // Pixel deltas take precedence where the device reports them. A plain wheel reports eighths of
    // a degree, and its usual notch of 120 becomes 30 pixels.
    const QPoint delta
        = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // Vertical movement counts only with Shift held and no horizontal movement.
    const int dx
        = delta.x() != 0 ? delta.x() : (event->modifiers() & Qt::ShiftModifier ? delta.y() : 0);
    if (dx == 0 || maxOffset() == 0) {
        // An ignored event goes on to the parent, so a surrounding scroll area can still scroll
        // vertically.
        event->ignore();
        return;
    }
    scrollBy(-dx);
    event->accept();
}

bool FinancialHistoryTable::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    QString tip;
    if (const auto side = cueAt(help->pos()))
        tip = side == ScrollCueSide::left ? QStringLiteral("Scroll to recent periods")
                                          : QStringLiteral("Scroll to older periods");
    else
        tip = cutTextAt(help->pos());
    // Elsewhere the growth column's own tip, shown on hover, stays.
    if (tip.isEmpty())
        return QWidget::event(event);
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void FinancialHistoryTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A wider strip lowers maxOffset, and a table scrolled to its end would otherwise keep an
    // offset past it until the next paint.
    _offset = std::min(_offset, maxOffset());
}

} // namespace orvex

#include "moc_financial_history_table.cpp"
