#pragma once

#include "app/admin/blog/blog_admin_jobs.h"
#include "app/app_export.h"
#include "app/models/blog.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// The address of a blog file under `folder` ("images", "audio") of the origin: an address
// given whole is kept; a bare name is one escaped path segment. None for no name.
ORVEX_APP_EXPORT std::optional<QString> blogFileUrl(
    const QString &origin, const QString &folder, const std::optional<QString> &name);

// The state of the blog page: the feed page, the article in the reader with its like and the
// subscription, and whether the blog administration stands in for the page.
class ORVEX_APP_EXPORT OrvexBlogController : public QObject {
    Q_OBJECT
public:
    explicit OrvexBlogController(OrvexApi &api, QObject *parent = nullptr);

    qint64 page() const { return _page; }
    const std::optional<BlogIndexPayload> &payload() const { return _payload; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }

    const std::optional<QString> &selectedSlug() const { return _selectedSlug; }
    const std::optional<BlogArticleDetail> &article() const { return _article; }
    bool articleLoading() const { return _articleLoading; }
    const std::optional<QString> &articleError() const { return _articleError; }
    bool liking() const { return _liking; }
    bool subscribing() const { return _subscribing; }

    bool showAdmin() const { return _showAdmin; }
    const std::optional<QString> &adminSlug() const { return _adminSlug; }
    // Started jobs of the administration: kept for the page's life, across closing it.
    BlogAdminJobList &adminJobs() { return _adminJobs; }

    QCoro::Task<> loadFeed(std::optional<qint64> page = std::nullopt);
    QCoro::Task<> openArticle(QString slug);
    void backToFeed();
    QCoro::Task<> toggleLike();
    QCoro::Task<> handleSubscription(bool subscribe);
    void openAdmin(std::optional<QString> slug);
    void closeAdmin();

Q_SIGNALS:
    void changed();
    void message(const QString &text);

private:
    OrvexApi &_api;
    qint64 _page = 1;
    std::optional<BlogIndexPayload> _payload;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _selectedSlug;
    std::optional<BlogArticleDetail> _article;
    bool _articleLoading = false;
    std::optional<QString> _articleError;
    // Raised at every open and at going back: an article answer is shown only for its open.
    int _articleToken = 0;
    bool _liking = false;
    bool _subscribing = false;
    bool _showAdmin = false;
    std::optional<QString> _adminSlug;
    BlogAdminJobList _adminJobs;
};

} // namespace orvex
