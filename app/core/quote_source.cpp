/*
 * Shares one quote stream among the claims. reconcile() weighs their united symbols against the
 * app's visibility, the market and the transport, then opens, closes or updates the stream and
 * sets the status. Events land in onEvent(): a snapshot makes the stream live, and numbered quote
 * events follow until a gap forces a new stream. Failures go through drop(), which waits before
 * the next try and after repeated failures rests the stream as unavailable. The generation moves
 * on whenever a stream opens or closes, so callbacks of an older one do nothing.
 */
#include "app/core/quote_source.h"

#include "app/core/attached.h"
#include "app/core/market_polling.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

bool isRunning(const std::unique_ptr<ClockTimer> &timer)
{
    return timer && timer->isActive();
}

std::optional<QString> textAt(const json::Object &data, std::string_view key)
{
    const json::Value *value = json::find(data, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return json::toQString(value->as_string());
}

// The symbols a snapshot says the stream serves; items that are not text by their JSON form.
QSet<QString> servedSymbols(const json::Object &data)
{
    QSet<QString> served;
    const json::Value *symbols = json::find(data, "symbols");
    if (!symbols || !symbols->is_array())
        return served;
    for (const json::Value &item : symbols->as_array())
        served.insert(item.is_string() ? json::toQString(item.as_string())
                                       : json::toQString(boost::json::serialize(item)));
    return served;
}

} // namespace

QuoteSource::QuoteSource(MarketStatusSource &market,
    std::unique_ptr<QuoteStreamTransport> transport, Random random, QObject *parent)
    : QObject(parent),
      _market(&market),
      _transport(std::move(transport)),
      _random(std::move(random)),
      _clock(market.clock())
{
    connect(&market, &MarketStatusSource::changed, this, &QuoteSource::reconcile);
}

QuoteSource::~QuoteSource()
{
    close();
    if (_marketHeld && _market)
        _market->release();
}

QuoteSource &QuoteSource::of(OrvexApi &api)
{
    return attached<QuoteSource>(api, [&api] {
        MarketStatusSource &market = MarketStatusSource::of(api);
        const bool streams = pollingTimersAllowed();
        // Without a transport reconcile() ends in the disabled status, so feeds fall back to their
        // pollers.
        auto *source = new QuoteSource(market,
            streams ? std::make_unique<ApiQuoteStreamTransport>(api) : nullptr,
            [] { return QRandomGenerator::global()->generateDouble(); });
        if (streams && qGuiApp) {
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, source,
                [source](Qt::ApplicationState state) {
                    // An inactive app has lost the focus but may still be on screen, so its stream
                    // goes on.
                    source->setAppVisible(
                        state == Qt::ApplicationActive || state == Qt::ApplicationInactive);
                });
        }
        return source;
    });
}

std::unique_ptr<QuoteClaim> QuoteSource::claim(const QStringList &symbols)
{
    auto claim = std::make_unique<QuoteClaim>(*this);
    // Listed before update(), which calls reconcile() and needs to find the claim there.
    _claims.append(claim.get());
    claim->update(symbols);
    // Covers a claim without symbols: its update() sees no change and returns early, yet the
    // market must be held.
    reconcile();
    return claim;
}

QStringList QuoteSource::symbols() const
{
    QSet<QString> all;
    for (const QuoteClaim *claim : _claims)
        all.unite(claim->symbols());
    QStringList sorted(all.begin(), all.end());
    // Set order is arbitrary; sorting lets the list be compared with _subscribed.
    sorted.sort();
    return sorted;
}

std::optional<LiveQuote> QuoteSource::quote(const QString &symbol) const
{
    const auto found = _quotes.constFind(symbol.toUpper());
    if (found == _quotes.constEnd())
        return std::nullopt;
    return *found;
}

void QuoteSource::setAppVisible(bool visible)
{
    if (visible == _appVisible)
        return;
    _appVisible = visible;
    reconcile();
}

// Doubles from 1 s per failure up to 30 s, then takes between half and all of it so that clients
// do not return together. The third failure gives 4000 ms, and a random value of 0.5 makes that
// 3000 ms.
Millis QuoteSource::backoffDelay(int failures, double random)
{
    const int exponent = std::clamp(failures - 1, 0, 5);
    const double base = std::min(30000.0, 1000.0 * double(1 << exponent));
    return Millis(qint64(std::llround(base * (0.5 + 0.5 * random))));
}

