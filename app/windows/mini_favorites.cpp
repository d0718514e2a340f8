/*
 * Builds the compact favourites panel out of the controller's state. Whenever the controller
 * reports a change, or the width crosses the wide limit, rebuild() throws the widget tree away and
 * makes a new one: a spinner, a message or the full list. The band builders read the same state,
 * and nothing in them is updated in place. Input runs the other way: the sort switch calls the
 * controller, and a click on a row calls the callback the owner gave.
 */
#include "app/windows/mini_favorites.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/ui/color_dot.h"
#include "app/ui/material_icons.h"
#include "app/ui/mini_sparkline.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "app/windows/mini_favorites_controller.h"
#include "app/windows/mini_favorites_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kSortIcon = 0xE627;

enum class Rule { none, top, bottom };

// A band in one colour with an optional one-pixel rule; clickable and hover-tinted when given
// an action.
class Band : public QWidget {
public:
    // Whether an action was given decides if the band reacts at all, so an empty function makes it
    // plain background. The fill is kept as a getter and called on each paint, so the colour is
    // not frozen when the band is built.
    Band(ColorGetter fill, Rule rule, std::function<void()> onClick = {})
        : _fill(fill), _rule(rule), _onClick(std::move(onClick))
    {
        if (_onClick) {
            setCursor(Qt::PointingHandCursor);
            setAttribute(Qt::WA_Hover);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), _onClick && underMouse() ? paper() : _fill());
        // The rule is painted inside the band and costs it one pixel: a bottom rule on a 24-high
        // row lies at y = 23. Layouts placed on a ruled band can leave that pixel free with a
        // margin.
        if (_rule != Rule::none)
            painter.fillRect(QRect(0, _rule == Rule::top ? 0 : height() - 1, width(), 1), line());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt keeps sending mouse events to the widget that was pressed, so a release can come from
        // outside the band. Testing the position lets the user cancel a click by moving away.
        if (_onClick && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint()))
            _onClick();
    }

private:
    ColorGetter _fill;
    Rule _rule;
    std::function<void()> _onClick;
};

// The sort switch: a bordered chip with the current order and the sort icon.
class SortSwitch : public QWidget {
public:
    // The chip shows the order in use while the tooltip names the order a click gives: with
    // byChange set it reads "Chg %" and offers to sort by symbol. The action is called without a
    // test, so a callable has to be passed.
    SortSwitch(bool byChange, std::function<void()> onClick) : _onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("mini-sort"));
        setToolTip(byChange ? QStringLiteral("Sort by symbol") : QStringLiteral("Sort by change"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(20);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(2);
        row->addWidget(new StyledText(
            byChange ? QStringLiteral("Chg %") : QStringLiteral("A–Z"), {10.5, 600}, &ink));
        row->addWidget(new IconGlyph(kSortIcon, 13, &ink));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(lineStrong(), 1));
        // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps the straight
        // edges sharp and the border inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

// A width of 0 marks the flexible column: its size hint is ignored, so it takes the space its
// stretch gives it and long text cannot push the fixed columns out of line.
StyledText *cell(const QString &text, const TextStyle &style, ColorGetter color, int width,
    Qt::Alignment alignment)
{
    auto *label = new StyledText(text, style, color);
    if (width > 0)
        label->setFixedWidth(width);
    else
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QWidget *quietMessage(const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    auto *message = new StyledText(text, {12, 400}, &muted);
    message->setMaxLines(6);
    message->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the message in the middle at any height.
    column->addStretch(1);
    column->addWidget(message);
    column->addStretch(1);
    return box;
}

} // namespace

MiniFavoritesView::MiniFavoritesView(OrvexApi &client, bool sortByChange,
    std::function<void(bool sortByChange)> storeSort,
    std::function<void(const Stock &)> onOpenStock, QWidget *parent)
    : QWidget(parent),
      _controller(new MiniFavoritesController(client, sortByChange, std::move(storeSort), this)),
      _onOpenStock(std::move(onOpenStock))
{
    setObjectName(QStringLiteral("mini-favorites-view"));
    // rebuild() puts its result into layout(), so the layout has to exist before the first call.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(_controller, &MiniFavoritesController::changed, this, &MiniFavoritesView::rebuild);
    // Shows the state the controller has now; later states come in through its signal.
    rebuild();
}

void MiniFavoritesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a crossing of the limit rebuilds: 299 to 300 does, 300 to 340 does not. rebuild()
    // records the mode it built, so further resizes on the same side leave the tree alone.
    if ((event->size().width() >= kWideFrom) != _builtWide)
        rebuild();
}

