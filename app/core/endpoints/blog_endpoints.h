#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/blog.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The blog: its index, one article, likes and the e-mail subscription.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<BlogIndexPayload> getBlogArticles(OrvexApi &api, qint64 page);
ORVEX_APP_EXPORT QCoro::Task<BlogArticleDetail> getBlogArticle(OrvexApi &api, QString slug);
// Likes when `like` is set, takes the like back otherwise.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> toggleBlogLike(
    OrvexApi &api, QString slug, bool like);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> subscribeBlog(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> unsubscribeBlog(OrvexApi &api);

} // namespace orvex::endpoints
