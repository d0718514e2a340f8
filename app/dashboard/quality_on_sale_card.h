#pragma once

#include "app/app_export.h"
#include "app/models/dashboard.h"

#include <QString>

#include <optional>

// What the quality-on-sale card shows, read leniently from its payload.
namespace orvex {

struct QualityOnSaleView {
    std::optional<QString> name;
    bool favorite = false;
    // "OrvexQuality 88 (A)"; nothing without a score.
    std::optional<QString> qualityLabel;
    std::optional<QString> drawdown;
};

ORVEX_APP_EXPORT QualityOnSaleView qualityOnSaleView(const DashboardCard &card);

// "-30%", "-27.5%": the drawdown below the peak with one minus sign, whether the value came as a
// magnitude or already signed.
ORVEX_APP_EXPORT QString drawdownLabel(double value);

} // namespace orvex
