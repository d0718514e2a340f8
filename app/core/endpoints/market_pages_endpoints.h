#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/gurus.h"
#include "app/models/price_point.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The backend calls of the market pages: movers, indices, commodities, funds and gurus. The
// three overview answers may come from the response cache; `background` asks the server even
// when a fresh copy is held.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> movers(OrvexApi &api, bool background = false);
// The movers answer past the response cache with its text; not modified, and never read, when
// the text equals `lastText`.
ORVEX_APP_EXPORT QCoro::Task<JsonResponse> moversUnlessSame(OrvexApi &api, QByteArray lastText);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> marketIndices(
    OrvexApi &api, bool background = false);
// The daily closes of an index from `from` to `to`, sorted by date; empty when the call fails
// or the answer cannot be read.
ORVEX_APP_EXPORT QCoro::Task<QList<PricePoint>> marketIndexHistory(
    OrvexApi &api, QString symbol, QString from, QString to);

struct CommoditiesOptions {
    bool background = false;
    // Adds the benchmark series to the board.
    bool includeSeries = false;
};
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> commodities(
    OrvexApi &api, CommoditiesOptions options = {});
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> commodityDetail(OrvexApi &api, QString symbol);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> commoditySeasonality(
    OrvexApi &api, QString symbol);
// The commitments-of-traders positioning of the commodity.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> commodityCot(OrvexApi &api, QString symbol);

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> fundOverview(OrvexApi &api, QString symbol);
// One page of 10 holdings from `offset`.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> fundHoldings(
    OrvexApi &api, QString symbol, int offset);

// In the server's order; throws when an entry is not an object.
ORVEX_APP_EXPORT QCoro::Task<QList<Guru>> gurus(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<Guru> guruDetail(OrvexApi &api, QString slug);
ORVEX_APP_EXPORT QCoro::Task<ConsensusPayload> guruConsensus(OrvexApi &api);

} // namespace orvex::endpoints
