/*
 * Builds the fund page and ties it to its controller, which holds the data. Each `changed` signal
 * runs refresh(), which reads the controller again and passes the result to the header, quote
 * strip, tabs and card column. User actions go the other way: reload and favourite to the
 * controller, a picked tab to the section scroller. The constructor creates the widgets and the
 * scroller before it connects the signals and starts loading, because refresh() uses all of them.
 */
#include "app/markets/funds/fund_screen.h"

#include "app/core/market_polling.h"
#include "app/core/orvex_api.h"
#include "app/markets/funds/fund_card_column.h"
#include "app/markets/funds/fund_sections.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/stock/page/section_scroller.h"
#include "app/stock/page/section_tab_bar.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_header.h"
#include "app/ui/filled_box.h"
#include "app/ui/palette.h"
#include "app/ui/snack_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Used by fundEyebrow until an overview is there. An unknown kind is labelled as an ETF.
QString kindLabel(std::optional<StockKind> kind)
{
    switch (kind.value_or(StockKind::etf)) {
    case StockKind::stock:
        return QStringLiteral("Stock");
    case StockKind::etf:
        return QStringLiteral("ETF");
    case StockKind::fund:
        return QStringLiteral("Fund");
    case StockKind::commodity:
        return QStringLiteral("Commodity");
    }
    return {};
}

} // namespace

QString fundEyebrow(const Stock &stock, const std::optional<FundOverview> &overview)
{
    QStringList items;
    if (overview) {
        const std::optional<StockKind> kind = overview->stock.kind();
        // With an overview, its own stock decides the kind, and an unknown or other kind reads
        // "Fund" rather than the "ETF" that kindLabel falls back to.
        items.append(kind == StockKind::etf ? QStringLiteral("ETF")
                : kind == StockKind::fund   ? QStringLiteral("Mutual fund")
                                            : QStringLiteral("Fund"));
        if (overview->info) {
            items.append(overview->info->etfCompany.value_or(QString()));
            items.append(overview->info->assetClass.value_or(QString()));
        }
    } else {
        items.append(kindLabel(stock.kind()));
    }
    // Missing parts were added as empty strings and go before the join, so no separator is left
    // dangling: "ETF", "" and "Equity" give "ETF · Equity".
    items.removeAll(QString());
    return items.join(QStringLiteral(" · "));
}

QList<QuoteCell> fundQuoteCells(const std::optional<FundOverview> &overview, qint64 holdingsCount)
{
    // Points into `overview`, and is null when either the overview or its profile is absent, so
    // the cells below need a single check.
    const FundInfo *info = overview && overview->info ? &*overview->info : nullptr;
    const QString nav = info && info->nav ? fixedDecimal(*info->nav, 2) : QStringLiteral("—");
    // The profile's count wins whenever it is present, even as 0. The fallback counts only above
    // 0, since its 0 can also mean that the answer had no count: 503 shows "503", 0 shows a dash.
    const QString count = info && info->holdingsCount ? QString::number(*info->holdingsCount)
        : holdingsCount > 0                           ? QString::number(holdingsCount)
                                                      : QStringLiteral("—");
    return {
        {QStringLiteral("expense_ratio"), QStringLiteral("Expense ratio"),
            formatExpenseRatio(info ? info->expenseRatio : std::nullopt)},
        {QStringLiteral("net_assets"), QStringLiteral("Net assets"),
            compact(info ? info->assetsUnderManagement : std::nullopt)},
        {QStringLiteral("nav"), QStringLiteral("NAV"), nav},
        {QStringLiteral("holdings_count"), QStringLiteral("Holdings"), count},
        {QStringLiteral("average_volume"), QStringLiteral("Avg volume"),
            compact(info ? info->avgVolume : std::nullopt)},
    };
}

QWidget *makeFundScreen(const StockCardContext &cards, MarketStatusSource &marketStatus,
    const Stock &stock, bool initialFavorite)
{
    // The screen is created without a parent, so the caller has to take ownership of it.
    return new FundScreen(cards, marketStatus,
        {.stock = stock,
            .initialFavorite = initialFavorite,
            .timersAllowed = pollingTimersAllowed()},
        {.onOpenSymbol = cards.openStock});
}

