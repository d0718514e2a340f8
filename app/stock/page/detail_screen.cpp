/*
 * Builds the stock page once, in the constructor, and then keeps it current from the controller:
 * on its changed signal, refresh re-reads the state into the header, quote strip, tabs and footer.
 * The cards are not rebuilt; they get the controller through the shared context. Tabs, palette
 * rows, cards and focus requests meet in scrollToSection, which leaves the movement and the active
 * section to the SectionScroller. A change of width only turns the grid's rows between side by
 * side and stacked.
 */
#include "app/stock/page/detail_screen.h"
#include "app/stock/page/stock_icons.h"

#include "app/core/orvex_api.h"
#include "app/stock/page/detail_screen_view.h"
#include "app/stock/page/section_scroller.h"
#include "app/stock/page/section_tab_bar.h"
#include "app/stock/page/stock_card_registry.h"
#include "app/stock/page/stock_focus_feed.h"
#include "app/stock/page/stock_header.h"
#include "app/ui/filled_box.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/quote_strip.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace orvex {

namespace {

// A section whose card comes with a later version of the page.
QWidget *laterSection(const StockCardInfo &card)
{
    // Used by makeCard for a card without a factory; card.section must be set, since the icon is
    // read through it.
    const QString title = QString::fromUtf8(card.title);
    const char32_t icon = card.section->icon;
    auto *body = new EmptyState(
        stockIcon(icon), title, QStringLiteral("This section is not in this version yet."));
    body->setMinimumHeight(160);
    return new SectionCard(title, body, {.icon = stockIcon(icon)});
}

} // namespace

