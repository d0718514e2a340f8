#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/contract/commodity_positioning.h"
#include "app/markets/commodities/contract/commodity_seasonality.h"

#include <QWidget>

#include <functional>

// The positioning and seasonality cards of the contract page: stateless, rebuilt by the page
// when their status or data change.
namespace orvex {

class ORVEX_APP_EXPORT CommodityCotCard : public QWidget {
    Q_OBJECT
public:
    CommodityCotCard(CotStatus status, const std::optional<CommodityPositioning> &data,
        std::function<void()> onRetry, QWidget *parent = nullptr);
};

class ORVEX_APP_EXPORT CommoditySeasonalityCard : public QWidget {
    Q_OBJECT
public:
    CommoditySeasonalityCard(SeasonalityStatus status,
        const std::optional<CommoditySeasonality> &data, std::function<void()> onRetry,
        QWidget *parent = nullptr);
};

} // namespace orvex
