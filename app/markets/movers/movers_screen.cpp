/*
 * Draws the movers page from its controller's state: a loading ring, a failure, an empty state or
 * the three tables. Each changed signal discards the shown widget and builds a new one, while
 * sparklineChanged updates single cells of the current build, found by symbol. User actions go
 * back to the controller, whose signals then bring the new view. Since such an action can replace
 * the very widget that received the click, widgets are deleted through the event loop, and several
 * actions are queued as well.
 */
#include "app/markets/movers/movers_screen.h"

#include "app/core/market_polling.h"
#include "app/models/number_format.h"
#include "app/shared/page_navigator.h"
#include "app/ui/box_painting.h"
#include "app/ui/filled_box.h"
#include "app/ui/kit_button.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/metric_tile.h"
#include "app/ui/mini_sparkline.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The fixed columns take 580 pixels, the row margins 20 and the frame 2, which leaves 134 for the
// name at this width.
constexpr int kTableMinWidth = 736;
constexpr int kSparkBoxWidth = 96;

// One column of the table, used by the header row and the data rows alike, so that their cells
// line up. A column without a sort value gets a header that can't be clicked.
struct MoverColumn {
    const char *header;
    std::optional<MoverSortColumn> sort;
    int width; // 0: the remaining width
    Qt::Alignment align;
};

// The order is tied to the cell list in buildDataRow, which pairs cells with columns by index and
// treats indexes 1 and 2 specially. A new column must be added in both places.
const MoverColumn kColumns[] {{"#", MoverSortColumn::rank, 36, Qt::AlignLeft},
    {"Symbol", MoverSortColumn::symbol, 72, Qt::AlignLeft},
    {"Name", MoverSortColumn::name, 0, Qt::AlignLeft},
    {"1D", std::nullopt, kSparkBoxWidth, Qt::AlignLeft},
    {"Price", MoverSortColumn::price, 74, Qt::AlignRight},
    {"Change", MoverSortColumn::change, 74, Qt::AlignRight},
    {"% Change", MoverSortColumn::changePercent, 84, Qt::AlignRight},
    {"Volume", MoverSortColumn::volume, 72, Qt::AlignRight},
    {"Mkt Cap", MoverSortColumn::marketCap, 72, Qt::AlignRight}};

StyledText *text(const QString &value, ColorGetter color, qreal size, int weight,
    Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new StyledText(value, TextStyle {size, weight}, color);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// Gives a cell its column's fixed width, or a stretch of 1 when the width is 0, so that the name
// column takes up the remaining space.
void addCell(QHBoxLayout *row, const MoverColumn &column, QWidget *cell)
{
    if (column.width > 0)
        cell->setFixedWidth(column.width);
    row->addWidget(cell, column.width > 0 ? 0 : 1);
}

// A missing change is muted; zero takes the positive colour.
ColorGetter changeColour(std::optional<double> change)
{
    if (!change)
        return &muted;
    return *change >= 0 ? &positive : &negative;
}

// A row that opens its stock when clicked.
class MoverRow : public FilledBox {
public:
    // The last row is given no line colour, since the border of TableFrame already runs below it.
    MoverRow(bool last, std::function<void()> open)
        : FilledBox(&surface, last ? nullptr : &line), _open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the row, so a press that is dragged away opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Opened from the event loop: the page may be rebuilt by what it opens.
            QMetaObject::invokeMethod(this, _open, Qt::QueuedConnection);
        }
    }

private:
    std::function<void()> _open;
};

// A column title that reports clicks through its tap function. An empty ascending value means the
// table is not sorted by this column; otherwise the title is emphasised and followed by a glyph
// for the direction. An empty tap leaves the cell inert.
class HeaderCell : public QWidget {
public:
    HeaderCell(const MoverColumn &column, std::optional<bool> ascending, std::function<void()> tap)
        : _tap(std::move(tap))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 10, 4, 10);
        row->setSpacing(3);
        // The stretch goes before the title for right-aligned columns and after it for the others,
        // which pushes the title and its glyph to the proper side.
        if (column.align & Qt::AlignRight)
            row->addStretch(1);
        row->addWidget(text(
            QLatin1String(column.header), ascending ? &ink : &muted, 12, ascending ? 600 : 500));
        if (ascending)
            row->addWidget(new IconGlyph(*ascending ? 0xE5D8 : 0xE5DB, 13, &ink));
        if (!(column.align & Qt::AlignRight))
            row->addStretch(1);
        if (_tap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Queued because changing the sort rebuilds the page, this cell included, and the mouse
        // handler should have returned by then.
        if (_tap && event->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, _tap, Qt::QueuedConnection);
    }