DetailScreen::DetailScreen(StockCardContext cards, DetailScreenInputs inputs,
    DetailScreenActions actions, std::optional<StockFocusRequest> focus, QWidget *parent)
    : QWidget(parent),
      _controller(new DetailScreenController(cards.api, std::move(inputs), this)),
      _cardContext(std::move(cards)),
      _actions(std::move(actions)),
      _focusFeed(new StockFocusFeed(this))
{
    // The context has to be complete before buildGrid runs, because makeCard passes it to the card
    // factories.
    _cardContext.overview = _controller;
    _cardContext.focus = _focusFeed;
    _cardContext.showSection = [this](const QString &id) { scrollToSection(id); };
    setObjectName(QStringLiteral("detail-screen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildPinnedBlock());

    const SectionBody body = makeSectionBody(
        buildGrid(), QStringLiteral("detail-scroll-view"), QStringLiteral("detail-viewport"));
    _scroll = body.scroll;
    column->addWidget(body.viewport, 1);

    // Built after the grid and the scroll area it works on. The hooks look up sections and cards
    // when called, so they follow the controller's latest data.
    _scroller = std::make_unique<SectionScroller>(_scroll, _grid, this,
        SectionScroller::Hooks {.sections = [this] { return sections(); },
            .card =
                [this](const QString &id) {
                    return id == QLatin1String("scores") ? nullptr : _cards.value(id);
                },
            .activeChanged = [this] { _tabBar->setSections(sections(), activeSectionId()); },
            .jumpMs = _actions.jumpMs,
            .keyScrollMs = _actions.keyScrollMs});
    _scroll->viewport()->installEventFilter(this);

    // From here on a changed signal may run refresh, which needs the header, strip, tabs, footer
    // and scroller, so connecting and starting come after all of them are built. The direct
    // refresh fills the page even if start has emitted nothing yet.
    connect(_controller, &DetailScreenController::changed, this, &DetailScreen::refresh);
    connect(_controller, &DetailScreenController::message, this, &DetailScreen::showMessage);
    _controller->start();
    refresh();
    if (focus)
        applyFocus(*focus);
}

// Defined here, where SectionScroller is a complete type; the header only declares it, and the
// unique_ptr must be able to delete it.
DetailScreen::~DetailScreen() = default;

const QString &DetailScreen::activeSectionId() const
{
    return _scroller->activeSectionId();
}

const std::optional<QString> &DetailScreen::programmaticTarget() const
{
    return _scroller->programmaticTarget();
}

void DetailScreen::scrollToSection(const QString &id)
{
    _scroller->scrollToSection(id);
}

QList<StockSectionItem> DetailScreen::sections() const
{
    // Computed anew on each call, so the tabs, the palette and the scroller agree on one list
    // without a stored copy.
    return stockSections(_controller->stock(), _controller->overviewData());
}

QList<PagePaletteRow> DetailScreen::paletteRows()
{
    QList<PagePaletteRow> rows;
    for (const StockSectionItem &section : sections()) {
        const QString subtitle = section.id == activeSectionId()
            ? QStringLiteral("Current section · ") + section.description
            : section.description;
        // The row keeps a copy of the id and a QPointer, since it may be run after the page is
        // gone; it then does nothing.
        rows.append({section.id, section.title, subtitle, section.searchText(),
            [screen = QPointer(this), id = section.id] {
                if (screen)
                    screen->scrollToSection(id);
            }});
    }
    return rows;
}

QWidget *DetailScreen::buildPinnedBlock()
{
    auto *block = new FilledBox(surface, line);
    block->setObjectName(QStringLiteral("stock-pinned-header"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(0);
    _header = new StockHeaderBar(
        [this] { _controller->load(); }, [this] { _controller->toggleFavorite(); });
    column->addWidget(_header);
    // Decided once while the page is built: refresh does not revisit the buttons. Without buttons,
    // both the row and its gap are left out.
    const QList<StockAction> actions = actionButtons();
    if (!actions.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(new StockActionRow(actions));
    }
    column->addSpacing(10);
    _quoteStrip = new QuoteStrip;
    _quoteStrip->setObjectName(QStringLiteral("stock-quote-strip"));
    column->addWidget(_quoteStrip);
    column->addSpacing(6);
    _tabBar = new SectionTabBar([this](const QString &id) { scrollToSection(id); });
    column->addWidget(_tabBar);
    return block;
}

QList<StockAction> DetailScreen::actionButtons() const
{
    QList<StockAction> actions;
    const OrvexApi &api = _controller->api();
    const QString symbol = _controller->inputs().stock.symbol();
    if (api.canUseCompass() && _actions.onAsk)
        actions.append({QStringLiteral("Ask about ") + symbol, 0xE155, _actions.onAsk,
            QStringLiteral("stock-ask")});
    if (api.canUseOrvexResearch() && _actions.onRunResearch)
        actions.append({QStringLiteral("Run OrvexResearch…"), 0xEECF, _actions.onRunResearch,
            QStringLiteral("stock-run-orvexresearch")});
    if (api.canUseChecklists())
        actions.append({QStringLiteral("Run checklist…"), 0xF045, _actions.onRunChecklist,
            QStringLiteral("stock-run-checklist")});
    if (api.canUsePanels() && _actions.onAddToPanel) {
        actions.append({QStringLiteral("Add to panel"), 0xE8F1, _actions.onAddToPanel,
            QStringLiteral("stock-add-to-panel")});
        actions.append({QStringLiteral("Compare with peers"), 0xE8D4, _actions.onComparePeers,
            QStringLiteral("stock-compare-peers")});
    }
    if (api.canUseThesis() && _actions.onThesis)
        actions.append(
            {QStringLiteral("Thesis"), 0xE873, _actions.onThesis, QStringLiteral("stock-thesis")});
    return actions;
}

QWidget *DetailScreen::buildGrid()
{
    _grid = new QWidget;
    _grid->setObjectName(QStringLiteral("stock-card-grid"));
    auto *column = new QVBoxLayout(_grid);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    for (const QStringList &row : stockGridRows()) {
        // Each row starts left to right to match _twoColumns, which starts true; arrangeGrid
        // returns early when the flag already fits the width, so a different start would stay
        // uncorrected on a wide page.
        auto *line = new QBoxLayout(QBoxLayout::LeftToRight);
        line->setSpacing(8);
        for (const QString &id : row) {
            // Each id of stockGridRows needs an entry that stockCard can find, since the result is
            // dereferenced here.
            QWidget *card = makeCard(*stockCard(id));
            // Side by side the cards take equal halves, whatever width their content asks for.
            card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            _cards.insert(id, card);
            line->addWidget(card, 1, Qt::AlignTop);
        }
        _rows.append(line);
        column->addLayout(line);
    }
    _footer = new StyledText({}, {10.5, 400}, &muted);
    _footer->setObjectName(QStringLiteral("stock-footer"));
    _footer->setAlignment(Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(_footer);
    column->addStretch(1);
    return _grid;
}

QWidget *DetailScreen::makeCard(const StockCardInfo &card)
{
    const QString id = QString::fromUtf8(card.id);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("stock-section-") + id);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // In place before the card, which may look for it while it is made.
    if (card.make && card.window && _actions.onOpenWindow) {
        new SectionWindowAction(
            detailCardKindId(*card.window), detailCardKindTitle(*card.window),
            [open = _actions.onOpenWindow, kind = *card.window] { open(kind); }, holder);
    }
    layout->addWidget(card.make
            ? card.make(_cardContext, _controller->inputs().stock.symbol(), holder)
            : laterSection(card));
    if (const std::optional<QString> panelId = panelSectionId(id)) {
        if (auto add = _controller->sectionAction(*panelId))
            new SectionPanelAction(std::move(add), holder);
    }
    return holder;
}

void DetailScreen::refresh()
{
    const DetailScreenController &c = *_controller;
    _header->setState({c.stock(), c.overviewData(), c.quoteWarning(), c.feedNotice(), c.favorite(),
        c.favoriteSaving()});
    _quoteStrip->setCells(stockQuoteCells(c.stock(), c.overviewData()));
    _tabBar->setSections(sections(), activeSectionId());
    _footer->setText(
        updatedTime(c.asOf()) + QStringLiteral(" · Market data sourced from financial reporting"));
}

void DetailScreen::showMessage(const QString &text, int milliseconds)
{
    // Made on first use and then reused. It is a child of the page but outside its layout, so its
    // place is worked out by hand below and raise puts it above its siblings.
    if (!_message) {
        _message = new StyledText({}, {12, 600}, &onAccent, this);
        _message->setObjectName(QStringLiteral("stock-message"));
        _message->setAlignment(Qt::AlignCenter);
        _message->setAutoFillBackground(true);
    }
    QPalette palette = _message->palette();
    palette.setColor(QPalette::Window, ink());
    _message->setPalette(palette);
    _message->setText(text);
    // At most the page less 40 pixels: on a page 800 wide, a text of 300 gives min(760, 332) = 332
    // at x 234; on one 300 wide it gives 260 at x 20. The page's own width needs this-> because
    // the local variable hides the name.
    const int width = std::min(this->width() - 40, _message->naturalWidth() + 32);
    _message->setGeometry((this->width() - width) / 2, height() - 52, width, 32);
    _message->show();
    _message->raise();
    _messageTimer = _controller->api().clock().singleShot(
        std::chrono::milliseconds(milliseconds), this, [this] { _message->hide(); });
}

void DetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeGrid();
}

void DetailScreen::arrangeGrid()
{
    // The grid area as a whole decides; its padding and scroll bar are inside it.
    const bool two = _scroll->width() >= kTwoColumnGridWidth;
    // Resizes come in a stream; the rows are touched only when the width crosses the threshold.
    if (two == _twoColumns)
        return;
    _twoColumns = two;
    for (QBoxLayout *row : _rows)
        row->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DetailScreen::applyFocus(const StockFocusRequest &focus)
{
    // The serial tells a new request from a repeat, even for the same section. The stored serial
    // starts at 0, so a request needs another number to be taken up.
    if (focus.serial == _appliedFocusSerial)
        return;
    _appliedFocusSerial = focus.serial;
    _focusFeed->setRequest(focus);
    if (focus.section.isEmpty())
        return;
    _focusAttempts = 0;
    tryScrollToFocus(focus.serial, focus.section);
}

void DetailScreen::tryScrollToFocus(int serial, const QString &section)
{
    // A newer request has replaced this one, so its pending retry ends here.
    if (serial != _appliedFocusSerial)
        return;
    const QWidget *card = section == QLatin1String("scores") ? nullptr : _cards.value(section);
    // isVisible is false until the page itself is shown, so a request passed to the constructor
    // starts with a wait.
    if (card && card->isVisible()) {
        scrollToSection(section);
        return;
    }
    // The count runs from 1: the first 40 misses each set a retry 100 ms later and the 41st gives
    // up, about 4 seconds after the request.
    if (++_focusAttempts > kFocusAttempts)
        return;
    _focusRetry = _controller->api().clock().singleShot(std::chrono::milliseconds(kFocusRetryMs),
        this, [this, serial, section] { tryScrollToFocus(serial, section); });
}

bool DetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change size without the page doing so, which resizeEvent would not see.
    // Returning false lets the viewport handle the event as usual.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        arrangeGrid();
    return false;
}

} // namespace orvex

#include "moc_detail_screen.cpp"
