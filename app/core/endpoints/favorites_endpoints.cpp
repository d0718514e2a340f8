/*
 * Reads the favourites and their quotes by passing on the client's own task, and changes one
 * favourite by posting its symbol.
 */
#include "app/core/endpoints/favorites_endpoints.h"

#include "app/core/json_read.h"

namespace orvex::endpoints {

QCoro::Task<boost::json::object> favorites(OrvexApi &api)
{
    return api.get(QStringLiteral("/api/v1/favorites"));
}

QCoro::Task<boost::json::object> quotes(OrvexApi &api)
{
    return api.get(QStringLiteral("/api/v1/favorites/quotes"));
}

QCoro::Task<> setFavorite(OrvexApi &api, QString symbol, bool favorite)
{
    // Adding and removing differ only in the route. The answer's content is dropped, but awaiting
    // it lets a failure reach the caller.
    QCoro::Task<boost::json::object> sending
        = api.post(favorite ? QStringLiteral("/api/v1/favorites/add")
                            : QStringLiteral("/api/v1/favorites/remove"),
            {.body = boost::json::object {{"symbol", json::toStdString(symbol)}}});
    co_await std::move(sending);
}

} // namespace orvex::endpoints
