#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/company_peers.h"
#include "app/models/price_point.h"
#include "app/models/technical_indicators.h"
#include "app/models/valuation.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// The backend calls of the stock page and its financial cards: quote, page sections, charts,
// indicators, valuation with its AI check, consensus, peers and executives.
namespace orvex::endpoints {

// The caller withdrew a running valuation AI check.
class ORVEX_APP_EXPORT AiCheckCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "AiCheckCancelled"; }
};

using Answer = boost::json::object;

ORVEX_APP_EXPORT QCoro::Task<Answer> quote(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<Answer> overview(OrvexApi &api, QString symbol);
// The statements of `period`; throws ApiFailure when the server has none.
ORVEX_APP_EXPORT QCoro::Task<Answer> statements(OrvexApi &api, QString symbol, QString period);
// The history of `range` ("5Y", "10Y", "ALL", "8Q"); a failed call throws, so that a card
// can tell a failure from a company without history.
ORVEX_APP_EXPORT QCoro::Task<Answer> financialsHistory(
    OrvexApi &api, QString symbol, QString range);
// The ratios of `year` (the latest without one); a failed call throws.
ORVEX_APP_EXPORT QCoro::Task<Answer> getRatios(
    OrvexApi &api, QString symbol, std::optional<QString> year = std::nullopt);
ORVEX_APP_EXPORT QCoro::Task<Answer> getQuality(OrvexApi &api, QString symbol);
// The dividends section, built on the server first when it is missing and can be built;
// "unavailable" when it cannot be had.
ORVEX_APP_EXPORT QCoro::Task<Answer> getDividends(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<Answer> moat(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<Answer> ensureMoat(OrvexApi &api, QString symbol);
// The valuation with the driver overrides, in the order given.
ORVEX_APP_EXPORT QCoro::Task<Answer> getStockValuation(
    OrvexApi &api, QString symbol, OverrideValues overrides = {});
// Starts an AI review of the valuation and polls it every 2 s for at most 180 s; `cancelled`
// answers true once the result is no longer wanted (AiCheckCancelled is thrown then).
// Yields the review's "result" object.
ORVEX_APP_EXPORT QCoro::Task<Answer> runOrvexValAiCheck(
    OrvexApi &api, QString symbol, std::function<bool()> cancelled);
ORVEX_APP_EXPORT QCoro::Task<Answer> getStockConsensus(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<Answer> getPriceTargetNews(OrvexApi &api, QString symbol);
// The sections below answer "unavailable" instead of failing.
ORVEX_APP_EXPORT QCoro::Task<Answer> getPeers(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<PeerQuotes> getPeerQuotes(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<Answer> getExecutives(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<Answer> getExecutiveBio(OrvexApi &api, QString symbol, QString slug);
ORVEX_APP_EXPORT QCoro::Task<Answer> kickoffExecutiveBios(OrvexApi &api, QString symbol);

// Daily prices from `startDate` to `endDate` (YYYY-MM-DD), sorted by date.
ORVEX_APP_EXPORT QCoro::Task<QList<PricePoint>> chartRange(
    OrvexApi &api, QString symbol, QString startDate, QString endDate);
// The last `days` days up to today in local time.
ORVEX_APP_EXPORT QCoro::Task<QList<PricePoint>> chart(OrvexApi &api, QString symbol, int days);
ORVEX_APP_EXPORT QCoro::Task<Answer> intradayChart(OrvexApi &api, QString symbol, QString range);
// Empty series when the call fails.
ORVEX_APP_EXPORT QCoro::Task<TechnicalIndicatorsData> indicators(
    OrvexApi &api, QString symbol, QString startDate, QString endDate);

} // namespace orvex::endpoints
