/*
 * Turns the screen's view and type names into the server's query, then fetches, archives or
 * generates briefings. Page and article requests share one query builder, so both name a list in
 * the same way. The unread count is held by the OrvexApi and is changed here after the co_await,
 * so a request that throws leaves it as it was.
 */
#include "app/core/endpoints/wire_endpoints.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/endpoint_rules.h"
#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex::endpoints {

namespace {

const QString kChanges = QStringLiteral("changes");

// The server says "archived" where the screen says "saved", and knows "changes" only as a type.
QueryItems wireQuery(const QString &view, const QString &type)
{
    const QString serverView = view == QLatin1String("saved") ? QStringLiteral("archived") : view;
    // "changes" in either argument wins: view "changes" with type "morning" sends only
    // type=changes, while view "saved" with no type sends only view=archived.
    const QString serverType = view == kChanges || type == kChanges ? kChanges : type;
    QueryItems query;
    if (serverView != kChanges)
        addWhenNonEmpty(query, QStringLiteral("view"), serverView);
    addWhenNonEmpty(query, QStringLiteral("type"), serverType);
    return query;
}

QCoro::Task<boost::json::object> fetchWirePage(
    OrvexApi &api, qint64 page, QString view, QString type)
{
    QueryItems query = wireQuery(view, type);
    if (page > 1)
        query.append({QStringLiteral("page"), QString::number(page)});
    // A first page with neither view nor type would leave the query empty, so it asks for the
    // unread view by name. Page 2 with neither sends just page=2.
    if (query.isEmpty())
        query.append({QStringLiteral("view"), QStringLiteral("unread")});
    auto call = api.get(QStringLiteral("/api/v1/orvexwire/page"), {.query = std::move(query)});
    co_return co_await call;
}

// An answer that holds articles counts as a page even if it also has a redirect member.
bool isRedirect(const boost::json::object &answer)
{
    return answer.contains("redirect") && !answer.contains("articles");
}

} // namespace

QCoro::Task<OrvexWireFeedPage> orvexWirePage(OrvexApi &api, qint64 page, QString view, QString type)
{
    auto first = fetchWirePage(api, page, view, type);
    boost::json::object answer = co_await first;
    if (isRedirect(answer)) {
        // Page and type are kept, so a redirected "changes" request goes out again as view=unread
        // with type=changes.
        auto unread = fetchWirePage(api, page, QStringLiteral("unread"), type);
        answer = co_await unread;
        // Read as a page, a second redirect would show an empty wire and zero the unread count.
        if (isRedirect(answer))
            throw ApiFailure(QStringLiteral(
                "The briefings could not be loaded because the server kept redirecting. "
                "Try again in a moment."));
    }
    OrvexWireFeedPage result = OrvexWireFeedPage::fromJson(answer);
    api.setUnreadNewsCount(result.tabCounts().unread());
    co_return result;
}

QCoro::Task<OrvexWireArticleDetail> orvexWireArticle(
    OrvexApi &api, qint64 id, QString type, QString view)
{
    auto call
        = api.get(apiPath(u"/api/v1/orvexwire/{}/page", {id}), {.query = wireQuery(view, type)});
    const boost::json::object answer = co_await call;
    OrvexWireArticleDetail detail = OrvexWireArticleDetail::fromJson(answer);
    // The count is read after the wait, so changes made meanwhile are kept, and the test for zero
    // stops it from going negative.
    if (detail.markedRead() && api.unreadNewsCount() > 0)
        api.setUnreadNewsCount(api.unreadNewsCount() - 1);
    co_return detail;
}

QCoro::Task<> archiveArticle(OrvexApi &api, qint64 id)
{
    auto call = api.post(apiPath(u"/api/v1/news/articles/{}/archive", {id}));
    co_await call;
    if (api.unreadNewsCount() > 0)
        api.setUnreadNewsCount(api.unreadNewsCount() - 1);
}

QCoro::Task<qint64> archiveAllArticles(OrvexApi &api, QString type)
{
    QueryItems query;
    addWhenNonEmpty(query, QStringLiteral("type"), type);
    auto call = api.post(
        QStringLiteral("/api/v1/news/articles/archive-all"), {.query = std::move(query)});
    const boost::json::object answer = co_await call;
    api.setUnreadNewsCount(0);
    // An answer without a usable archived_count yields 0, although the request itself succeeded.
    co_return count(json::find(answer, "archived_count")).value_or(0);
}

QCoro::Task<boost::json::object> generateOrvexWireArticle(OrvexApi &api, QString articleType)
{
    auto call = api.post(QStringLiteral("/api/v1/news/generate"),
        {.body = boost::json::object {{"article_type", json::toStdString(articleType)}}});
    co_return co_await call;
}

} // namespace orvex::endpoints
