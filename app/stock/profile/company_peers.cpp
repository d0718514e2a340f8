/*
 * Shows a company's peers in a table and keeps their prices current. The controller loads the
 * list, then updates it from the live feed or, through the feed's poll callback, from a request
 * for the peers' quotes. Both routes merge quotes into the loaded data, put the result back in
 * `_load` and emit `changed`. The card answers that signal by rebuilding itself from the
 * controller's state, so it keeps no copy of the data.
 */
#include "app/stock/profile/company_peers.h"
#include "app/stock/page/stock_icons.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_feed.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/models/stock.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/ui/compact_table.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QBoxLayout>

namespace orvex {

CompanyPeersController::CompanyPeersController(
    OrvexApi &api, QString symbol, Millis pollInterval, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _pollInterval(pollInterval),
      _load(*this, [this] { Q_EMIT changed(); }, {.landed = [this](const CompanyPeersData &landed) {
          // Lays live prices over the list that has just landed. `withLiveQuotes` gives nothing
          // unless the feed is live, and the loaded prices then stay.
          if (auto live = withLiveQuotes(landed))
              _load.setData(std::move(*live));
          // Handing the feed its symbols may poll at once, which waits for the load's end.
          claimPeers();
      }})
{
}

// Defined here because the header only declares `QuoteFeed`; the `unique_ptr` needs the full type
// to delete it.
CompanyPeersController::~CompanyPeersController() = default;

void CompanyPeersController::start()
{
    fetchPeers();
    // The feed calls back through a captured `this`, which holds because the controller owns the
    // feed.
    _feed = std::make_unique<QuoteFeed>(
        *_api, [this] { pollQuotes(); }, _pollInterval);
    // Connected before the feed starts, so a change during its start is not missed.
    connect(_feed.get(), &QuoteFeed::changed, this, &CompanyPeersController::onLiveQuotes);
    _feed->start();
}

void CompanyPeersController::fetchPeers()
{
    _load.load([this] {
        return readAnswer(endpoints::getPeers(*_api, _symbol), &CompanyPeersData::fromJson);
    });
}

void CompanyPeersController::claimPeers()
{
    // There is no feed until `start` has made one, and `fetchPeers` can be called without it.
    if (!_feed)
        return;
    // Without data the feed is handed an empty list. Peers without a symbol are left out, as there
    // is nothing to ask for.
    QStringList symbols;
    if (data()) {
        for (const CompanyPeer &peer : data()->peers()) {
            if (!peer.symbol().isEmpty())
                symbols.append(peer.symbol());
        }
    }
    _feed->setSymbols(symbols);
}

// Returns the data with the feed's quotes merged in. An empty result means nothing to apply, and
// callers then keep what they have.
std::optional<CompanyPeersData> CompanyPeersController::withLiveQuotes(
    const std::optional<CompanyPeersData> &data) const
{
    if (!data || !_feed || _feed->state() != QuoteFeedState::live)
        return std::nullopt;
    QMap<QString, PeerQuote> quotes;
    for (const CompanyPeer &peer : data->peers()) {
        const std::optional<LiveQuote> live = _feed->quote(peer.symbol());
        if (!live)
            continue;
        std::optional<double> cap;
        // Scales the market cap with the price, as if the share count stayed the same: a cap of
        // 200 at a price of 100 becomes 200 * 105 / 100 = 210 when the live price is 105. The test
        // for a price above zero rules out a division by zero; if a value is missing, the quote
        // carries no cap.
        if (live->price() && peer.price() && *peer.price() > 0 && peer.marketCap())
            cap = *peer.marketCap() * *live->price() / *peer.price();
        quotes.insert(
            peer.symbol(), PeerQuote({live->price(), live->change(), live->changePercent(), cap}));
    }
    if (quotes.isEmpty())
        return std::nullopt;
    return data->applyQuotes(PeerQuotes(quotes));
}

void CompanyPeersController::onLiveQuotes()
{
    // `changed` goes out only when the data was replaced, so a feed change that touches none of
    // these peers does not rebuild the card.
    if (auto updated = withLiveQuotes(data())) {
        _load.setData(std::move(*updated));
        Q_EMIT changed();
    }
}

void CompanyPeersController::pollQuotes()
{
    // Skipped during a load, which brings a new list anyway, while another poll is out, and when
    // there is no list to put quotes on.
    if (loading() || _pollInFlight || !data())
        return;
    // The handler is empty because `runPoll` catches its own errors.
    spawn(this, runPoll(_symbol), [](std::exception_ptr) {});
}

// `symbol` is taken by value: the coroutine goes on after its caller has returned, when a
// reference could point at nothing.
QCoro::Task<> CompanyPeersController::runPoll(QString symbol)
{
    // The controller can be destroyed during the wait, so members are touched after it only once
    // `self` has been tested.
    QPointer<CompanyPeersController> self(this);
    // Set before the first wait, so a second `pollQuotes` sees it. Success and failure both reach
    // the reset at the end; leaving early would stop polling for good.
    _pollInFlight = true;
    try {
        const PeerQuotes quotes = co_await endpoints::getPeerQuotes(*_api, symbol);
        // `data()` is read again after the wait, so the quotes go onto the list held now and not
        // the one the poll began with.
        if (self && symbol == _symbol && data()) {
            if (auto updated = data()->applyQuotes(quotes)) {
                _load.setData(std::move(*updated));
                Q_EMIT changed();
            }
        }
    } catch (...) {
        // The next poll tries again.
    }
    // Tested again, because the block above may have been left with the controller gone, or a
    // receiver of `changed` may have deleted it.
    if (self)
        _pollInFlight = false;
}

QString peerCountText(qsizetype count)
{
    // Zero takes the plural: "0 peers".
    return QStringLiteral("%1 %2").arg(count).arg(
        count == 1 ? QStringLiteral("peer") : QStringLiteral("peers"));
}

namespace {

QWidget *competitorCell(const CompanyPeer &peer)
{
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new StockMark(peer.symbol(), false, defaultCompanyLogoUrl(peer.symbol())));
    row->addWidget(new StyledText(peer.symbol(), {12, 700, 0.2}, &ink));
    // The stretch of 1 gives the name the width that the logo and the symbol leave over.
    row->addWidget(new StyledText(peer.name(), {11, 400}, &muted), 1);
    return cell;
}

QWidget *changeCell(const CompanyPeer &peer)
{
    // Prefers the change in percent, then the change in money, then a dash. In the money case zero
    // takes the positive colour.
    if (peer.changePercent())
        return new ChangeLabel(peer.changePercent(), 2);
    if (peer.change())
        return CompactTable::text(signedMoney(peer.change()),
            {.color = *peer.change() >= 0 ? &positive : &negative, .numeric = true});
    return CompactTable::text(QStringLiteral("—"), {.color = &muted, .numeric = true});
}

QWidget *pendingStrip(const QString &text)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    row->addWidget(new IconGlyph(0xE88E, 14, &muted));
    auto *message = new StyledText(text, {12, 400}, &muted);
    message->setObjectName(QStringLiteral("peers-empty"));
    row->addWidget(message, 1);
    return strip;
}

} // namespace

