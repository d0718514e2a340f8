#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// What the sample wall does wrong on request, for tests and for looking at the wall by hand.
struct WallFaults {
    // The wall is switched off: 404.
    bool off = false;
    // Every column and the market say they could not refresh.
    bool stale = false;
    // Answers this many polls, then fails every one with 503.
    std::optional<int> failAfter;
    // The intervals the answer asks the client to poll at.
    int pollOpen = 10;
    int pollClosed = 60;
};

// "off", "stale", "fail-after:N" and "poll:OPEN/CLOSED", joined with commas; nothing when the
// text names no such fault.
std::optional<WallFaults> parseWallFaults(const QString &text);

// The wall's state in one backend: its faults, and the time since it started, by which its
// clock runs and its prices move.
class SampleWall : public QObject {
    Q_OBJECT
public:
    static SampleWall &of(SampleBackend &backend);

    WallFaults faults;
    // Seconds the wall has run; tests set it to step the clock and the prices.
    std::optional<qint64> fixedElapsed;

    qint64 elapsedSeconds() const;
    int served = 0;

private:
    explicit SampleWall(QObject *parent);
    QElapsedTimer _running;
};

// The market wall: one document of market state, quotes, movers, headlines, earnings and events
// of the content day, and further pages of one day's earnings.
void installWallRoutes(SampleBackend &backend);

} // namespace orvex::sample
