/*
 * Shows one futures contract and turns clicks into calls on its controller. The screen creates the
 * controller first and gives a reference to it to the header and the cards. Each `changed` signal
 * runs refresh(), which updates the header and the quote strip, rebuilds the action row when the
 * set of actions differs, and then picks one of three stacked bodies: spinner, notice or cards.
 * Refresh, retry, favourite and compare clicks only call the controller; the widgets wait for that
 * signal to change. The header does not listen itself, so it relies on the screen to refresh it.
 */
#include "app/markets/commodities/contract/commodity_detail_screen.h"

#include "app/core/orvex_api.h"
#include "app/markets/commodities/commodity_math.h"
#include "app/markets/commodities/commodity_widgets.h"
#include "app/markets/commodities/contract/commodity_detail_cards.h"
#include "app/markets/commodities/contract/commodity_detail_view.h"
#include "app/models/number_format.h"
#include "app/shared/favorites_store.h"
#include "app/shared/page_navigator.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/quote_strip.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>

namespace orvex {

namespace {

constexpr char32_t kRefreshGlyph = 0xE5D5;
constexpr char32_t kStarGlyph = 0xE838;
constexpr char32_t kStarOutlineGlyph = 0xE83A;
constexpr char32_t kNotFoundGlyph = 0xE8B6;
constexpr char32_t kAskGlyph = 0xE0B7;
constexpr char32_t kPanelGlyph = 0xE8F1;
constexpr char32_t kCompareGlyph = 0xE6E1;
// Compared with the header's own width, which lies inside the pinned area's 10 px side margins: a
// page 800 px wide leaves 780 and gives one row, 799 px stacks the blocks.
constexpr int kOneRowWidth = 780;

} // namespace

// The identity, the price against the settle, and the session, refresh and favourite buttons:
// one row from 780 px wide, stacked below.
class CommodityDetailHeader : public QWidget {
public:
    // The labels start empty and without a parent; the layouts below hand them to the widgets they
    // lie in, which then own them. Nothing is read from the controller here, so refresh() must run
    // before the header has anything to show.
    CommodityDetailHeader(CommodityDetailController &controller)
        : _controller(controller),
          _symbol(new StyledText({}, TextStyle {15, 700, 0.2}, ink)),
          _name(new StyledText({}, TextStyle {12}, ink)),
          _meta(new StyledText({}, TextStyle {11}, muted)),
          _price(new StyledText({}, TextStyle {26, 600, -0.4}, ink)),
          _unit(new StyledText({}, TextStyle {11}, muted)),
          _change(new StyledText({}, TextStyle {12, 600}, muted)),
          _percent(new ChangeLabel(std::nullopt, 2)),
          _settle(new StyledText({}, TextStyle {11}, muted)),
          _dot(new SessionDot),
          _session(new StyledText({}, TextStyle {10.5, 600}, muted)),
          _favorite(new KitButton(KitButton::Kind::outlined, QStringLiteral("Favorite"))),
          _layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        setObjectName(QStringLiteral("commodity-header"));
        _symbol->setObjectName(QStringLiteral("commodity-symbol"));
        _meta->setObjectName(QStringLiteral("commodity-meta"));
        _price->setObjectName(QStringLiteral("commodity-price"));
        _unit->setObjectName(QStringLiteral("commodity-unit"));
        _change->setObjectName(QStringLiteral("commodity-change"));
        _settle->setObjectName(QStringLiteral("commodity-settle"));
        _dot->setObjectName(QStringLiteral("commodity-session-dot"));
        _favorite->setObjectName(QStringLiteral("favorite-toggle"));
        _favorite->setAccessibleName(QStringLiteral("favorite-toggle"));
        _layout->setContentsMargins(0, 0, 0, 0);

        // The cap here and the stretch on the price block give the spare width of a wide header to
        // the price, so a long contract name cannot crowd it out.
        auto *identity = new QWidget;
        identity->setMaximumWidth(360);
        auto *identityColumn = new QVBoxLayout(identity);
        identityColumn->setContentsMargins(0, 0, 0, 0);
        identityColumn->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(_symbol);
        first->addWidget(_name, 1);
        identityColumn->addLayout(first);
        identityColumn->addWidget(_meta);

        auto *priceBlock = new QWidget;
        auto *priceColumn = new QVBoxLayout(priceBlock);
        priceColumn->setContentsMargins(0, 0, 0, 0);
        priceColumn->setSpacing(2);
        auto *priceRow = new QHBoxLayout;
        priceRow->setSpacing(6);
        priceRow->addWidget(_price);
        priceRow->addWidget(_unit);
        priceRow->addSpacing(2);
        priceRow->addWidget(_change);
        priceRow->addSpacing(2);
        priceRow->addWidget(_percent);
        priceRow->addStretch(1);
        priceColumn->addLayout(priceRow);
        priceColumn->addWidget(_settle);

