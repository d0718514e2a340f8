#pragma once

#include "app/app_export.h"
#include "app/ui/market_status_indicator.h"

#include <QPointer>

namespace orvex {

class MarketStatusSource;
class OrvexApi;

// The market chip of one client: the client's shared market status and whether the client serves
// saved answers. It holds the status source while it exists where periodic timers may run, and
// otherwise asks it once for the status.
class ORVEX_APP_EXPORT MarketStatusIndicator : public MarketStatusChip {
    Q_OBJECT
public:
    explicit MarketStatusIndicator(OrvexApi &api, QWidget *parent = nullptr);
    ~MarketStatusIndicator() override;

private:
    void follow();

    QPointer<OrvexApi> _api;
    QPointer<MarketStatusSource> _source;
    bool _retained = false;
};

} // namespace orvex
