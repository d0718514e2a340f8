/*
 * Draws a table whose page supplies rows through setState and hears of clicks, paging and retries
 * by signals. A new state refreshes the loading strip, replaces body and footer as needed, and
 * ends in placeContent, which works out the column widths and sizes the content. Rows are built by
 * buildVisibleRows as scrolling or resizing brings them into view, and stay in _rows until the
 * body is replaced. Header and rows share one sideways scroller, so their columns stay lined up,
 * while a second scroller inside it moves the rows alone. The table paints the frame and header
 * band itself, behind children that leave their background unfilled.
 */
#include "app/admin/kit/admin_data_table.h"

#include "app/ui/compact_dropdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace orvex {

namespace {

constexpr int kHeaderHeight = 36;
constexpr int kStripHeight = 2;
constexpr int kCellPadding = 12;

// Automatic resizing is off because placeContent sizes the content by hand; the viewport stays
// unfilled so that what the table paints behind it shows through.
QScrollArea *bareScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// A cell's box: the column's width, padded, its content placed by the column's alignment.
void placeCell(QWidget *cell, QRect box, Qt::Alignment alignment)
{
    // A 120 px column leaves 96 px inside the padding, so a right-aligned cell with a 40 px hint
    // lands at x = 12 + 96 - 40 = 68. A cell whose horizontal policy may expand takes all 96 px
    // instead.
    const QRect inner = box.adjusted(kCellPadding, 0, -kCellPadding, 0);
    QSize size = cell->sizeHint().boundedTo(inner.size());
    if (cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag
        || cell->sizeHint().width() > inner.width())
        size.setWidth(inner.width());
    const QRect placed = QStyle::alignedRect(Qt::LeftToRight, alignment, size, inner);
    cell->setGeometry(placed);
}

} // namespace

// One body row: its cells side by side, a hairline below, clickable when the page asks.
class AdminTableRow : public QWidget {
public:
    AdminTableRow(int index, bool clickable, QWidget *parent)
        : QWidget(parent), _index(index), _clickable(clickable)
    {
        setObjectName(QStringLiteral("admin-table-row-%1").arg(index));
        if (clickable) {
            setCursor(Qt::PointingHandCursor);
            setAttribute(Qt::WA_Hover);
        }
    }

    std::function<void(int)> onClick;
    // One cell per column, in column order, because place() pairs them with widths and columns by
    // position.
    QList<QWidget *> cells;