private:
    std::function<void()> _tap;
};

// Draws a border around a table. The margin of 1 pixel keeps the content from covering the line,
// and the least width is what makes a narrow page scroll sideways.
class TableFrame : public QWidget {
public:
    explicit TableFrame(QWidget *content)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(content);
        setMinimumWidth(kTableMinWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), Qt::transparent, line(), 3);
    }
};

// Scrolls sideways only when the page is narrower than the table's least width.
class SidewaysScroll : public QScrollArea {
public:
    explicit SidewaysScroll(QWidget *table)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The height is fixed to that of the table, so vertical scrolling is left to the page
        // around it.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(table);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // The height comes from the table and not from the scroll area's own default, which knows
        // nothing of the number of rows.
        return {kTableMinWidth, widget()->sizeHint().height() + room()};
    }
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // The height depends on the width through room, so it is set again on each resize. Setting
        // it can cause another resize, but the width is then the same and the height settles.
        setFixedHeight(widget()->sizeHint().height() + room());
    }

private:
    // Space for the horizontal scroll bar: 12 pixels at a width of 700, none from 736 on, where
    // the table fits.
    int room() const { return width() < kTableMinWidth ? 12 : 0; }
};

// The number of rows of a section, framed on the paper colour.
class CountBadge : public QWidget {
public:
    explicit CountBadge(const QString &count) : _count(count), _font(textFont({12, 500}))
    {
        // The number is painted and not held by a label, so assistive tools get it from here.
        setAccessibleName(count);
        // Nine pixels stay free on each side of the text, so the badge grows with the number of
        // digits.
        setFixedSize(QFontMetrics(_font).horizontalAdvance(count) + 18, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), paper(), line(), 4);
        painter.setFont(_font);
        painter.setPen(muted());
        painter.drawText(rect(), Qt::AlignCenter, _count);
    }

private:
    QString _count;
    QFont _font;
};

// Wraps a widget so that it sits in the middle of whatever space it is given; the box becomes the
// parent of the child.
QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    (new QVBoxLayout(box))->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

MoversScreen::MoversScreen(const PageContext &context, MoversScreenOptions options, QWidget *parent)
    : QWidget(parent),
      _options(std::move(options)),
      _controller(new MoversController(context.api, context.marketStatus, _options.polling, this)),
      _loading(centred(new ProgressRing(24, 2, &accent)))
{
    setObjectName(QStringLiteral("movers-%1").arg(context.generation));
    _body = new QStackedLayout(this);
    // The loading page is built once and stays in the stack, unlike the other views, which are
    // built on each refresh.
    _body->addWidget(_loading);
    connect(_controller, &MoversController::changed, this, &MoversScreen::refresh);
    connect(_controller, &MoversController::sparklineChanged, this, &MoversScreen::showSparkline);
    // The controller started its load in its own constructor, before the signals were connected,
    // so this call shows the state it announced then.
    refresh();
}

MoversScreen::~MoversScreen() = default;

void MoversScreen::setActive(bool active)
{
    _controller->setActive(active);
}

void MoversScreen::refresh()
{
    if (_shown) {
        // Deleted later, because this may run inside a click on a button of the old view, such as
        // the one that reloads.
        _body->removeWidget(_shown);
        _shown->deleteLater();
    }
    // The cells belong to the view being dropped. Clearing them before the new build leaves just
    // the new cells registered.
    _sparkCells.clear();
    if (_controller->loading()) {
        _body->setCurrentWidget(_loading);
        return;
    }
    const auto reload = [this] { _controller->load(); };
    // A failure is shown even if the controller still holds earlier data; a later poll with fresh
    // data clears it and brings the tables back.
    if (_controller->error()) {
        _shown = new FailurePanel(*_controller->error(), reload);
    } else if (_controller->isEmpty()) {
        auto *button = new KitButton(KitButton::Kind::outlined, QStringLiteral("Refresh"));
        button->setGlyph(0xE5D5, 16);
        button->setObjectName(QStringLiteral("movers-empty-refresh"));
        connect(button, &QAbstractButton::clicked, this, reload);
        _shown = new EmptyState(0xE8E5, QStringLiteral("Market Movers"),
            QStringLiteral("Market data is loading. Please refresh in a moment."), button);
    } else {
        _shown = buildContent();
    }
    _body->addWidget(_shown);
    _body->setCurrentWidget(_shown);
}

