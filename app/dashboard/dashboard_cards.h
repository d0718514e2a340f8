#pragma once

#include "app/app_export.h"
#include "app/dashboard/dashboard_card_scope.h"
#include "app/models/dashboard.h"

#include <QWidget>

namespace orvex {

// A card kind's builder: draws the card's content only (the page owns the frame, the dismiss
// button and the click on the whole card) and reads the payload leniently.
using DashboardCardBuilder
    = QWidget *(*)(const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent);

// The builder of a kind, or nullptr when the kind is not shown anywhere.
ORVEX_APP_EXPORT DashboardCardBuilder dashboardCardBuilder(const QString &kind);
// Every registered kind, in the registry's order.
ORVEX_APP_EXPORT QStringList dashboardCardKinds();

// Market cards.
ORVEX_APP_EXPORT QWidget *buildMarketPulse(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildFavoritesStrip(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildFavoriteBigMove(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildMarketMovers(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
// Earnings cards: the first two draw from the card alone, the transcript card opens links.
ORVEX_APP_EXPORT QWidget *buildEarningsUpcoming(const DashboardCard &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildEarningsResult(const DashboardCard &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildTranscriptAvailable(
    const DashboardCard &, const DashboardOpen &, QWidget *);
// News cards.
ORVEX_APP_EXPORT QWidget *buildFavoriteHeadlines(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildMarketHeadlines(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildOrvexWireBriefing(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
// Corporate events.
ORVEX_APP_EXPORT QWidget *buildDividendEvent(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildSec8K(const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildIndexChange(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
// Smart money.
ORVEX_APP_EXPORT QWidget *buildInsiderBuying(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildCongressTrade(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildGuruMove(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildAnalystAction(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildQualityOnSale(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
// Notes and digest.
ORVEX_APP_EXPORT QWidget *buildNoteAnniversary(
    const DashboardCard &, const DashboardCardScope &, QWidget *);
ORVEX_APP_EXPORT QWidget *buildNewsDigest(
    const DashboardCard &, const DashboardCardScope &, QWidget *);

} // namespace orvex