        auto *buttons = new QWidget;
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(6);
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("commodity-session-chip"));
        chip->setMaximumWidth(260);
        chip->setFixedHeight(20);
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(6, 0, 6, 0);
        chipRow->setSpacing(4);
        chipRow->addWidget(_dot);
        chipRow->addWidget(_session);
        buttonRow->addWidget(chip);
        auto *refresh = new KitIconButton(kRefreshGlyph, muted);
        refresh->setObjectName(QStringLiteral("refresh-commodity"));
        refresh->setToolTip(QStringLiteral("Refresh quote"));
        // The default argument makes this a load asked for by the user, not a poll; the retry of
        // the failure notice calls run() the same way.
        QObject::connect(refresh, &QAbstractButton::clicked, this, [this] { _controller.run(); });
        buttonRow->addWidget(refresh);
        QObject::connect(
            _favorite, &QAbstractButton::clicked, this, [this] { _controller.toggleFavorite(); });
        buttonRow->addWidget(_favorite);

        _layout->addWidget(identity);
        _layout->addWidget(priceBlock, 1);
        _layout->addWidget(buttons);
    }

    // Fills the labels from the controller's present state. Until a quote is there, the stock the
    // page was opened with supplies name, price, change and percent, while the meta line and the
    // unit stay hidden. `now` comes from the caller, so the page's clock decides the session and
    // not the system time.
    void refresh(const QDateTime &now)
    {
        const CommodityDetailController &state = _controller;
        const Stock &stock = state.stock();
        const std::optional<CommodityQuote> &quote = state.quote();
        _symbol->setText(state.symbol());
        QString name = (quote ? quote->name : stock.name()).trimmed();
        // A blank name from either source falls back to the symbol, so that the label does not go
        // empty.
        _name->setText(name.isEmpty() ? state.symbol() : name);
        const QString meta = quote ? commodityMetaLine(state.category(), *quote) : QString();
        _meta->setText(meta);
        _meta->setVisible(!meta.isEmpty());
        // Price and change must come from the same source, because the change is formatted
        // together with the price; a quote's change beside the stock's older price would not
        // belong to it.
        const Price price = quote ? quote->price : stock.price();
        const Price change = quote ? quote->change : stock.change();
        _price->setText(formatCommodityPrice(price));
        const QString unit = quote ? quote->unit.value_or(QString()) : QString();
        _unit->setText(unit);
        _unit->setVisible(!unit.isEmpty());
        _change->setText(formatCommodityChange(change, price));
        // A change of exactly 0 reads as a gain.
        _change->setColor(!change || !std::isfinite(*change) ? &muted
                : *change >= 0                               ? &positive
                                                             : &negative);
        _percent->setPercent(quote ? quote->changePercent : stock.changePercent(), 2);
        // The snapshot's own time, when known, decides the settle day and the session name, so
        // that both describe the moment of the snapshot and not the moment of drawing.
        const FuturesSession shown = futuresSessionAt(state.listAsOf().value_or(now));
        _settle->setText(
            QStringLiteral("change vs %1 settle").arg(weekdayName(shown.settleWeekday)));
        // Only the dot goes by the present time. After the market closes, a snapshot taken in an
        // open session keeps its session name in the label while the dot is no longer live.
        _dot->setLive(futuresSessionAt(now).kind != FuturesSessionKind::closed);
        QString session = sessionLabel(shown.kind);
        if (state.listAsOf())
            session += QStringLiteral(" · ") + futuresStamp(*state.listAsOf());
        _session->setText(session);
        _favorite->setVisible(state.signedIn());
        // Disabled while a change is being saved, so that a second click cannot start another
        // toggle. The star and its colour still follow favorite() during that time; only the text
        // changes.
        _favorite->setEnabled(!state.favoriteBusy());
        _favorite->setText(state.favoriteBusy() ? QStringLiteral("Saving\u2026")
                : state.favorite()              ? QStringLiteral("Favorited")
                                                : QStringLiteral("Favorite"));
        _favorite->setGlyph(state.favorite() ? kStarGlyph : kStarOutlineGlyph, 14);
        _favorite->setForeground(state.favorite() ? &accent : &muted);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Only a crossing of the limit touches the layout: going from 900 to 800 px changes
        // nothing, going from 800 to 700 px stacks the blocks with 6 px between them.
        const auto direction
            = width() >= kOneRowWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (_layout->direction() != direction) {
            _layout->setDirection(direction);
            _layout->setSpacing(direction == QBoxLayout::LeftToRight ? 16 : 6);
        }
    }

