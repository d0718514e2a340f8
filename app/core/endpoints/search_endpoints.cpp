/*
 * Runs symbol searches and keeps the search history in both a local store and the server. A search
 * merges two lists of one answer into a single result. History writes change the local store first
 * and then go through one helper that swallows server failures. Reading goes the other way: the
 * server's list overwrites the local one when it can be had.
 */
#include "app/core/endpoints/search_endpoints.h"

#include "app/core/api_path.h"
#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

#include <algorithm>

namespace orvex::endpoints {

namespace {

const QString kSearchHistoryPath = QStringLiteral("/api/v1/search/history");

// Every element must be an object; a missing list reads as empty.
QList<Stock> resultRows(const json::Object &answer, std::string_view key)
{
    QList<Stock> rows;
    const json::Value *list = json::find(answer, key);
    if (!list)
        return rows;
    if (!list->is_array())
        throw json::JsonTypeError(key, "a list");
    for (const json::Value &element : list->get_array()) {
        if (!element.is_object())
            throw json::JsonTypeError(key, "a list of objects");
        rows.append(Stock::fromJson(element.get_object()));
    }
    return rows;
}

// Runs a history write on the server, ignoring its failures; nothing without a session.
QCoro::Task<> sendQuietly(
    OrvexApi &api, HttpMethod method, QString path, RequestOptions options = {})
{
    if (!api.hasSession())
        co_return;
    try {
        QCoro::Task<boost::json::object> sending
            = api.request(method, std::move(path), std::move(options));
        // The await has to stay inside the try, since a failed request surfaces here.
        co_await std::move(sending);
    } catch (...) {
        // The local history already holds the change.
    }
}

} // namespace

QCoro::Task<QList<Stock>> search(OrvexApi &api, QString query)
{
    // Upper case matters for the exact match below, which compares symbols with ==; "abc" would
    // otherwise never equal "ABC".
    const QString q = query.trimmed().toUpper();
    if (q.isEmpty())
        co_return QList<Stock> {};
    QCoro::Task<boost::json::object> asking = api.get(QStringLiteral("/api/v1/search"),
        {.query = {{QStringLiteral("q"), q}, {QStringLiteral("type"), QStringLiteral("all")},
             {QStringLiteral("limit"), QStringLiteral("60")},
             {QStringLiteral("newsLimit"), QStringLiteral("1")}}});
    const boost::json::object answer = co_await std::move(asking);
    QList<Stock> stocks = resultRows(answer, "stocks");
    QList<Stock> funds = resultRows(answer, "funds");
    const auto exact = [&q](const Stock &row) { return row.symbol() == q; };
    QList<Stock> results;
    // For the query "ABC" with funds ABCD and ABC and the stock ABCX, the result is ABC, ABCX,
    // ABCD. Had a stock been called ABC, both lists would simply follow each other.
    if (std::any_of(funds.cbegin(), funds.cend(), exact)
        && std::none_of(stocks.cbegin(), stocks.cend(), exact)) {
        std::copy_if(funds.cbegin(), funds.cend(), std::back_inserter(results), exact);
        // The exact funds are already in the results, so leaving them here would list them twice.
        funds.removeIf(exact);
    }
    results.append(stocks);
    results.append(funds);
    co_return results;
}

QCoro::Task<QList<SearchHistoryItem>> searchHistory(OrvexApi &api, SearchHistoryStore &local)
{
    if (!api.hasSession())
        co_return local.getSearchHistory();
    // The store can be destroyed while the request is under way. From the await on, only this
    // pointer may be used, not `local`.
    const QPointer<SearchHistoryStore> kept(&local);
    QList<SearchHistoryItem> items;
    try {
        QCoro::Task<boost::json::object> asking = api.get(kSearchHistoryPath);
        const boost::json::object answer = co_await std::move(asking);
        items = json::recordsOf<SearchHistoryItem>(answer, "items");
    } catch (...) {
        // An answer whose items cannot be read ends here too, because recordsOf runs inside the
        // try. With the store gone the history is empty.
        co_return kept ? kept->getSearchHistory() : QList<SearchHistoryItem> {};
    }
    if (kept)
        kept->setSearchHistory(items);
    co_return items;
}

QCoro::Task<> recordSearchHistory(OrvexApi &api, SearchHistoryStore &local, QString query,
    std::optional<QString> resultName, std::optional<QString> resultSymbol,
    std::optional<QString> resultType)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // The local write comes before the first await, so `local` is not touched after a suspension.
    local.addSearchHistory(trimmed, resultName, resultSymbol, resultType);
    boost::json::object body {{"query", json::toStdString(trimmed)}};
    const auto putWhenNonEmpty
        = [&body](std::string_view key, const std::optional<QString> &value) {
              // An empty text is left out of the body just like an absent one.
              if (value && !value->isEmpty())
                  body[key] = json::toStdString(*value);
          };
    putWhenNonEmpty("result_symbol", resultSymbol);
    putWhenNonEmpty("result_name", resultName);
    putWhenNonEmpty("result_type", resultType);
    QCoro::Task<> sending
        = sendQuietly(api, HttpMethod::Post, kSearchHistoryPath, {.body = std::move(body)});
    co_await std::move(sending);
}

QCoro::Task<> deleteSearchHistoryItem(OrvexApi &api, SearchHistoryStore &local, QString id)
{
    // The local removal runs even for a blank id; only the server call is held back below.
    local.removeSearchHistoryItem(id);
    // A blank id would name the whole history's path on the server.
    if (id.trimmed().isEmpty())
        co_return;
    QCoro::Task<> sending
        = sendQuietly(api, HttpMethod::Delete, apiPath(u"/api/v1/search/history/{}", {id}));
    co_await std::move(sending);
}

QCoro::Task<> clearSearchHistory(OrvexApi &api, SearchHistoryStore &local)
{
    // Cleared before the request, so a failed call still leaves the local history empty.
    local.clearSearchHistory();
    QCoro::Task<> sending = sendQuietly(api, HttpMethod::Delete, kSearchHistoryPath);
    co_await std::move(sending);
}

} // namespace orvex::endpoints

#include "moc_search_history_store.cpp"
