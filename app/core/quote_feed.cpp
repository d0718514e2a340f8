/*
 * Gives a screen live quotes through a claim on the shared source, and runs the screen's own
 * refresh as a fallback. Between start() and stop() each change of the source goes through
 * syncPoller(), which runs the poller unless the stream is live or paused. Symbols may be set
 * before the start; they are kept and claimed then.
 */
#include "app/core/quote_feed.h"

#include "app/core/market_aware_poller.h"
#include "app/core/market_status_source.h"
#include "app/core/quote_source.h"

namespace orvex {

QuoteFeed::QuoteFeed(
    OrvexApi &api, std::function<void()> poll, Millis openInterval, QObject *parent)
    : QuoteFeed(QuoteSource::of(api), std::move(poll), openInterval, parent)
{
}

QuoteFeed::QuoteFeed(
    QuoteSource &source, std::function<void()> poll, Millis openInterval, QObject *parent)
    : QObject(parent),
      _source(&source),
      _poll(std::move(poll)),
      _poller(std::make_unique<MarketAwarePoller>(
          *source.market(), [this] { _poll(); }, openInterval, kClosedInterval))
{
}

QuoteFeed::~QuoteFeed()
{
    stop();
}

void QuoteFeed::start()
{
    if (_started || !_source)
        return;
    _started = true;
    _claim = _source->claim(QStringList(_symbols.begin(), _symbols.end()));
    // Connected after claiming, so signals the claim itself sets off are not heard; syncPoller()
    // below reads the resulting status directly.
    connect(_source, &QuoteSource::changed, this, &QuoteFeed::sourceChanged);
    syncPoller();
}

void QuoteFeed::stop()
{
    if (!_started)
        return;
    _started = false;
    if (_source)
        disconnect(_source, nullptr, this, nullptr);
    _claim.reset();
    _poller->stop();
}

void QuoteFeed::setSymbols(const QStringList &symbols)
{
    _symbols.clear();
    for (const QString &symbol : symbols)
        _symbols.insert(symbol.toUpper());
    if (_claim)
        _claim->update(QStringList(_symbols.begin(), _symbols.end()));
}

void QuoteFeed::configure(Millis openInterval)
{
    _poller->configure(kClosedInterval, openInterval);
}

QuoteFeedState QuoteFeed::state() const
{
    return feedStateOf(_source ? _source->status() : QuoteStreamStatus::disabled);
}

std::optional<LiveQuote> QuoteFeed::quote(const QString &symbol) const
{
    if (!_source || _source->status() != QuoteStreamStatus::live)
        return std::nullopt;
    return _source->quote(symbol);
}

void QuoteFeed::sourceChanged()
{
    syncPoller();
    Q_EMIT changed();
}

void QuoteFeed::syncPoller()
{
    if (!_started || !_source)
        return;
    const QuoteStreamStatus status = _source->status();
    const bool shouldPoll
        = status != QuoteStreamStatus::live && status != QuoteStreamStatus::paused;
    // Keeps the new state and yields the previous one. Going from live to reconnecting thus starts
    // the poller and also polls at once, while a feed that was not live before leaves the first
    // poll to the poller.
    const bool wasLive = std::exchange(_wasLive, status == QuoteStreamStatus::live);
    if (shouldPoll && !_poller->isRunning()) {
        _poller->start();
        if (wasLive)
            _poll();
    } else if (!shouldPoll && _poller->isRunning()) {
        _poller->stop();
    }
}

} // namespace orvex

#include "moc_quote_feed.cpp"
