#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

class OrvexWallController;
class StyledText;

// The wall's top bar: the running exchange clock over the session bar, the market state, the
// "Delayed" chip or the stale warning, the volatility index and the full-screen toggle.
class OrvexWallTopBar : public QWidget {
    Q_OBJECT
public:
    OrvexWallTopBar(const OrvexWallController &controller, bool immersive,
        std::function<void()> toggleFullScreen, QWidget *parent = nullptr);

    // Brings every part in line with the controller.
    void refresh();
    // The clock, the session bar and the chip's age move on.
    void tick();

private:
    const OrvexWallController &_controller;
    StyledText *_clock;
    QWidget *_session;
    QWidget *_marketState;
    QWidget *_status;
    QWidget *_vix;
    QPointer<StyledText> _chipText;
};

} // namespace orvex
