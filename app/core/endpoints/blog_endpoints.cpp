/*
 * Wraps the blog's routes as coroutines that send a request through the caller's OrvexApi and
 * await its JSON object. The index and article calls parse that object into typed payloads, while
 * the like and subscription calls hand it back unparsed. A failed request or parse reaches the
 * awaiting caller. `api` is held by reference, so it must outlive the task.
 */
#include "app/core/endpoints/blog_endpoints.h"

#include "app/core/api_path.h"

namespace orvex::endpoints {

namespace {

QString articlePath(const QString &slug)
{
    return apiPath(u"/api/v1/orvexblog/articles/{}", {slug});
}

} // namespace

QCoro::Task<BlogIndexPayload> getBlogArticles(OrvexApi &api, qint64 page)
{
    auto call = api.get(QStringLiteral("/api/v1/orvexblog/articles"),
        {.query = {{QStringLiteral("page"), QString::number(page)}}});
    const boost::json::object answer = co_await call;
    co_return BlogIndexPayload::fromJson(answer);
}

QCoro::Task<BlogArticleDetail> getBlogArticle(OrvexApi &api, QString slug)
{
    auto call = api.get(articlePath(slug));
    const boost::json::object answer = co_await call;
    co_return BlogArticleDetail::fromJson(answer);
}

QCoro::Task<boost::json::object> toggleBlogLike(OrvexApi &api, QString slug, bool like)
{
    // The HTTP method alone carries the choice: slug "q3" goes to
    // "/api/v1/orvexblog/articles/q3/like" either way.
    auto call = api.request(
        like ? HttpMethod::Post : HttpMethod::Delete, articlePath(slug) + QStringLiteral("/like"));
    co_return co_await call;
}

QCoro::Task<boost::json::object> subscribeBlog(OrvexApi &api)
{
    auto call = api.post(QStringLiteral("/api/v1/orvexblog/subscribe"),
        {.body = boost::json::object {{"source", "macos_app"}}});
    co_return co_await call;
}

QCoro::Task<boost::json::object> unsubscribeBlog(OrvexApi &api)
{
    auto call = api.post(QStringLiteral("/api/v1/orvexblog/unsubscribe"));
    co_return co_await call;
}

} // namespace orvex::endpoints
