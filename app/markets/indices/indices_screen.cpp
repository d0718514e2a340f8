/*
 * Builds the indices page: a header over a stack that shows a progress ring, a notice or the
 * scrolling card grid, as the controller's state demands. The changed() signal leads to refresh(),
 * which picks the view and hands the book to the grid; the grid updates cards in place and asks
 * makeCard() for those it can't. It positions the cards itself, without a Qt layout, from the
 * cells of indicesLayout() and the cards' own heights. The chosen range and filter live in the
 * screen, so they outlast the cards.
 */
#include "app/markets/indices/indices_screen.h"

#include "app/core/market_polling.h"
#include "app/core/market_status_source.h"
#include "app/markets/indices/all_indices_card.h"
#include "app/markets/indices/index_card_updates.h"
#include "app/markets/indices/index_explainer.h"
#include "app/markets/indices/index_pulse_cards.h"
#include "app/markets/indices/index_rates_cards.h"
#include "app/markets/indices/index_widgets.h"
#include "app/shared/page_navigator.h"
#include "app/ui/filled_box.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kGap = 8;

// Both rowTops() and resizeEvent() measure through this, so a card is given the same height its
// row was sized for.
int cardHeight(QWidget *card, int width)
{
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

class LivePill : public QWidget {
public:
    LivePill()
    {
        setObjectName(QStringLiteral("indices-live"));
        setFixedSize(44, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(positiveSurface());
        // A radius of 9 is half the fixed height of 18, which makes the ends fully round. The dot
        // below spans x 7 to 13, leaving 3 pixels before the text at 16.
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        painter.setBrush(positive());
        painter.drawEllipse(QPointF(10, 9), 3, 3);
        painter.setPen(positive());
        painter.setFont(textFont({10.5, 600}));
        painter.drawText(
            QRectF(16, 0, 26, 18), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Live"));
    }
};

QWidget *indicesHeader(std::function<void()> refresh)
{
    auto *bar = new FilledBox(&surface, &line);
    bar->setObjectName(QStringLiteral("indices-header"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 12, 11);
    row->setSpacing(10);
    row->addWidget(indexText(QStringLiteral("Indices"), &ink, 15, 600));
    row->addWidget(
        indexText(QStringLiteral("U.S. equity · global · volatility · rates · FX"), &muted, 12), 1);
    row->addWidget(new LivePill);
    auto *button = new KitIconButton(0xE5D5, &muted);
    button->setObjectName(QStringLiteral("indices-refresh"));
    button->setToolTip(QStringLiteral("Refresh quotes"));
    button->setAccessibleName(QStringLiteral("Refresh quotes"));
    // The bar is the connection's context, so the callback is dropped together with the header.
    QObject::connect(button, &QAbstractButton::clicked, bar, std::move(refresh));
    row->addWidget(button);
    return bar;
}

QWidget *centredRing()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignCenter);
    return box;
}

} // namespace

QWidget *indicesEmptyState(std::function<void()> refresh)
{
    auto *button = new KitButton(KitButton::Kind::outlined, QStringLiteral("Refresh"));
    button->setObjectName(QStringLiteral("indices-empty-refresh"));
    button->setGlyph(0xE5D5, 16);
    auto *empty = new EmptyState(0xE6E1, QStringLiteral("Indices"),
        QStringLiteral("Unable to load market index data. Please try again later."), button);
    QObject::connect(button, &QAbstractButton::clicked, empty, std::move(refresh));
    empty->setObjectName(QStringLiteral("indices-empty"));
    return empty;
}

IndicesGrid::IndicesGrid(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void IndicesGrid::setCard(IndicesCardSlot slot, QWidget *card)
{
    if (QWidget *old = _cards.take(int(slot))) {
        // The request may come from a control inside the old card, as with the range and filter
        // callbacks. Deleting it at once would destroy an object whose code is still running, so
        // it is hidden now and deleted from the event loop.
        old->hide();
        old->deleteLater();
    }
    card->setParent(this);
    _cards.insert(int(slot), card);
    // A child added to a parent that is already visible stays hidden until shown.
    card->show();
    updateGeometry();
    // The grid's own size may not change with the new card, and then no resize event would come.
    // The handler ignores its argument, so null is fine.
    resizeEvent(nullptr);
}

void IndicesGrid::applyBook(const std::shared_ptr<const IndexBook> &book,
    const std::function<QWidget *(IndicesCardSlot)> &make)
{
    for (IndicesCardSlot slot : kIndicesCardSlots) {
        QWidget *shown = card(slot);
        if (!shown || !updateIndexCard(shown, book))
            setCard(slot, make(slot));
    }
}

bool IndicesGrid::event(QEvent *event)
{
    // A card whose height changed in place asks here: the grid places its rows again.
    if (event->type() == QEvent::LayoutRequest) {
        // Tells the layout around the grid that its height for the current width may differ, so
        // the scrolled content grows or shrinks with it.
        updateGeometry();
        resizeEvent(nullptr);
    }
    return QWidget::event(event);
}

QList<int> IndicesGrid::rowTops(int width) const
{
    // The layout takes the page width, 16 pixels more than the grid: the kGap margins on its left
    // and right. A 1000-pixel grid asks for 1016. resizeEvent() must pass the same width, or its
    // cells and these rows would disagree.
    const QList<IndicesCell> cells = indicesLayout(width + 16);
    QList<int> heights;
    for (const IndicesCell &cell : cells) {
        // Grows the list up to the cell's row, so the cells may come in any row order. A slot
        // without a card adds no height.
        while (heights.size() <= cell.row)
            heights.append(0);
        if (QWidget *card = _cards.value(int(cell.slot)))
            heights[cell.row] = std::max(heights[cell.row], cardHeight(card, cell.width));
    }
    // Holds one entry more than there are rows. Heights of 100 and 150 give 0, 108 and 266; taking
    // the gap after the last row off leaves 258, the height of the whole grid.
    QList<int> tops {0};
    for (int height : heights)
        tops.append(tops.back() + height + kGap);
    tops.back() -= kGap;
    return tops;
}

int IndicesGrid::heightForWidth(int width) const
{
    return rowTops(width).back();
}

QSize IndicesGrid::sizeHint() const
{
    return {1200, heightForWidth(1200)};
}

void IndicesGrid::resizeEvent(QResizeEvent *)
{
    const QList<int> tops = rowTops(width());
    // Cards in one row share a top but keep their own heights, so a shorter one leaves space
    // beneath it.
    for (const IndicesCell &cell : indicesLayout(width() + 16))
        if (QWidget *card = _cards.value(int(cell.slot)))
            card->setGeometry(cell.x, tops[cell.row], cell.width, cardHeight(card, cell.width));
}

IndicesScreen::IndicesScreen(
    const PageContext &context, IndicesScreenOptions options, QWidget *parent)
    : QWidget(parent),
      _options(std::move(options)),
      _controller(new IndicesController(context.api, context.marketStatus, _options.polling, this)),
      _loading(centredRing()),
      _grid(new IndicesGrid)
{
    setObjectName(QStringLiteral("indices-%1").arg(context.generation));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indicesHeader([this] { _controller->load(); }));
    auto *stackHolder = new QWidget;
    _body = new QStackedLayout(stackHolder);
    column->addWidget(stackHolder, 1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("indices-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and the grid derives its height from that. The
    // stretch below takes up spare height, keeping the cards at the top.
    scroll->setWidgetResizable(true);
    auto *padded = new QWidget;
    auto *padding = new QVBoxLayout(padded);
    padding->setContentsMargins(kGap, kGap, kGap, kGap);
    padding->addWidget(_grid);
    padding->addStretch(1);
    scroll->setWidget(padded);
    _content = scroll;
    _body->addWidget(_loading);
    _body->addWidget(_content);
    connect(_controller, &IndicesController::changed, this, &IndicesScreen::refresh);
    // The session chips get the market status when their card is built, so a change of status
    // means new cards even though the book is the same.
    connect(_controller, &IndicesController::marketStatusChanged, this, [this] {
        if (_controller->hasCategories())
            rebuildCards();
    });
    // The controller began loading in its own constructor, before the connections above existed,
    // so the first view is chosen here.
    refresh();
}

IndicesScreen::~IndicesScreen() = default;

void IndicesScreen::setActive(bool active)
{
    _controller->setActive(active);
}

void IndicesScreen::refresh()
{
    // The notice's own button can lead here: it calls load(), which emits changed() at once while
    // the click is still being handled. Hence the deferred deletion; the QPointer turns null when
    // the notice is really gone.
    if (_notice) {
        _body->removeWidget(_notice);
        _notice->deleteLater();
    }
    if (_controller->loading()) {
        _body->setCurrentWidget(_loading);
        return;
    }
    // An error wins over the cards even when an earlier book is still held. A later poll that
    // succeeds clears it and brings the cards back through the last branch.
    if (_controller->error()) {
        _notice = new FailurePanel(*_controller->error(), [this] { _controller->load(); });
    } else if (!_controller->hasCategories()) {
        _notice = indicesEmptyState([this] { _controller->load(); });
    } else {
        _grid->applyBook(
            _controller->book(), [this](IndicesCardSlot slot) { return makeCard(slot); });
        _body->setCurrentWidget(_content);
        return;
    }
    _body->addWidget(_notice);
    _body->setCurrentWidget(_notice);
}

QWidget *IndicesScreen::makeCard(IndicesCardSlot slot)
{
    const IndexBookRef book = _controller->book();
    const auto explainQuote = [this](const MarketIndexQuote &quote) { explain(quote); };
    const auto opener = [this](DetailCardKind kind) -> std::function<void()> {
        // Without a window opener the card receives an empty function instead of one that would
        // fail when called.
        if (!_options.openWindow)
            return {};
        return [open = _options.openWindow, kind] { open(kind); };
    };
    const std::optional<MarketStatus> &status = _controller->marketStatus();
    switch (slot) {
    case IndicesCardSlot::pulse:
        return makeMarketPulseCard(
            book, _range,
            [this](PulseRange range) {
                // Stored before the card is rebuilt, because makeCard() reads the range from the
                // member. Only this slot is replaced.
                _range = range;
                _grid->setCard(IndicesCardSlot::pulse, makeCard(IndicesCardSlot::pulse));
            },
            opener(DetailCardKind::marketPulse));
    case IndicesCardSlot::heatmap:
        return makeEquityHeatmapCard(book, usSessionChip(status), internationalSessionChip(status),
            opener(DetailCardKind::equityHeatmap));
    case IndicesCardSlot::volatility:
        return makeVolatilityCard(book, explainQuote);
    case IndicesCardSlot::distance:
        return makeDistanceCard(book);
    case IndicesCardSlot::curve:
        return makeTreasuryCurveCard(book, explainQuote);
    case IndicesCardSlot::fx:
        return makeDollarFxCard(book, explainQuote);
    // Leaves the switch for the return below, which also gives the function a result after the
    // last case.
    case IndicesCardSlot::table:
        break;
    }
    return makeAllIndicesCard(book, _filter, [this](IndicesFilter filter) {
        _filter = filter;
        _grid->setCard(IndicesCardSlot::table, makeCard(IndicesCardSlot::table));
    });
}

void IndicesScreen::rebuildCards()
{
    // Replaces each card outright, unlike applyBook(), which first tries to update it in place.
    for (IndicesCardSlot slot : kIndicesCardSlots)
        _grid->setCard(slot, makeCard(slot));
}

void IndicesScreen::explain(const MarketIndexQuote &quote)
{
    // Shown from the event loop: a poll may replace the card whose button asked meanwhile.
    QMetaObject::invokeMethod(
        this, [this, quote] { showIndexExplainer(this, quote); }, Qt::QueuedConnection);
}

PageHost *makeIndicesPage(const PageContext &context)
{
    PageNavigator &navigator = context.navigator;
    // Only the timer switch is set, so the polling intervals keep their defaults of 1000 and 60000
    // milliseconds. The navigator is captured by reference and must outlive the page.
    return new IndicesScreen(context,
        {.polling = {.timersAllowed = pollingTimersAllowed()},
            .openWindow = [&navigator](DetailCardKind kind) { navigator.openDetailWindow(kind); }});
}

} // namespace orvex

#include "moc_indices_screen.cpp"
