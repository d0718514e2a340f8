/*
 * Builds the commodities page and keeps it in step with its controller. The screen holds a stack
 * of three pages, for loading, a notice and the content, and the controller's changed signal runs
 * refresh, which picks one of them and, for the content, turns the controller's state into header
 * and card data. Input goes the other way: the period, group and reload callbacks only call the
 * controller and touch no widget themselves, while a tapped quote goes to the page navigator. The
 * cards view measures and places its five cards with one routine, so its height and its layout
 * come from the same rules.
 */
#include "app/markets/commodities/commodities_screen.h"

#include "app/core/market_polling.h"
#include "app/markets/commodities/commodity_board_cards.h"
#include "app/shared/page_navigator.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kCommoditiesIcon = 0xE227;
constexpr char32_t kRefreshIcon = 0xE5D5;
// Serves as the page padding and the space between cards. commoditiesGrid counts on the same 8 px,
// so a change here has to be made there too.
constexpr int kGap = 8;

class SessionChip : public QWidget {
public:
    // The dot and label start without a parent; the layout makes them children of the chip, which
    // then deletes them.
    SessionChip() : _dot(new SessionDot), _label(new StyledText({}, TextStyle {10.5, 600}, muted))
    {
        _dot->setObjectName(QStringLiteral("commodities-session-dot"));
        _label->setObjectName(QStringLiteral("commodities-session-label"));
        setFixedHeight(20);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(4);
        row->addWidget(_dot);
        row->addWidget(_label);
    }

    void set(bool live, const QString &label)
    {
        _dot->setLive(live);
        _label->setText(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(line(), 1));
        painter.setBrush(surface());
        // The half-pixel inset puts the 1 px pen on whole pixels and keeps the outline inside the
        // chip; on the bare edge half of the stroke would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

private:
    SessionDot *_dot;
    StyledText *_label;
};

} // namespace

// The title, the settle line, the session chip and the refresh button, over a hairline.
class CommoditiesHeader : public QWidget {
public:
    explicit CommoditiesHeader(std::function<void()> refresh)
        : _line(new StyledText({}, TextStyle {12}, muted)), _chip(new SessionChip)
    {
        setObjectName(QStringLiteral("commodities-header"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 9);
        row->setSpacing(12);
        auto *title = new StyledText(QStringLiteral("Commodities"), TextStyle {15, 600}, ink);
        title->setAccessibleDescription(QStringLiteral("heading"));
        row->addWidget(title);
        _line->setMinimumWidth(40);
        // The settle line takes the row's spare width through its stretch and may shrink to 40 px.
        row->addWidget(_line, 1);
        row->addWidget(_chip);
        row->addSpacing(-6);
        auto *button = new KitIconButton(kRefreshIcon, muted);
        button->setObjectName(QStringLiteral("refresh-commodities"));
        button->setToolTip(QStringLiteral("Refresh quotes"));
        // With the header as context, the connection ends when the header is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, this, refresh);
        row->addWidget(button);
    }

    void apply(const CommoditiesHeaderData &data)
    {
        _line->setText(data.line);
        _chip->set(data.live, data.chip);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The hairline takes the last pixel row, which the bottom margin of 9 keeps clear of the
        // row's widgets.
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), line());
    }

private:
    StyledText *_line;
    SessionChip *_chip;
};

// The controller is created before the header and cards whose callbacks use it, and as a child of
// the screen it is deleted with it. The callbacks capture this and read _controller only when they
// run. The three pages have no parent until they are added to _stack.
CommoditiesScreen::CommoditiesScreen(
    const PageContext &context, bool timersAllowed, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _controller(
          new CommoditiesController(context.api, context.marketStatus, timersAllowed, this)),
      _stack(new QStackedLayout(this)),
      _loading(new QWidget),
      _notice(new QWidget),
      _page(new QWidget),
      _header(new CommoditiesHeader([this] { _controller->load(); })),
      _cards(new CommoditiesCardsView([this](const CommodityQuote &quote) { openQuote(quote); },
          [this](BenchmarkPeriod period) { _controller->setPeriod(period); },
          [this](const QString &group) { _controller->setGroup(group); }))
{
    setObjectName(QStringLiteral("commodities-%1").arg(context.generation));
    auto *loading = new QVBoxLayout(_loading);
    loading->addWidget(new ProgressRing(22, 2, accent), 0, Qt::AlignCenter);
    loading->itemAt(0)->widget()->setObjectName(QStringLiteral("commodities-loading"));
    // This layout stays empty here; refresh puts a new panel in it whenever there is a failure or
    // nothing to show.
    new QVBoxLayout(_notice);
    _notice->layout()->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    auto *padded = new QVBoxLayout;
    padded->setContentsMargins(kGap, kGap, kGap, kGap);
    padded->addWidget(_cards);
    column->addLayout(padded);
    // The stretch takes the leftover height, so a short column of cards stays at the top instead
    // of spreading over the viewport.
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("commodities-scroll"));
    scroll->setWidget(content);
    // The content follows the viewport's width, which decides between the card grid and the single
    // column. Sideways scrolling is off for the page; the futures board scrolls its wide table in
    // an area of its own.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QVBoxLayout(_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(scroll);

    _stack->addWidget(_loading);
    _stack->addWidget(_notice);
    _stack->addWidget(_page);
    connect(_controller, &CommoditiesController::changed, this, &CommoditiesScreen::refresh);
    // The controller's loading flag starts as true, so this first pass shows the progress ring
    // before any signal has arrived.
    refresh();
}

void CommoditiesScreen::setActive(bool active)
{
    _controller->setActive(active);
}