private:
    CommodityDetailController &_controller;
    // The label pointers do not own anything: Qt deletes the widgets with their parents, so the
    // header needs no destructor.
    StyledText *_symbol;
    StyledText *_name;
    StyledText *_meta;
    StyledText *_price;
    StyledText *_unit;
    StyledText *_change;
    ChangeLabel *_percent;
    StyledText *_settle;
    SessionDot *_dot;
    StyledText *_session;
    KitButton *_favorite;
    QBoxLayout *_layout;
};

namespace {

// The pinned header's surface with its hairline along the bottom.
class PinnedHeader : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The fill covers the whole widget, so the hairline has to be painted after it.
        painter.fillRect(rect(), surface());
        painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }
};

} // namespace

// Members initialise in the order the class declares them, and the list depends on it: _inputs
// takes over `inputs` before the controller copies from _inputs, and the controller exists before
// the header and the cards get their reference. The message callback keeps the navigator's
// address, so the navigator must outlive the controller; the duration it is given is dropped.
CommodityDetailScreen::CommodityDetailScreen(
    const PageContext &context, CommodityDetailInputs inputs, bool timersAllowed, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _inputs(std::move(inputs)),
      _controller(
          new CommodityDetailController(context.api, context.marketStatus, context.favorites,
              {.stock = _inputs.stock,
                  .initialFavorite = _inputs.initialFavorite,
                  .onFavoritesChanged = _inputs.onFavoritesChanged,
                  .showMessage = [navigator = &context.navigator](
                                     const QString &text, int) { navigator->showMessage(text); }},
              timersAllowed, this)),
      _header(new CommodityDetailHeader(*_controller)),
      _actionSlot(new QVBoxLayout),
      _strip(new QuoteStrip),
      _body(new QStackedLayout),
      _loading(new QWidget),
      _notice(new QWidget),
      _cards(new CommodityDetailCards(
          *_controller, context.clock, _inputs.makeChart, _inputs.onOpenStock))
{
    setObjectName(QStringLiteral("commodity-page-") + _controller->symbol());
    auto *pinned = new PinnedHeader;
    pinned->setObjectName(QStringLiteral("commodity-pinned-header"));
    auto *pinnedColumn = new QVBoxLayout(pinned);
    pinnedColumn->setContentsMargins(10, 10, 10, 10);
    pinnedColumn->setSpacing(0);
    pinnedColumn->addWidget(_header);
    // Stays empty until refresh() has an action row to put in.
    _actionSlot->setContentsMargins(0, 6, 0, 0);
    pinnedColumn->addLayout(_actionSlot);
    pinnedColumn->addSpacing(10);
    _strip->setObjectName(QStringLiteral("commodity-quote-strip"));
    pinnedColumn->addWidget(_strip);

    auto *loading = new QVBoxLayout(_loading);
    auto *ring = new ProgressRing(22, 2, accent);
    ring->setObjectName(QStringLiteral("commodity-loading"));
    loading->addWidget(ring, 0, Qt::AlignCenter);
    // The constructor installs the layout on the widget, so no pointer is kept; refresh() reaches
    // it through _notice->layout().
    new QVBoxLayout(_notice);
    _notice->layout()->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *padded = new QVBoxLayout(content);
    padded->setContentsMargins(8, 8, 8, 8);
    padded->addWidget(_cards);
    padded->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("commodity-scroll-view"));
    scroll->setWidget(content);
    // The content follows the viewport's width. With the horizontal scroll bar off, cards wider
    // than the viewport would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The order fixes the indexes: 0 spinner, 1 notice, 2 cards. refresh() selects the cards by
    // index 2, so a page inserted before them must change that number too.
    _body->addWidget(_loading);
    _body->addWidget(_notice);
    _body->addWidget(scroll);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pinned);
    page->addLayout(_body, 1);
    // Connected once all widgets exist, since refresh() uses nearly all of them. The direct call
    // after it shows the state the controller already has, without waiting for a signal.
    connect(
        _controller, &CommodityDetailController::changed, this, &CommodityDetailScreen::refresh);
    refresh();
}

// Builds the list anew at each call, in the order of the row. Ask and panel need both a callback
// and the permission of the API; Compare needs only a candidate. The keys identify the actions
// when refresh() looks for a change.
QList<CommodityAction> CommodityDetailScreen::actions() const
{
    QList<CommodityAction> list;
    if (_inputs.onAsk && _context.api.canUseCompass())
        list.append({QStringLiteral("Ask about ") + _controller->symbol(), kAskGlyph, _inputs.onAsk,
            QStringLiteral("commodity-ask")});
    if (_inputs.onAddToPanel && _context.api.canUsePanels())
        list.append({QStringLiteral("Add to panel"), kPanelGlyph, _inputs.onAddToPanel,
            QStringLiteral("commodity-add-to-panel")});
    if (!_controller->compareCandidates().isEmpty()) {
        // The method is const, but opening the menu changes _menu, hence the cast. The callback
        // holds the bare screen pointer and must not be called after the screen is gone.
        auto *self = const_cast<CommodityDetailScreen *>(this);
        list.append({QStringLiteral("Compare"), kCompareGlyph, [self] { self->openCompareMenu(); },
            QStringLiteral("commodity-compare"), true});
    }
    return list;
}

