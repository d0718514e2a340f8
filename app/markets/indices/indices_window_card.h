#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_metrics.h"
#include "app/shared/detail_window_spec.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class IndicesController;
class OrvexApi;

// The market pulse or the equity heat map alone in a detail window, fed as the page is; `live`
// lets it poll.
class ORVEX_APP_EXPORT IndicesWindowCard : public QWidget {
    Q_OBJECT
public:
    IndicesWindowCard(OrvexApi &api, DetailCardKind kind, Millis openInterval,
        Millis closedInterval, bool live, QWidget *parent = nullptr);
    ~IndicesWindowCard() override;

    IndicesController &controller() const { return *_controller; }
    PulseRange pulseRange() const { return _range; }

private:
    void refresh();

    DetailCardKind _kind;
    IndicesController *_controller;
    QVBoxLayout *_layout;
    QPointer<QWidget> _shown;
    PulseRange _range = defaultPulseRange;
};

} // namespace orvex
