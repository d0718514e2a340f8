#include "app/core/endpoints/blog_endpoints.h"

#include "app/core/endpoints/endpoint_rules.h"

namespace orvex::endpoints {

namespace {

QString articlePath(const QString &slug)
{
    return QStringLiteral("/api/v1/orvexblog/articles/") + segment(slug);
}

} // namespace

QCoro::Task<BlogIndexPayload> getBlogArticles(OrvexApi &api, qint64 page)
{
    RequestOptions options;
    options.query = {{QStringLiteral("page"), QString::number(page)}};
    auto call = api.request(
        QStringLiteral("GET"), QStringLiteral("/api/v1/orvexblog/articles"), std::move(options));
    const boost::json::object answer = co_await call;
    co_return BlogIndexPayload::fromJson(answer);
}

QCoro::Task<BlogArticleDetail> getBlogArticle(OrvexApi &api, QString slug)
{
    auto call = api.request(QStringLiteral("GET"), articlePath(slug));
    const boost::json::object answer = co_await call;
    co_return BlogArticleDetail::fromJson(answer);
}

QCoro::Task<boost::json::object> toggleBlogLike(OrvexApi &api, QString slug, bool like)
{
    auto call = api.request(like ? QStringLiteral("POST") : QStringLiteral("DELETE"),
        articlePath(slug) + QStringLiteral("/like"));
    co_return co_await call;
}

QCoro::Task<boost::json::object> subscribeBlog(OrvexApi &api)
{
    RequestOptions options;
    options.body = boost::json::object {{"source", "macos_app"}};
    auto call = api.request(
        QStringLiteral("POST"), QStringLiteral("/api/v1/orvexblog/subscribe"), std::move(options));
    co_return co_await call;
}

QCoro::Task<boost::json::object> unsubscribeBlog(OrvexApi &api)
{
    auto call
        = api.request(QStringLiteral("POST"), QStringLiteral("/api/v1/orvexblog/unsubscribe"));
    co_return co_await call;
}

} // namespace orvex::endpoints
