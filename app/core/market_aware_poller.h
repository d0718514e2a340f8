#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class MarketStatusSource;

// A periodic tick whose period follows the market: the open interval while the market is open
// or its state unknown, the closed interval (when longer) while it is closed. Holds the market
// source while running. Starting does not tick; the market opening ticks at once.
class ORVEX_APP_EXPORT MarketAwarePoller : public QObject {
    Q_OBJECT
public:
    MarketAwarePoller(MarketStatusSource &source, std::function<void()> tick, Millis openInterval,
        Millis closedInterval, QObject *parent = nullptr);
    ~MarketAwarePoller() override;

    void start();
    void stop();
    // The period restarts from now when running.
    void configure(Millis closedInterval, Millis openInterval);
    // The period that applies now.
    Millis interval() const;
    bool isRunning() const { return _running; }

private:
    void arm();
    void marketChanged();

    QPointer<MarketStatusSource> _source;
    Clock &_clock;
    std::function<void()> _tick;
    Millis _openInterval;
    Millis _closedInterval;
    std::unique_ptr<ClockTimer> _timer;
    std::optional<Millis> _currentInterval;
    bool _running = false;
};

} // namespace orvex