void MiniFavoritesView::rebuild()
{
    const bool wide = width() >= kWideFrom;
    _builtWide = wide;
    // Deleting a widget also takes it out of its layout, and on the first run the pointer is null,
    // which delete accepts. Anything that must outlast a rebuild belongs in the controller or in
    // this view, not in the tree.
    delete _content;
    const MiniFavoritesController &state = *_controller;
    // The order of the cases matters: loading hides everything else, and an error takes the whole
    // panel only when there are no rows to show. With rows present it becomes a strip above them,
    // so the list stays readable.
    if (state.loading()) {
        _content = new QWidget;
        auto *centre = new QVBoxLayout(_content);
        centre->addWidget(new ProgressRing(20, 2, &accent), 0, Qt::AlignCenter);
    } else if (state.stocks().isEmpty()) {
        _content = quietMessage(state.error().value_or(
            QStringLiteral("No favorites yet. Star a company in the main window.")));
        _content->setObjectName(QStringLiteral("mini-message"));
    } else {
        _content = new QWidget;
        auto *column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(header());
        if (state.error()) {
            auto *strip = new Band(&paper, Rule::none);
            strip->setObjectName(QStringLiteral("mini-error"));
            strip->setMinimumHeight(24);
            auto *stripRow = new QHBoxLayout(strip);
            stripRow->setContentsMargins(10, 4, 10, 4);
            auto *text = new StyledText(*state.error(), {11.5, 400}, &negative);
            text->setMaxLines(2);
            stripRow->addWidget(text);
            column->addWidget(strip);
        }
        // The titles and the rows get the same flag, so the 1D column is in both or in neither.
        column->addWidget(columns(wide));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("mini-favorites-list"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The list follows the width of the viewport, which the flexible price column relies on,
        // as there is no horizontal scrolling.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const Stock &stock : state.orderedStocks())
            rows->addWidget(row(stock, wide));
        // Takes the spare height, so a short list keeps its rows together at the top.
        rows->addStretch(1);
        // The layout is filled before the list is handed over, as QScrollArea needs the widget's
        // layout in place by then. The scroll area owns the list from here.
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        column->addWidget(footer());
    }
    // Adding the tree to the layout makes it a child of this view, so it goes with the view if no
    // rebuild deletes it first.
    layout()->addWidget(_content);
}

QWidget *MiniFavoritesView::header()
{
    const MiniFavoritesController &state = *_controller;
    auto *band = new Band(&paper, Rule::bottom);
    band->setObjectName(QStringLiteral("mini-header"));
    band->setFixedHeight(28);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(0);
    row->addWidget(new StyledText(QStringLiteral("MINI FAVORITES"), {11, 700, 0.6}, &ink));
    row->addSpacing(6);
    auto *count = new StyledText(QString::number(state.stocks().size()), {10.5, 400}, &muted);
    count->setObjectName(QStringLiteral("mini-count"));
    row->addWidget(count);
    row->addStretch(1);
    const bool open = state.marketOpen();
    // One getter serves both the dot and the word, so the two cannot differ in colour.
    const ColorGetter tone = open ? ColorGetter(&positive) : ColorGetter(&muted);
    auto *market = new QWidget;
    market->setObjectName(QStringLiteral("mini-market-state"));
    auto *marketRow = new QHBoxLayout(market);
    marketRow->setContentsMargins(0, 0, 0, 0);
    marketRow->setSpacing(4);
    marketRow->addWidget(new ColorDot(6, tone));
    marketRow->addWidget(new StyledText(
        open ? QStringLiteral("Open") : QStringLiteral("Closed"), {10.5, 600}, tone));
    row->addWidget(market);
    row->addSpacing(6);
    // The switch has no setter for the order, so a new order shows only once a rebuild has made a
    // new switch.
    row->addWidget(new SortSwitch(state.sortByChange(), [this] { _controller->toggleSort(); }));
    return band;
}

// Margins, spacing and fixed widths here must match row(), or the titles drift away from their
// values. At the wide limit of 300 the fixed columns take 50 + 60 + 60 + 42 = 212, the margins 18
// and the four gaps 24, which leaves 46 for the price. Without the 1D column the fixed part is
// 188, so a panel 240 wide leaves 52.
QWidget *MiniFavoritesView::columns(bool wide)
{
    auto *band = new Band(&surface, Rule::bottom);
    band->setObjectName(QStringLiteral("mini-columns"));
    band->setFixedHeight(20);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(6);
    const TextStyle style {10, 600, 0.6};
    row->addWidget(cell(QStringLiteral("SYMBOL"), style, &muted, 50, Qt::AlignLeft));
    if (wide)
        row->addWidget(cell(QStringLiteral("1D"), style, &muted, 60, Qt::AlignLeft));
    row->addWidget(cell(QStringLiteral("LAST"), style, &muted, 0, Qt::AlignRight), 1);
    row->addWidget(cell(QStringLiteral("CHG %"), style, &muted, 60, Qt::AlignRight));
    row->addWidget(cell(QStringLiteral("VOL"), style, &muted, 42, Qt::AlignRight));
    return band;
}

QWidget *MiniFavoritesView::row(const Stock &stock, bool wide)
{
    const QString symbol = stock.symbol();
    const QString price = stock.price() ? fixedDecimal(*stock.price(), 2) : QStringLiteral("—");
    const QString volume = miniVolume(stock.volume());
    // The stock is captured by value, so a click passes on the stock this row was drawn from,
    // whatever happens to the controller's list in the meantime.
    auto *band = new Band(&surface, Rule::bottom, [this, stock] {
        if (_onOpenStock)
            _onOpenStock(stock);
    });
    band->setObjectName(QStringLiteral("mini-tap-") + symbol);
    // Joins the separate cells into one phrase for accessibility tools. A missing price is read as
    // the same dash the row shows.
    band->setAccessibleName(symbol + u' ' + price + QStringLiteral(", ")
        + percent(stock.changePercent()) + QStringLiteral(", volume ") + volume);
    band->setFixedHeight(24);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("mini-row-") + symbol);
    // The contents let the mouse through, so a press or release over any cell goes to the band,
    // which handles the click.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *outer = new QHBoxLayout(band);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(holder);
    auto *row = new QHBoxLayout(holder);
    // The bottom margin of 1 keeps the contents off the band's rule, leaving 23 of the 24 pixels.
    row->setContentsMargins(10, 0, 8, 1);
    row->setSpacing(6);
    row->addWidget(cell(symbol, {12, 700, 0.2}, &ink, 50, Qt::AlignLeft));
    if (wide) {
        const SparkSeries spark = _controller->spark(symbol);
        auto *sparkline
            = new MiniSparkline(spark.values, spark.times, spark.previousClose, {60, 18});
        sparkline->setObjectName(QStringLiteral("mini-spark-") + symbol);
        row->addWidget(sparkline);
    }
    auto *last = cell(price, {12, 500}, &ink, 0, Qt::AlignRight);
    last->setObjectName(QStringLiteral("mini-price-") + symbol);
    row->addWidget(last, 1);
    // The box holds the column at 60 while the label inside keeps its own width; the stretch
    // pushes it to the right edge, under the right-aligned title.
    auto *changeBox = new QWidget;
    changeBox->setFixedWidth(60);
    auto *changeRow = new QHBoxLayout(changeBox);
    changeRow->setContentsMargins(0, 0, 0, 0);
    changeRow->addStretch(1);
    auto *change = new ChangeLabel(stock.changePercent(), 2);
    change->setObjectName(QStringLiteral("mini-change-") + symbol);
    change->setMaximumWidth(60);
    changeRow->addWidget(change);
    row->addWidget(changeBox);
    auto *volumeText = cell(volume, {10.5, 400}, &muted, 42, Qt::AlignRight);
    volumeText->setObjectName(QStringLiteral("mini-volume-") + symbol);
    row->addWidget(volumeText);
    return band;
}