void QuoteSource::forget(QuoteClaim *claim)
{
    _claims.removeOne(claim);
    reconcile();
}

// May be called after any change: it acts only on differences. The first matching condition
// decides, so a hidden app counts as paused even when the market is closed.
void QuoteSource::reconcile()
{
    // Holding follows the claims, so a claim without symbols still keeps the market fresh.
    if (!_claims.isEmpty() && !_marketHeld && _market) {
        _marketHeld = true;
        _market->retain();
    } else if (_claims.isEmpty() && _marketHeld) {
        _marketHeld = false;
        if (_market)
            _market->release();
    }
    const QStringList wanted = symbols();
    if (wanted.isEmpty()) {
        close();
        setStatus(QuoteStreamStatus::idle);
    } else if (!_appVisible) {
        close();
        setStatus(QuoteStreamStatus::paused);
    } else if (_market && _market->marketOpen() == false) {
        close();
        setStatus(QuoteStreamStatus::marketClosed);
    } else if (!_transport) {
        setStatus(QuoteStreamStatus::disabled);
    } else if (_unavailable) {
        close();
        setStatus(QuoteStreamStatus::unavailable);
    } else if (!_stream) {
        // A running reconnect timer is left to finish, so new claims cannot cut the backoff short.
        if (!isRunning(_reconnectTimer))
            open(wanted);
    } else if (_subscribed != wanted) {
        scheduleUpdate();
    }
}

void QuoteSource::open(const QStringList &symbols)
{
    _reconnectTimer.reset();
    _streamId.reset();
    _lastSeq.reset();
    _subscribed = symbols;
    const quint64 generation = ++_generation;
    _stream.emplace(_transport->open(_subscribed));
    // A stream that follows a live one is shown as reconnecting, not as a first connection.
    const bool wasStreaming
        = _status == QuoteStreamStatus::live || _status == QuoteStreamStatus::reconnecting;
    setStatus(wasStreaming ? QuoteStreamStatus::reconnecting : QuoteStreamStatus::connecting);
    if (!current(generation))
        return; // a listener changed the claims meanwhile
    QPointer<QuoteSource> self(this);
    const auto whileCurrent = [self, generation](auto action) {
        if (self && self->current(generation))
            action(*self);
    };
    // A copy keeps the stream alive should it fail at once and be closed while it starts.
    SseStream listening = *_stream;
    listening.listen({[whileCurrent](const SseEvent &event) {
                          whileCurrent([&event](QuoteSource &source) { source.onEvent(event); });
                      },
        [whileCurrent](
            std::exception_ptr) { whileCurrent([](QuoteSource &source) { source.drop(); }); },
        [whileCurrent] { whileCurrent([](QuoteSource &source) { source.drop(); }); }});
}

void QuoteSource::close()
{
    _reconnectTimer.reset();
    _debounceTimer.reset();
    if (_stream) {
        // The stream is moved out and the generation raised before cancelling, so a callback set
        // off by cancel() counts as outdated and cannot reach drop(). Stored quotes and the
        // failure count stay.
        SseStream stream = std::move(*_stream);
        _stream.reset();
        ++_generation;
        stream.cancel();
    }
    _streamId.reset();
    _lastSeq.reset();
}

void QuoteSource::onEvent(const SseEvent &event)
{
    // An event's JSON lives only while it is applied; an arena makes building and freeing
    // thousands of quotes cheap, and keeping its memory spares the pages of the next event.
    const json::Object data = event.jsonObject(_arena.next()).value_or(json::Object {});
    const QString &name = event.event();
    const quint64 generation = _generation;
    if (name == u"ready") {
        _streamId = textAt(data, "stream_id");
        // Claims may have changed before the id was known, when sendUpdate() could do nothing.
        if (symbols() != _subscribed)
            scheduleUpdate();
    } else if (name == u"snapshot") {
        applyQuotes(data, true);
        // Applying quotes signals listeners, and one of them may have closed this stream; it must
        // not be marked live then.
        if (!current(generation))
            return;
        _lastSeq = json::integer(data, "seq");
        // Failures are forgotten only at a snapshot, so a stream that opens but breaks before one
        // still counts towards unavailable.
        _failures = 0;
        setStatus(QuoteStreamStatus::live);
    } else if (name == u"quotes") {
        const std::optional<qint64> seq = json::integer(data, "seq");
        // After 7 only 8 is accepted. A 9 means an event was lost, and a repeated 7 is refused
        // too; the snapshot of a new stream puts the quotes right.
        if (!seq || !_lastSeq || *seq != *_lastSeq + 1) {
            resynchronise();
            return;
        }
        // Stored before applying, because a listener may close the stream and reset this number.
        _lastSeq = seq;
        applyQuotes(data, false);
    } else if (name == u"stream_end") {
        // An end by lifetime is no failure, so the stream reopens without backoff.
        if (textAt(data, "reason") == u"lifetime")
            resynchronise();
        else
            drop();
    }
}