// Returns null when there is nothing to compare. Otherwise the menu deletes itself on closing, so
// a caller must not keep the pointer beyond that; _menu is a QPointer and turns null by itself.
QMenu *CommodityDetailScreen::openCompareMenu()
{
    const QStringList candidates = _controller->compareCandidates();
    if (candidates.isEmpty())
        return nullptr;
    // A menu still open is replaced; deleting a null pointer is harmless when none is.
    delete _menu.data();
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("commodity-compare-menu"));
    _menu->setAttribute(Qt::WA_DeleteOnClose);
    fillCompareMenu(
        *_menu, candidates, _controller->overlays().compareSymbols, [this](const QString &symbol) {
            // A symbol the snapshot does not hold is listed by its bare symbol.
            const std::optional<CommodityQuote> quote = _controller->listQuote(symbol);
            return quote ? QStringLiteral("%1 (%2)").arg(commodityDisplayName(*quote), symbol)
                         : symbol;
        });
    connect(_menu, &QMenu::triggered, this, [this](QAction *chosen) {
        // fillCompareMenu() stores "clear" or "add:" plus the symbol. "add:GCUSD" loses its first
        // four characters and gives "GCUSD"; "clear" becomes the empty symbol, which compare()
        // takes as the request to clear.
        const QString value = chosen->data().toString();
        _controller->compare(value == QLatin1String("clear") ? QString() : value.mid(4));
    });
    // Looks for a widget named after the Compare action's key and opens below its lower left
    // corner. Without one the menu opens at the middle of the page, 120 px down.
    QWidget *anchor = findChild<QWidget *>(QStringLiteral("commodity-compare"));
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height()))
                             : mapToGlobal(QPoint(width() / 2, 120));
    // popup() returns at once, unlike exec(), so the caller gets the menu while it is open.
    _menu->popup(at);
    return _menu;
}

// Runs at every `changed`, polls included, so it must be cheap to repeat. A quote takes precedence
// over an error, and an error over the spinner.
void CommodityDetailScreen::refresh()
{
    const CommodityDetailController &state = *_controller;
    _header->refresh(_context.clock.now());
    _strip->setCells(commodityQuoteCells(state.quote(), state.volume()));
    const QList<CommodityAction> list = actions();
    QStringList keys;
    for (const CommodityAction &action : list)
        keys.append(action.key);
    // The row is rebuilt only when the keys differ, so that an ordinary price update does not
    // destroy buttons the user may be pressing. A label or callback that changes under the same
    // key would therefore not reach the row.
    if (keys != _shownActions) {
        _shownActions = keys;
        delete _actionRow.data();
        if (!list.isEmpty() && _inputs.makeActionRow) {
            _actionRow = _inputs.makeActionRow(list);
            // makeActionRow must return a widget, not null, as the result is used at once.
            _actionRow->setObjectName(QStringLiteral("commodity-action-row"));
            _actionSlot->addWidget(_actionRow);
        }
    }
    if (state.quote()) {
        _cards->refresh();
        _body->setCurrentIndex(2);
        return;
    }
    // Neither quote nor error means that no load has ended with a result to show.
    if (!state.error()) {
        _body->setCurrentWidget(_loading);
        return;
    }
    QLayout *layout = _notice->layout();
    // takeAt() passes the item to the caller, and deleting a layout item leaves its widget alive,
    // so both are deleted; otherwise old notices would stay visible under the new one.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *notice = nullptr;
    // An absent status compares unequal to 404, so a failure without an HTTP answer gets the panel
    // with the retry.
    if (state.errorStatus() == 404) {
        notice = new EmptyState(kNotFoundGlyph, QStringLiteral("Contract not found"),
            QStringLiteral("No commodity data for %1.").arg(state.stock().symbol()));
        notice->setObjectName(QStringLiteral("commodity-not-found"));
    } else {
        notice = new FailurePanel(*state.error(), [this] { _controller->run(); });
        notice->setObjectName(QStringLiteral("commodity-failure"));
    }
    layout->addWidget(notice);
    _body->setCurrentWidget(_notice);
}

} // namespace orvex

#include "moc_commodity_detail_screen.cpp"