// Shows one page, tested in this order: loading comes before a failure, and a failure before
// quotes that are still held. The early returns leave the hidden header and cards with their
// former contents, which does no harm because the last branch applies new data before it brings
// the page up.
void CommoditiesScreen::refresh()
{
    const CommoditiesController &state = *_controller;
    if (state.loading()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    // Micro contracts are not displayed, so a load that brought nothing else counts as empty.
    // all_of is true for an empty list, so having no categories at all counts as empty too.
    const QList<QuoteGroup> displayed = displayedQuotes(state.categories());
    const bool empty = std::all_of(displayed.begin(), displayed.end(),
        [](const QuoteGroup &group) { return group.second.isEmpty(); });
    if (state.error() || empty) {
        QLayout *layout = _notice->layout();
        // takeAt gives up the layout item without deleting it or its widget, so both are deleted
        // here; otherwise former panels would remain beside the new one.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QWidget *notice = nullptr;
        if (state.error()) {
            notice = new FailurePanel(*state.error(), [this] { _controller->load(); });
            notice->setObjectName(QStringLiteral("commodities-failure"));
        } else {
            auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Refresh"));
            retry->setGlyph(kRefreshIcon, 14);
            retry->setObjectName(QStringLiteral("commodities-empty-refresh"));
            connect(retry, &QAbstractButton::clicked, _controller, &CommoditiesController::load);
            notice = new EmptyState(kCommoditiesIcon, QStringLiteral("Commodities"),
                QStringLiteral("Unable to load commodity data. Please try again later."), retry);
            notice->setObjectName(QStringLiteral("commodities-empty"));
        }
        layout->addWidget(notice);
        _stack->setCurrentWidget(_notice);
        return;
    }
    // One clock reading serves the whole pass. The header is built first because its session also
    // goes to the cards, which keeps the settle weekday in the movers' subtitle the same as in the
    // header line.
    const QDateTime now = _context.clock.now();
    const CommoditiesHeaderData header = commoditiesHeader(state.asOf(), now);
    _header->apply(header);
    _cards->apply(commoditiesCards(state.categories(), state.benchmarks(), state.period(),
                      state.group(), header.session),
        state.period(), state.group());
    _stack->setCurrentWidget(_page);
}

void CommoditiesScreen::openQuote(const CommodityQuote &quote)
{
    _context.navigator.openStock(Stock(Stock::Fields {.symbol = quote.symbol,
                                     .name = quote.name,
                                     .price = quote.price,
                                     .change = quote.change,
                                     .changePercent = quote.changePercent,
                                     .kind = StockKind::commodity}),
        false);
}

// Three cards take open, so it is copied for each; the period and group callbacks have a single
// taker and can be moved.
CommoditiesCardsView::CommoditiesCardsView(std::function<void(const CommodityQuote &)> open,
    std::function<void(BenchmarkPeriod)> onPeriodChanged,
    std::function<void(const QString &group)> onGroupChanged, QWidget *parent)
    : CommodityCardStack(parent),
      _benchmarks(new BenchmarksCard(open, std::move(onPeriodChanged), this)),
      _spreads(new SpreadsCard(this)),
      _lanes(new RangeLanesCard(this)),
      _movers(new MoversCard(open, this)),
      _board(new FuturesBoardCard(open, std::move(onGroupChanged), this))
{
}

void CommoditiesCardsView::apply(
    const CommoditiesCardsData &data, BenchmarkPeriod period, const QString &group)
{
    _benchmarks->apply(data.cells, period);
    _spreads->apply(data.spreads);
    _lanes->apply(data.lanes, data.lanesNote);
    _movers->apply(data.movers, data.moversSubtitle);
    _board->apply(data.boardGroups, group);
    // New contents can change the cards' heights, so the layout is worked out again after the last
    // card has its data.
    relayout();
}

// With place set it moves the cards; without it, it only measures and leaves them untouched. Both
// modes have to return the same total height, or the space reserved for the view would not match
// what is placed in it.
int CommoditiesCardsView::arrange(int width, bool place) const
{
    const CommoditiesGrid grid = commoditiesGrid(width);
    if (place) {
        for (CommodityCardFrame *card :
            std::initializer_list<CommodityCardFrame *> {_benchmarks, _spreads, _lanes, _movers})
            card->setFill(grid.wide);
    }
    int y = 0;
    if (grid.wide) {
        for (const auto &pair :
            {QList<QWidget *> {_benchmarks, _spreads}, QList<QWidget *> {_lanes, _movers}}) {
            const QList<int> widths {grid.left, grid.right};
            // A measured row is as tall as its taller card: heights of 200 and 180 give 200, and
            // the next row starts at 208.
            const int height = place
                ? placeEqualHeightRow(pair, widths, QPoint(0, y), kGap)
                : std::max(heightAtWidth(pair[0], grid.left), heightAtWidth(pair[1], grid.right));
            y += height + kGap;
        }
    } else {
        // The casts give the braced list a single element type; four different card pointer types
        // would not deduce one.
        for (QWidget *card : {static_cast<QWidget *>(_benchmarks), static_cast<QWidget *>(_spreads),
                 static_cast<QWidget *>(_lanes), static_cast<QWidget *>(_movers)}) {
            const int height = heightAtWidth(card, width);
            if (place)
                card->setGeometry(0, y, width, height);
            y += height + kGap;
        }
    }
    // y already includes the gap after the last card above, so the board starts right there and no
    // gap is added below it.
    const int board = heightAtWidth(_board, width);
    if (place)
        _board->setGeometry(0, y, width, board);
    return y + board;
}

PageHost *makeCommoditiesPage(const PageContext &context)
{
    // The screen is returned without a parent, so its receiver has to take ownership.
    return new CommoditiesScreen(context, pollingTimersAllowed());
}

} // namespace orvex

#include "moc_commodities_screen.cpp"