    void place(const QList<qreal> &widths, const QList<AdminColumn> &columns)
    {
        qreal x = 0;
        for (int c = 0; c < cells.size(); ++c) {
            // Both edges are rounded rather than the width, so neighbours meet without a gap or
            // overlap: two widths of 100.4 give edges at 0, 100 and 201, hence boxes of 100 and
            // 101 px. The last pixel of height is left to the hairline.
            const QRect box(int(std::round(x)), 0,
                int(std::round(x + widths[c])) - int(std::round(x)), height() - 1);
            placeCell(cells[c], box, columns[c].alignment);
            x += widths[c];
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (_clickable && underMouse())
            painter.fillRect(rect(), faintTeal());
        painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the row cancels the click, as with a button.
        if (_clickable && event->button() == Qt::LeftButton && rect().contains(event->pos())
            && onClick)
            onClick(_index);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

private:
    int _index;
    bool _clickable;
};

AdminDataTable::AdminDataTable(QList<AdminColumn> columns, AdminTableLook look, QWidget *parent)
    : QWidget(parent), _columns(std::move(columns)), _look(std::move(look))
{
    setObjectName(QStringLiteral("admin-table"));
    auto *column = new QVBoxLayout(this);
    // Leaves one pixel on each side for the frame that paintEvent draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    _hscroll = bareScrollArea(this);
    _hscroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _hscroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _hscroll->viewport()->installEventFilter(this);
    column->addWidget(_hscroll, 1);

    _content = new QWidget;
    _content->setObjectName(QStringLiteral("admin-table-content"));
    auto *stack = new QVBoxLayout(_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    _header = buildHeader();
    stack->addWidget(_header);
    _strip = new QWidget;
    _strip->setFixedHeight(kStripHeight);
    auto *stripRow = new QVBoxLayout(_strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(_strip);
    _bodySlot = new QVBoxLayout;
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(_bodySlot, 1);
    _hscroll->setWidget(_content);
    // Has to follow setWidget, which turns background filling on; a filled content widget would
    // cover the header band.
    _content->setAutoFillBackground(false);

    // Comes last because it runs rebuildBody, rebuildFooter and placeContent, which use the
    // header, strip and body slot made above.
    setState({.loading = true});
}

// The labels get no layout: placeContent finds them as the header's direct StyledText children and
// matches them to widths by order, so another such child would shift the columns.
QWidget *AdminDataTable::buildHeader()
{
    auto *header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    header->setAutoFillBackground(false);
    for (const AdminColumn &column : _columns) {
        auto *label = new StyledText(column.label, {12, 600}, &muted, header);
        label->setAlignment(column.alignment);
    }
    return header;
}

void AdminDataTable::setState(const AdminTableState &state)
{
    // Compares with the previous state, so it has to be worked out before _state is overwritten.
    const bool rowsChanged = state.rowCount != _state.rowCount || !_rowsHost
        || state.error != _state.error || state.loading != _state.loading;
    _state = state;
    // The thin bar shows a reload over rows already on screen.
    QLayout *strip = _strip->layout();
    while (QLayoutItem *item = strip->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_state.loading && _state.rowCount > 0 && !_state.error) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("admin-table-refreshing"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(kStripHeight);
        strip->addWidget(bar);
    }
    // A finished load rebuilds the body even at the same row count, since the cells may show other
    // data. Existing rows are kept only when one loading state follows another with the same count
    // and error.
    if (rowsChanged || !_state.loading)
        rebuildBody();
    rebuildFooter();
    placeContent();
}

void AdminDataTable::rebuildBody()
{
    // Deletion is deferred because a new state may be set from inside a row's click or the failure
    // panel's retry, whose widget must outlive its own handler.
    if (_body)
        _body->deleteLater();
    _body = nullptr;
    // The row widgets are children of the old _rowsHost and go with it, so only the pointers are
    // dropped.
    _rows.clear();
    _rowScroll = nullptr;
    _rowsHost = nullptr;
    // The order sets the priority: a failure hides any rows, and the ring shows only when loading
    // has no rows to keep on screen.
    if (_state.error) {
        _body = new FailurePanel(*_state.error, [this] { Q_EMIT retryRequested(); });
    } else if (_state.rowCount == 0 && _state.loading) {
        _body = new QWidget;
        _body->setObjectName(QStringLiteral("admin-table-loading"));
        auto *centre = new QVBoxLayout(_body);
        centre->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignCenter);
    } else if (_state.rowCount == 0) {
        _body = new EmptyState(_look.emptyIcon, _look.emptyTitle,
            _state.emptyMessage.isEmpty() ? _look.emptyMessage : _state.emptyMessage);
        _body->setObjectName(QStringLiteral("admin-table-empty"));
    } else {
        // No row is made here, as the host has no size yet; setState calls placeContent
        // afterwards, which sizes it and fills the view.
        _rowScroll = bareScrollArea(nullptr);
        _rowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _rowsHost = new QWidget;
        _rowScroll->setWidget(_rowsHost);
        _rowsHost->setAutoFillBackground(false);
        connect(_rowScroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AdminDataTable::buildVisibleRows);
        _rowScroll->viewport()->installEventFilter(this);
        _body = _rowScroll;
    }
    _bodySlot->addWidget(_body);
}

void AdminDataTable::rebuildFooter()
{
    delete _footer;
    _footer = nullptr;
    if (!_state.pagination || _state.error)
        return;
    const AdminPagination &paging = *_state.pagination;
    _footer = new QWidget(this);
    _footer->setObjectName(QStringLiteral("admin-table-footer"));
    auto *row = new QHBoxLayout(_footer);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(0);
    auto *range = new StyledText(paging.rangeText(), {12, 400}, &muted);
    range->setObjectName(QStringLiteral("admin-table-range"));
    row->addWidget(range);
    row->addStretch(1);
    if (_look.sizeChoosable && !paging.pageSizes.isEmpty()) {
        row->addWidget(new StyledText(QStringLiteral("Rows"), {12, 400}, &muted));
        row->addSpacing(8);
        QList<CompactDropdownItem> sizes;
        for (qint64 size : paging.pageSizes)
            sizes.append({QString::number(size), QString::number(size), QVariant(size)});
        // A page size that is not among the choices leaves the dropdown without a current item,
        // and then any choice is reported.
        const std::optional<QVariant> current = paging.pageSizes.contains(paging.pageSize)
            ? std::optional(QVariant(paging.pageSize))
            : std::nullopt;
        auto *dropdown
            = new CompactDropdown(sizes, current, [this, current](const QVariant &chosen) {
                  if (!current || chosen != *current)
                      Q_EMIT pageSizeChosen(chosen.toLongLong());
              });
        dropdown->setObjectName(QStringLiteral("admin-table-page-size"));
        row->addWidget(dropdown);
        row->addSpacing(16);
    }
    auto *pageText = new StyledText(paging.pageText(), {12, 400}, &muted);
    pageText->setObjectName(QStringLiteral("admin-table-page"));
    row->addWidget(pageText);
    row->addSpacing(4);
    // The target page is fixed when the button is made (on page 3, 2 and 4), so the footer has to
    // be rebuilt with each state. Without _look.pageable both buttons stay disabled.
    const auto pageButton
        = [&](char32_t glyph, const char *key, const QString &tip, bool enabled, qint64 target) {
              auto *button = new KitIconButton(glyph, &ink);
              button->setObjectName(QLatin1String(key));
              button->setToolTip(tip);
              button->setEnabled(enabled && _look.pageable);
              connect(button, &QAbstractButton::clicked, this,
                  [this, target] { Q_EMIT pageRequested(target); });
              row->addWidget(button);
          };
    pageButton(0xE5CB, "admin-table-prev", QStringLiteral("Previous page"), paging.page > 1,
        paging.page - 1);
    pageButton(
        0xE5CC, "admin-table-next", QStringLiteral("Next page"), paging.hasNext(), paging.page + 1);
    static_cast<QVBoxLayout *>(layout())->addWidget(_footer);
}

void AdminDataTable::placeContent()
{
    // Measures the scroller and not its viewport, so that a scroll bar coming or going cannot
    // change the widths.
    const qreal available = _hscroll->width();
    QList<AdminColumnSize> sizes;
    for (const AdminColumn &column : _columns)
        sizes.append(column.size);
    _widths = adminColumnWidths(sizes, available);
    qreal tableWidth = 0;
    for (qreal width : _widths)
        tableWidth += width;
    const bool scrolls = adminTableScrolls(tableWidth, available);
    _hscroll->setObjectName(scrolls ? QStringLiteral("admin-table-hscroll") : QString());
    const int contentWidth = scrolls ? int(std::ceil(tableWidth)) : int(available);
    // The outer scroller never shows a vertical bar, so the content must give up the height its
    // horizontal bar takes, or the bottom would be cut off.
    const int barHeight = scrolls ? _hscroll->horizontalScrollBar()->sizeHint().height() : 0;
    _content->resize(contentWidth, std::max(0, _hscroll->height() - barHeight));

    qreal x = 0;
    const QList<StyledText *> labels
        = _header->findChildren<StyledText *>(QString(), Qt::FindDirectChildrenOnly);
    for (int c = 0; c < labels.size(); ++c) {
        const QRect box(int(std::round(x)), 0, int(std::round(x + _widths[c])) - int(std::round(x)),
            kHeaderHeight - 1);
        labels[c]->setGeometry(box.adjusted(kCellPadding, 0, -kCellPadding, 0));
        x += _widths[c];
    }
    if (_rowsHost) {
        // The host gets the height of all rows, built or not, so the scroll bar's range is right
        // from the start: 200 rows of 44 px make 8800 px.
        _rowsHost->resize(contentWidth, _state.rowCount * _look.rowHeight);
        for (AdminTableRow *row : std::as_const(_rows)) {
            row->resize(contentWidth, _look.rowHeight);
            row->place(_widths, _columns);
        }
        // The new size may have uncovered rows that were not built before.
        buildVisibleRows();
    }
}

void AdminDataTable::buildVisibleRows()
{
    if (!_rowScroll || !_rowsHost)
        return;
    // Scrolled to 100 px in a 300 px viewport with 44 px rows, this spans 100 to 400 and builds
    // rows 2 to 9. Taking at least one row's height gives a viewport that has no height yet
    // something to show. rowHeight must be above zero, as it is the divisor.
    const int top = _rowScroll->verticalScrollBar()->value();
    const int bottom = top + std::max(_rowScroll->viewport()->height(), _look.rowHeight);
    const int first = std::max(0, top / _look.rowHeight);
    const int last = std::min(_state.rowCount - 1, bottom / _look.rowHeight);
    for (int i = first; i <= last; ++i) {
        if (_rows.contains(i))
            continue;
        auto *row = new AdminTableRow(i, _look.rowsClickable, _rowsHost);
        row->onClick = [this](int index) { Q_EMIT rowClicked(index); };
        for (const AdminColumn &column : _columns) {
            // The factory must return a widget, not null; the row becomes its parent and so its
            // owner.
            QWidget *cell = column.cell(i);
            cell->setParent(row);
            row->cells.append(cell);
        }
        row->setGeometry(0, i * _look.rowHeight, _rowsHost->width(), _look.rowHeight);
        row->place(_widths, _columns);
        // A child added to a parent that is already visible stays hidden until shown explicitly.
        row->show();
        _rows.insert(i, row);
    }
}

void AdminDataTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-pixel inset centres the one-pixel pen on whole pixels, which keeps the antialiased
    // border sharp.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(frame, surface());
    painter.setPen(line());
    painter.drawPath(frame);
    // The header's paper band and its hairline sit under the scroller's transparent viewport.
    const QPoint origin = _hscroll->mapTo(this, QPoint(0, 0));
    painter.fillRect(QRect(origin.x(), origin.y(), _hscroll->width(), kHeaderHeight - 1), paper());
    painter.fillRect(
        QRect(origin.x(), origin.y() + kHeaderHeight - 1, _hscroll->width(), 1), line());
    if (_footer)
        painter.fillRect(QRect(1, _footer->y(), width() - 2, 1), line());
}

void AdminDataTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

bool AdminDataTable::eventFilter(QObject *watched, QEvent *event)
{
    // Catches changes that leave the table's own size alone, such as a footer taking height from
    // the scroller. A replaced body still awaiting deletion no longer matches _rowScroll, so its
    // resizes are ignored.
    if (event->type() == QEvent::Resize) {
        if (watched == _hscroll->viewport())
            placeContent();
        else if (_rowScroll && watched == _rowScroll->viewport())
            buildVisibleRows();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvex

#include "moc_admin_data_table.cpp"