void QuoteSource::applyQuotes(const json::Object &data, bool snapshot)
{
    bool changedAny = false;
    if (const json::Object *quotes = json::objectAt(data, "quotes")) {
        for (const auto &entry : *quotes) {
            if (!entry.value().is_object())
                continue;
            const QString symbol = json::toQString(entry.key()).toUpper();
            LiveQuote quote = LiveQuote::fromJson(symbol, entry.value().as_object());
            const auto stored = _quotes.find(symbol);
            if (stored != _quotes.end() && *stored == quote)
                continue;
            _quotes.insert(symbol, std::move(quote));
            changedAny = true;
        }
    }
    if (snapshot) {
        const QSet<QString> served = servedSymbols(data);
        // Quotes no longer served are removed, but an empty or absent list removes nothing.
        if (!served.isEmpty()) {
            changedAny |= _quotes.removeIf([&served](QHash<QString, LiveQuote>::iterator entry) {
                return !served.contains(entry.key());
            }) > 0;
        }
    }
    if (changedAny)
        notifyQuotes();
}

// The first change is told at once; those during the cooldown are merged into one signal at its
// end, which starts the next cooldown.
void QuoteSource::notifyQuotes()
{
    if (isRunning(_cooldownTimer)) {
        _notificationPending = true;
        return;
    }
    // Started before the signal, so changes made by a listener are held back as well.
    _cooldownTimer = _clock.singleShot(kNotificationCooldown, this, [this] {
        if (std::exchange(_notificationPending, false))
            notifyQuotes();
    });
    Q_EMIT changed();
}

void QuoteSource::scheduleUpdate()
{
    // Each call replaces the timer, so a burst of claim changes sends one update.
    _debounceTimer = _clock.singleShot(kSubscriptionDebounce, this,
        [this] { spawn(this, sendUpdate(), [](std::exception_ptr) {}); });
}

QCoro::Task<> QuoteSource::sendUpdate()
{
    const QStringList wanted = symbols();
    if (!_transport || !_stream || wanted.isEmpty() || wanted == _subscribed || !_streamId)
        co_return; // without an id yet, "ready" schedules again
    QPointer<QuoteSource> self(this);
    const quint64 generation = _generation;
    auto update = _transport->update(*_streamId, wanted);
    const bool accepted = co_await update;
    // The stream may have been replaced during the wait, and this answer says nothing about the
    // new one.
    if (!self || !current(generation))
        co_return;
    if (!accepted) {
        resynchronise();
        co_return;
    }
    // Records what was sent, not the present wish, so changes made during the wait show up as a
    // difference below.
    _subscribed = wanted;
    if (symbols() != _subscribed)
        scheduleUpdate();
}

// Counts no failure. close() also clears the reconnect timer, so reconcile() can open a new stream
// at once.
void QuoteSource::resynchronise()
{
    close();
    reconcile();
}

void QuoteSource::drop()
{
    close();
    ++_failures;
    if (_failures >= kFailuresBeforeUnavailable) {
        _unavailable = true;
        // After the rest the count starts from zero, giving the stream a full set of tries again.
        _unavailableTimer = _clock.singleShot(kUnavailableRetry, this, [this] {
            _unavailable = false;
            _failures = 0;
            reconcile();
        });
        reconcile();
        return;
    }
    // Set after close(), which would cancel it, and before the status signal, so a listener that
    // causes a reconcile() finds the timer running.
    _reconnectTimer
        = _clock.singleShot(backoffDelay(_failures, _random()), this, [this] { reconcile(); });
    setStatus(QuoteStreamStatus::reconnecting);
}

void QuoteSource::setStatus(QuoteStreamStatus status)
{
    if (status == _status)
        return;
    _status = status;
    // Status changes skip the cooldown of notifyQuotes(), so feeds can switch their pollers
    // without delay.
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_quote_source.cpp"