QWidget *MiniFavoritesView::footer()
{
    int up = 0;
    int down = 0;
    for (const Stock &stock : _controller->stocks()) {
        // Each comparison adds 1 or 0. A change of zero and a missing one count on neither side:
        // +1.2, -0.4, 0 and none give one up and one down, so the two need not add up to the
        // header's count.
        up += stock.changePercent().value_or(0) > 0;
        down += stock.changePercent().value_or(0) < 0;
    }
    auto *band = new Band(&paper, Rule::top);
    band->setObjectName(QStringLiteral("mini-footer"));
    band->setFixedHeight(20);
    auto *row = new QHBoxLayout(band);
    // The top margin of 1 clears the rule, which this band has at its upper edge.
    row->setContentsMargins(10, 1, 10, 0);
    row->setSpacing(6);
    auto *status = cell(_controller->footerStatus(), {10, 400}, &muted, 0, Qt::AlignLeft);
    status->setObjectName(QStringLiteral("mini-status"));
    row->addWidget(status, 1);
    auto *breadth = new StyledText(QStringLiteral("↑%1 ↓%2").arg(up).arg(down), {10, 400}, &muted);
    breadth->setObjectName(QStringLiteral("mini-breadth"));
    row->addWidget(breadth);
    return band;
}

} // namespace orvex

#include "moc_mini_favorites.cpp"
