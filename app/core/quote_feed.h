#pragma once

#include "app/app_export.h"
#include "app/core/live_quote.h"
#include "app/core/quote_stream_status.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class OrvexApi;
class QuoteClaim;
class QuoteSource;

// A screen's view of the live quotes: its own symbols, the source's quotes while the stream is
// live, and a fallback poller that runs the screen's refresh whenever the stream is not live
// (at the screen's open interval, every 60 s while the market is closed).
class ORVEX_APP_EXPORT QuoteFeed : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kClosedInterval {60 * 1000};

    QuoteFeed(
        OrvexApi &api, std::function<void()> poll, Millis openInterval, QObject *parent = nullptr);
    QuoteFeed(QuoteSource &source, std::function<void()> poll, Millis openInterval,
        QObject *parent = nullptr);
    ~QuoteFeed() override;

    void start();
    void stop();
    void setSymbols(const QStringList &symbols);
    // A new open interval; the closed interval stays 60 s.
    void configure(Millis openInterval);
    QuoteFeedState state() const;
    // The symbol's quote while the stream is live; nothing otherwise.
    std::optional<LiveQuote> quote(const QString &symbol) const;
    bool isStarted() const { return _started; }

Q_SIGNALS:
    void changed();

private:
    void sourceChanged();
    void syncPoller();

    QPointer<QuoteSource> _source;
    std::function<void()> _poll;
    std::unique_ptr<MarketAwarePoller> _poller;
    std::unique_ptr<QuoteClaim> _claim;
    QSet<QString> _symbols;
    bool _started = false;
    bool _wasLive = false;
};

} // namespace orvex
