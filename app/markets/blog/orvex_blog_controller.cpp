/*
 * Holds what the blog page shows and changes it through server calls written as coroutines. Each
 * operation updates the state, emits changed, waits for its endpoint, then stores the result or
 * the failure text and emits changed again. The controller can be destroyed during a wait, so a
 * QPointer taken beforehand is checked before members are touched afterwards. Article answers are
 * also matched against a token, and likes against the slug they were sent for.
 */
#include "app/markets/blog/orvex_blog_controller.h"

#include "app/core/endpoints/blog_endpoints.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QUrl>

namespace orvex {

std::optional<QString> blogFileUrl(
    const QString &origin, const QString &folder, const std::optional<QString> &name)
{
    if (!name || name->isEmpty())
        return std::nullopt;
    if (name->startsWith(QLatin1String("http://")) || name->startsWith(QLatin1String("https://")))
        return *name;
    // One trailing slash is dropped so that the joined path has no double one. A slash inside the
    // name is escaped as well: "a/b 1.png" ends as "a%2Fb%201.png".
    QString base = origin;
    if (base.endsWith(u'/'))
        base.chop(1);
    // Escaped as a URI component: only letters, digits and -_.!~*'() stay as they are.
    return base + QStringLiteral("/orvexblog/") + folder + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(*name, "!*'()"));
}

OrvexBlogController::OrvexBlogController(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(api)
{
}

QCoro::Task<> OrvexBlogController::loadFeed(std::optional<qint64> page)
{
    const qint64 requested = page.value_or(_page);
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    QPointer<OrvexBlogController> self(this);
    try {
        BlogIndexPayload answer = co_await endpoints::getBlogArticles(_api, requested);
        if (!self)
            co_return;
        // Payload and page change together and only on success, so after a failure the earlier
        // feed and its page number stay beside the error.
        _payload = std::move(answer);
        _page = requested;
    } catch (...) {
        if (!self)
            co_return;
        _error = failureText(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> OrvexBlogController::openArticle(QString slug)
{
    // If the loaded feed has this slug, its card serves as a preview until the full article
    // arrives. Otherwise the article is empty while loading.
    std::optional<BlogArticleDetail> preview;
    if (_payload) {
        for (const BlogCard &card : _payload->articles()) {
            if (card.slug() == slug) {
                preview = BlogArticleDetail(card, {.isSubscribed = _payload->isSubscribed()});
                break;
            }
        }
    }
    // The slug alone cannot tell two opens of one article apart. Open (1), back (2), open again
    // (3): the first answer still holds 1 and is dropped, although its slug matches.
    const int token = ++_articleToken;
    _selectedSlug = slug;
    _article = std::move(preview);
    _articleLoading = true;
    _articleError.reset();
    Q_EMIT changed();
    QPointer<OrvexBlogController> self(this);
    std::optional<BlogArticleDetail> answer;
    std::exception_ptr failure;
    try {
        answer = co_await endpoints::getBlogArticle(_api, slug);
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer for an article no longer asked for is dropped.
    if (!self || token != _articleToken || _selectedSlug != slug)
        co_return;
    _articleLoading = false;
    // On failure the preview, if there was one, stays in place with the error next to it.
    if (answer)
        _article = std::move(answer);
    else
        _articleError = failureText(failure);
    Q_EMIT changed();
}

void OrvexBlogController::backToFeed()
{
    // Makes a pending answer stale. That answer then returns before it resets the loading flag,
    // which is why the flag is cleared here.
    ++_articleToken;
    _selectedSlug.reset();
    _article.reset();
    _articleError.reset();
    _articleLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> OrvexBlogController::toggleLike()
{
    if (!_article || _liking)
        co_return;
    // The whole state before the click is kept for the rollback. The new like shows at once: a
    // count of 5 becomes 6 or 4, and 0 never goes below 0.
    const BlogArticleDetail previous = *_article;
    const QString slug = previous.slug();
    const bool liked = !previous.isLiked();
    const qint64 count
        = liked ? previous.likeCount() + 1 : std::max<qint64>(0, previous.likeCount() - 1);
    _liking = true;
    _article = previous.copyWith({.isLiked = liked, .likeCount = count});
    Q_EMIT changed();
    QPointer<OrvexBlogController> self(this);
    // The server's answer, or the state to go back to, belongs to the article it was sent for.
    const auto stillShown = [&] { return self && _article && _article->slug() == slug; };
    try {
        const boost::json::object answer = co_await endpoints::toggleBlogLike(_api, slug, liked);
        if (stillShown()) {
            // Each server field replaces the guess only if it is present and of the right type;
            // otherwise the guessed value stays.
            const boost::json::value *sureLiked = answer.if_contains("liked");
            const boost::json::value *sureCount = answer.if_contains("like_count");
            _article = _article->copyWith({
                .isLiked = sureLiked && sureLiked->is_bool() ? sureLiked->get_bool() : liked,
                .likeCount = sureCount && sureCount->is_number()
                    ? qint64(sureCount->to_number<double>())
                    : count,
            });
        }
    } catch (...) {
        if (stillShown())
            _article = previous;
        if (self)
            Q_EMIT message(
                QStringLiteral("Failed to update like: ") + failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared even when the reader has moved on to another article, since otherwise its like would
    // stay blocked.
    _liking = false;
    Q_EMIT changed();
}

QCoro::Task<> OrvexBlogController::handleSubscription(bool subscribe)
{
    if (_subscribing)
        co_return;
    _subscribing = true;
    Q_EMIT changed();
    QPointer<OrvexBlogController> self(this);
    try {
        if (subscribe)
            co_await endpoints::subscribeBlog(_api);
        else
            co_await endpoints::unsubscribeBlog(_api);
        if (self) {
            // Unlike a like, a subscription is shown only after the server accepts it. Article and
            // feed both get the flag, because openArticle copies it from the feed into its
            // preview.
            if (_article)
                _article = _article->copyWith({.isSubscribed = subscribe});
            if (_payload)
                _payload = BlogIndexPayload({
                    .articles = _payload->articles(),
                    .page = _payload->page(),
                    .total = _payload->total(),
                    .totalPages = _payload->totalPages(),
                    .canonicalUrl = _payload->canonicalUrl(),
                    .isAuthenticated = _payload->isAuthenticated(),
                    .isSubscribed = subscribe,
                });
            Q_EMIT message(subscribe ? QStringLiteral("Subscribed to OrvexBlog daily newsletter!")
                                     : QStringLiteral("Unsubscribed from OrvexBlog."));
        }
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("Subscription request failed: ")
                + failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    _subscribing = false;
    Q_EMIT changed();
}

void OrvexBlogController::openAdmin(std::optional<QString> slug)
{
    _showAdmin = true;
    // Replaced at every opening, so opening without a slug clears the previous one; closeAdmin
    // leaves it as it is.
    _adminSlug = std::move(slug);
    Q_EMIT changed();
}

void OrvexBlogController::closeAdmin()
{
    _showAdmin = false;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_orvex_blog_controller.cpp"