QWidget *MoversScreen::buildContent()
{
    // Requires data to be present, which refresh has made sure of through isEmpty.
    const MoversData &data = *_controller->data();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("movers-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *page = new FilledBox(&paper);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(text(QStringLiteral("Market Movers"), &ink, 15, 600));
    titles->addWidget(
        text(QStringLiteral("Today's top stock gainers, losers, and most actively traded."), &muted,
            14, 400));
    header->addLayout(titles, 1);
    auto *refresh = new KitIconButton(0xE5D5, &muted);
    refresh->setObjectName(QStringLiteral("movers-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh data"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { _controller->load(); });
    header->addWidget(refresh, 0, Qt::AlignTop);
    column->addLayout(header);
    for (const QString &key : moverSectionKeys()) {
        column->addSpacing(16);
        column->addWidget(buildSection(key));
    }
    column->addSpacing(16);
    column->addWidget(new FilledBox(&line));
    // The item added last is the line itself, which is made 1 pixel high here.
    column->itemAt(column->count() - 1)->widget()->setFixedHeight(1);
    column->addSpacing(12);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(6);
    if (data.lastUpdated)
        footer->addWidget(text(updatedTime(data.lastUpdated), &muted, 12, 400));
    // The dot separates the two texts, so it needs both of them.
    if (data.lastUpdated && data.minMarketCap)
        footer->addWidget(text(QStringLiteral("·"), &muted, 12, 400));
    if (data.minMarketCap)
        footer->addWidget(
            text(QStringLiteral("Minimum market cap: ") + formatMinMarketCap(data.minMarketCap),
                &muted, 12, 400));
    footer->addStretch(1);
    column->addLayout(footer);
    // Takes up the spare height, so that short content stays at the top of the page.
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget *MoversScreen::buildSection(const QString &key)
{
    // The key must be one of these three. The hash is constant, so looking up another key would
    // return a default pair with no colour function to use.
    static const QHash<QString, std::pair<char32_t, ColorGetter>> icons {
        {QStringLiteral("gainers"), {0xE5D8, &positive}},
        {QStringLiteral("losers"), {0xE5DB, &negative}},
        {QStringLiteral("most_active"), {0xE922, &accent}}};
    // The badge and the toggle use the full count, while the table shows the possibly shortened
    // list.
    const QList<MoverStock> &all = moverSectionRows(*_controller->data(), key);
    const QList<MoverStock> shown = _controller->shownRows(key);
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("movers-section-") + key);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new IconGlyph(icons[key].first, 16, icons[key].second));
    header->addSpacing(8);
    header->addWidget(text(moverSectionTitle(key), &ink, 14, 600));
    header->addSpacing(10);
    auto *count = new CountBadge(QString::number(all.size()));
    count->setObjectName(QStringLiteral("movers-count-") + key);
    header->addWidget(count);
    header->addStretch(1);
    column->addLayout(header);
    column->addSpacing(14);
    if (all.isEmpty()) {
        auto *empty
            = new TableFrame(centred(text(QStringLiteral("No data available"), &muted, 12, 400)));
        // Without columns there is nothing to scroll, and this frame stands directly in the page,
        // so the least width of a table would force the whole page wide.
        empty->setMinimumWidth(0);
        column->addWidget(empty);
        return section;
    }
    auto *table = new QWidget;
    auto *rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(buildHeaderRow(key));
    auto *divider = new FilledBox(&line);
    divider->setFixedHeight(1);
    rows->addWidget(divider);
    // The number shown is the position in the current order, counted from 1, so it stays 1, 2, 3
    // whichever column sorts the rows.
    for (qsizetype i = 0; i < shown.size(); ++i)
        rows->addWidget(buildDataRow(int(i) + 1, i == shown.size() - 1, shown[i]));
    column->addWidget(new SidewaysScroll(new TableFrame(table)));
    const QString toggle = moverToggleLabel(_controller->expanded().contains(key), all.size());
    // An empty label means that the section has nothing to expand or collapse, so no button is
    // made.
    if (!toggle.isEmpty()) {
        column->addSpacing(12);
        auto *button = new KitButton(KitButton::Kind::outlined, toggle);
        button->setObjectName(QStringLiteral("toggle-") + key);
        button->setFixedButtonHeight(30);
        // Toggling rebuilds the page and this button with it, so it is queued until the click has
        // been fully handled. The key is captured by value, because the closure outlives this
        // call.
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            QMetaObject::invokeMethod(
                this, [this, key] { _controller->toggleSection(key); }, Qt::QueuedConnection);
        });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    return section;
}

