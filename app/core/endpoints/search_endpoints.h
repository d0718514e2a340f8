#pragma once

#include "app/app_export.h"
#include "app/core/endpoints/search_history_store.h"
#include "app/core/orvex_api.h"
#include "app/models/search_history_item.h"
#include "app/models/stock.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// Symbol search and the search history, which is kept locally as well so that it answers
// without a session or a server.
namespace orvex::endpoints {

// Stocks, then funds, in the server's order; funds whose symbol is exactly the query lead when
// no stock has that symbol. A blank query gives nothing without a request. Throws
// json::JsonTypeError when a result row is not an object.
ORVEX_APP_EXPORT QCoro::Task<QList<Stock>> search(OrvexApi &api, QString query);

// The server's history, which then replaces the local one; the local history without a
// session or when the server fails.
ORVEX_APP_EXPORT QCoro::Task<QList<SearchHistoryItem>> searchHistory(
    OrvexApi &api, SearchHistoryStore &local);
// Records a search locally at once, then on the server when there is a session; server failures
// are ignored. A blank query records nothing.
ORVEX_APP_EXPORT QCoro::Task<> recordSearchHistory(OrvexApi &api, SearchHistoryStore &local,
    QString query, std::optional<QString> resultName = std::nullopt,
    std::optional<QString> resultSymbol = std::nullopt,
    std::optional<QString> resultType = std::nullopt);
ORVEX_APP_EXPORT QCoro::Task<> deleteSearchHistoryItem(
    OrvexApi &api, SearchHistoryStore &local, QString id);
ORVEX_APP_EXPORT QCoro::Task<> clearSearchHistory(OrvexApi &api, SearchHistoryStore &local);

} // namespace orvex::endpoints