// The controller is a child of the card and ends with it. `openStock` is copied, as the context is
// only a reference.
CompanyPeersCard::CompanyPeersCard(
    const StockCardContext &context, const QString &symbol, Millis pollInterval, QWidget *parent)
    : QWidget(parent),
      _peers(new CompanyPeersController(context.api, symbol, pollInterval, this)),
      _onOpenStock(context.openStock)
{
    setObjectName(QStringLiteral("company-peers-card"));
    // Connected and drawn once before the start, so that the card has content from the beginning
    // and misses no change.
    connect(_peers, &CompanyPeersController::changed, this, &CompanyPeersCard::refresh);
    refresh();
    _peers->start();
}

void CompanyPeersCard::refresh()
{
    SectionCardOptions options {
        .subtitle
        = QStringLiteral("Competitive industry peers with valuation and performance benchmarks"),
        .icon = stockIcon(0xF7C8),
    };
    const auto &data = _peers->data();
    // Decides between the table and the two texts for an absent list. Loading and error are shown
    // only while there is no data, so a failed reload leaves the table up.
    const bool hasPeers = data && !data->peers().isEmpty();
    QWidget *body;
    if (_peers->loading() && !data) {
        body = cardLoadingText(QStringLiteral("Loading competitor peers…"));
    } else if (_peers->error() && !data) {
        body = new Notice(QStringLiteral("Failed to load peer companies: ") + *_peers->error(),
            NoticeTone::error, 0,
            NoticeAction {QStringLiteral("Retry"), QStringLiteral("peers-retry"),
                [this] { _peers->fetchPeers(); }});
    } else if (hasPeers) {
        // Seven columns, which must match the seven cells of each row below in number and order;
        // the last, without a heading, holds the arrow.
        const QList<CompactColumn> columns {{QStringLiteral("Competitor")},
            {QStringLiteral("Price"), 64, 1, true}, {QStringLiteral("Chg"), 56, 1, true},
            {QStringLiteral("Mkt cap"), 60, 1, true}, {QStringLiteral("P/E"), 40, 1, true},
            {QStringLiteral("5Y CAGR"), 52, 1, true}, {QString(), 16}};
        QList<CompactTableRow> rows;
        for (const CompanyPeer &peer : data->peers()) {
            const QString symbol = peer.symbol();
            // Shared by the arrow and the row. It copies the symbol because it outlives this pass
            // of the loop.
            const auto open = [this, symbol] {
                if (_onOpenStock)
                    _onOpenStock(symbol);
            };
            const std::optional<double> cagr = peer.priceCagr();
            // A missing growth rate and one of exactly zero are both muted; otherwise the sign
            // picks the colour.
            ColorGetter cagrColor
                = !cagr || *cagr == 0 ? &muted : (*cagr > 0 ? &positive : &negative);
            auto *arrow = new NavArrow(open, QStringLiteral("View ") + symbol);
            arrow->setObjectName(QStringLiteral("peer-link-") + symbol);
            rows.append(
                {{competitorCell(peer),
                     CompactTable::text(money(peer.price()), {.numeric = true, .strong = true}),
                     changeCell(peer),
                     CompactTable::text(
                         peer.marketCap() ? formatMarketCap(peer.marketCap()) : QStringLiteral("—"),
                         {.numeric = true}),
                     CompactTable::text(
                         peer.peRatio() ? fixedDecimal(*peer.peRatio(), 1) : QStringLiteral("—"),
                         {.numeric = true}),
                     CompactTable::text(formatPeerCagr(cagr),
                         {.color = cagrColor, .numeric = true, .strong = true}),
                     arrow},
                    QStringLiteral("peer-row-") + symbol, open});
        }
        body = new CompactTable(columns, rows, 460);
        options.padding = {};
        auto *count = new StyledText(peerCountText(data->peers().size()), {11, 400}, &muted);
        count->setObjectName(QStringLiteral("peers-count"));
        options.trailing = count;
    } else {
        // An answer that confirms there are no peers reads differently from one that is not ready.
        // The second text also covers having no data with neither a load nor an error.
        body = pendingStrip(data && data->confirmedEmpty()
                ? QStringLiteral("No competitor peers available for this company.")
                : QStringLiteral("Peer analysis pending, check back in 1–2 minutes."));
    }
    // The whole card is made anew on each change, so widgets from an earlier refresh must not be
    // held on to.
    swapCard(this, _card, new SectionCard(QStringLiteral("Company Peers"), body, options));
}

} // namespace orvex

#include "moc_company_peers.cpp"