QWidget *MoversScreen::buildHeaderRow(const QString &key)
{
    auto *row = new FilledBox(&paper);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    const MoverSectionSortState sort = _controller->sort(key);
    for (const MoverColumn &column : kColumns) {
        // Both stay empty for a column that can't be sorted, which HeaderCell shows as a plain
        // title without a hand cursor.
        std::function<void()> tap;
        std::optional<bool> ascending;
        if (column.sort) {
            tap = [this, key, by = *column.sort] { _controller->changeSort(key, by); };
            if (sort.column == *column.sort)
                ascending = sort.ascending;
        }
        auto *cell = new HeaderCell(column, ascending, tap);
        if (column.sort)
            cell->setObjectName(
                QStringLiteral("sort-") + key + QLatin1Char('-') + QLatin1String(column.header));
        addCell(layout, column, cell);
    }
    return row;
}

QWidget *MoversScreen::buildDataRow(int position, bool last, const MoverStock &stock)
{
    // The stock is copied into the closure, as a poll may replace the controller's data before the
    // click is handled.
    auto *row = new MoverRow(last, [this, stock] {
        if (_options.openStock)
            _options.openStock(stock.toStock());
    });
    row->setObjectName(QStringLiteral("mover-") + stock.symbol);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 12, 10, 12);
    layout->setSpacing(0);
    // An empty box of fixed size holds the place, so the row doesn't shift when its sparkline
    // arrives.
    auto *spark = new QWidget;
    spark->setFixedSize(kSparkBoxWidth, 24);
    // The same stock can stand in more than one section, so a symbol may have several cells, and
    // showSparkline goes through all of them.
    _sparkCells.insert(stock.symbol, spark);
    // One entry for each column in the order of kColumns. The null entry is the percent change,
    // which the loop builds as a right-aligned label.
    const QList<QWidget *> cells {text(QString::number(position), &muted, 12, 400),
        text(stock.symbol, &ink, 13, 600), text(stock.name, &muted, 13, 400), spark,
        text(money(stock.price), &ink, 13, 500, Qt::AlignRight),
        text(signedMoney(stock.change), changeColour(stock.change), 13, 500, Qt::AlignRight),
        nullptr, text(compact(stock.volume), &muted, 13, 400, Qt::AlignRight),
        text(formatMarketCap(stock.marketCap), &muted, 13, 400, Qt::AlignRight)};
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        QWidget *cell = cells[i];
        if (!cell) {
            cell = new QWidget;
            auto *right = new QHBoxLayout(cell);
            right->setContentsMargins(0, 0, 0, 0);
            right->addStretch(1);
            right->addWidget(new ChangeLabel(stock.changePercent, 1));
        }
        // Symbol and name are neighbours, so these margins keep their texts 12 pixels apart.
        if (i == 1)
            cell->setContentsMargins(0, 0, 6, 0);
        if (i == 2)
            cell->setContentsMargins(6, 0, 6, 0);
        addCell(layout, kColumns[i], cell);
    }
    // The controller keeps its series across rebuilds, so a known sparkline returns at once
    // without waiting for a new request.
    showSparkline(stock.symbol);
    return row;
}

void MoversScreen::showSparkline(const QString &symbol)
{
    const auto found = _controller->sparklines().constFind(symbol);
    // Nothing has arrived for this symbol yet; the box stays empty until sparklineChanged names
    // it.
    if (found == _controller->sparklines().constEnd())
        return;
    for (const QPointer<QWidget> &cell : _sparkCells.values(symbol)) {
        if (!cell)
            continue;
        // A cell that already has its line gets new values in place, so a refresh of the series
        // rebuilds no widget.
        if (auto *line = cell->findChild<MiniSparkline *>()) {
            line->setSeries(found->values, found->times, found->previousClose);
            continue;
        }
        auto *line = new MiniSparkline(
            found->values, found->times, found->previousClose, QSize(80, 24), cell);
        line->setObjectName(QStringLiteral("mover-spark-") + symbol);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        line->show();
    }
}

PageHost *makeMoversPage(const PageContext &context)
{
    // Captured by reference in the callback below, so the navigator must outlive the page.
    PageNavigator &navigator = context.navigator;
    return new MoversScreen(context,
        {.polling = {.timersAllowed = pollingTimersAllowed()},
            .openStock = [&navigator](const Stock &stock) { navigator.openStock(stock, false); }});
}

} // namespace orvex

#include "moc_movers_screen.cpp"