FundScreen::FundScreen(const StockCardContext &cards, MarketStatusSource &marketStatus,
    FundScreenInputs inputs, FundScreenOptions options, QWidget *parent)
    : QWidget(parent),
      _controller(new FundScreenController(cards.api, marketStatus, std::move(inputs), this)),
      _options(std::move(options))
{
    setObjectName(QStringLiteral("fund-") + _controller->stock().symbol());
    // A plain widget takes no keyboard focus by default; this lets both Tab and a click give it to
    // the page.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Sets _header, _quoteStrip and _tabBar, which have no value before this call; the scroller's
    // hooks and refresh() depend on them.
    column->addWidget(buildPinnedBlock());

    _column = new FundCardColumn(*_controller, cards, _options.onOpenSymbol);
    const SectionBody body = makeSectionBody(
        _column, QStringLiteral("fund-scroll-view"), QStringLiteral("fund-viewport"));
    _scroll = body.scroll;
    // The stretch gives the spare height to the scrolling body, while the pinned block above gets
    // none of it.
    column->addWidget(body.viewport, 1);

    // The sections are computed anew whenever the hook asks, so the scroller follows the
    // controller's current data. The activeChanged hook reads _scroller through activeSectionId(),
    // so it may run only after this assignment is complete.
    _scroller = std::make_unique<SectionScroller>(_scroll, _column, this,
        SectionScroller::Hooks {.sections = [this] { return sections(); },
            .card = [this](const QString &id) { return _column->section(id); },
            .activeChanged = [this] { _tabBar->setSections(sections(), activeSectionId()); },
            .jumpMs = _options.jumpMs,
            .keyScrollMs = _options.keyScrollMs});

    connect(_controller, &FundScreenController::changed, this, &FundScreen::refresh);
    connect(_controller, &FundScreenController::message, this,
        [this](const QString &text, int milliseconds) {
            SnackBar::show(this, text, _controller->api().clock(), Millis(milliseconds));
        });
    // Loading starts after the signals are connected, so a change reported during the call is not
    // missed. The explicit refresh() then fills the page at once, without waiting for a signal.
    _controller->load();
    refresh();
}

// Defined here because the header only forward-declares SectionScroller, and the unique_ptr needs
// the complete type to delete it.
FundScreen::~FundScreen() = default;

// The reference belongs to the scroller, which must already exist, so this cannot be called before
// the constructor has created it.
const QString &FundScreen::activeSectionId() const
{
    return _scroller->activeSectionId();
}

const std::optional<QString> &FundScreen::programmaticTarget() const
{
    return _scroller->programmaticTarget();
}

void FundScreen::scrollToSection(const QString &id)
{
    _scroller->scrollToSection(id);
}

void FundScreen::setActive(bool active)
{
    _controller->setActive(active);
}

// Derived from the controller on every call and not cached, so the tabs and the scroller get the
// same list for the same data.
QList<StockSectionItem> FundScreen::sections() const
{
    const FundScreenController &c = *_controller;
    return fundSections(c.stock(), c.overview(), c.holdings(), c.holdingsCount());
}

// Returns the block without a parent; the layout it is added to makes it a child of the screen.
QWidget *FundScreen::buildPinnedBlock()
{
    auto *block = new FilledBox(surface, line);
    block->setObjectName(QStringLiteral("fund-pinned-header"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(0);
    _header = new StockHeaderBar(
        [this] { _controller->load(); }, [this] { _controller->toggleFavorite(); });
    _header->setObjectName(QStringLiteral("fund-header"));
    _header->setTextKeys(
        QStringLiteral("fund-name"), QStringLiteral("fund-price"), QStringLiteral("fund-eyebrow"));
    column->addWidget(_header);
    column->addSpacing(10);
    _quoteStrip = new QuoteStrip;
    _quoteStrip->setObjectName(QStringLiteral("fund-quote-strip"));
    column->addWidget(_quoteStrip);
    column->addSpacing(6);
    // A picked tab only asks for the scroll. The bar learns the active section through
    // setSections, from refresh() or the activeChanged hook.
    _tabBar = new SectionTabBar([this](const QString &id) { scrollToSection(id); });
    _tabBar->setObjectName(QStringLiteral("section-tab-bar"));
    column->addWidget(_tabBar);
    return block;
}

// Passes on the full state each time rather than what changed, so repeated calls do no harm and a
// new piece of controller data needs only its own line here.
void FundScreen::refresh()
{
    const FundScreenController &c = *_controller;
    // The values fill the State by position, so their order must match its declaration.
    StockHeaderBar::State header {c.stock(), {}, c.quoteWarning(), std::nullopt, c.favorite(),
        c.favoriteSaving(), fundEyebrow(c.stock(), c.overview()), true};
    _header->setState(header);
    _quoteStrip->setCells(fundQuoteCells(c.overview(), c.holdingsCount()));
    _tabBar->setSections(sections(), activeSectionId());
    _column->refresh();
}

} // namespace orvex

#include "moc_fund_screen.cpp"
