#pragma once

#include "app/app_export.h"
#include "app/models/dashboard.h"
#include "app/ui/palette.h"

#include <QList>
#include <QString>

#include <optional>

// What the smart-money cards show: analyst actions, fund-manager moves, congress trades and
// insider purchases, read leniently from their payloads.
namespace orvex {

struct SmartMoneyPill {
    QString text;
    ColorGetter color;
    QString key;
};

struct SmartMoneyRow {
    QString who;
    QString detail;
    QString what;
    ColorGetter color;
    QString key;
};

struct SmartMoneyView {
    char32_t icon;
    // The badge's colour.
    ColorGetter color;
    std::optional<SmartMoneyPill> pill;
    // At most the first five entries of the card's list.
    QList<SmartMoneyRow> rows;
    std::optional<QString> footer;
};

ORVEX_APP_EXPORT SmartMoneyView analystActionView(const DashboardCard &card);
ORVEX_APP_EXPORT SmartMoneyView guruMoveView(const DashboardCard &card);
ORVEX_APP_EXPORT SmartMoneyView congressTradeView(const DashboardCard &card);
ORVEX_APP_EXPORT SmartMoneyView insiderBuyingView(const DashboardCard &card);

// "$999", "$1K", "$1.0M", "$2.5B", "-$2.5M"; rounding never shows 1000 of a unit.
ORVEX_APP_EXPORT QString smartMoneyAmount(double amount);
// "+12%", "-3.5%": a sign, then no decimals for a whole magnitude and one otherwise.
ORVEX_APP_EXPORT QString signedPercent(double value);

} // namespace orvex
