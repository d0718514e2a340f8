/*
 * Decides where an address met in the article view may go: on in the view, out to the system, or
 * nowhere. Text addresses are parsed strictly and their scheme is checked against a short list, so
 * an unknown scheme is refused. The request for a separate window goes to the host over a method
 * channel and comes back as plain success or failure.
 */
#include "app/markets/news/article_links.h"

#include "app/core/external_opener.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

namespace orvex {

ArticleNavigation decideArticleNavigation(const QString &url, bool isMainFrame)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || scheme.isEmpty())
        return ArticleNavigation::block;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("about"))
        return ArticleNavigation::allow;
    // Such content may fill a frame inside a page but must not replace the page itself.
    if (scheme == QLatin1String("blob") || scheme == QLatin1String("data"))
        return isMainFrame ? ArticleNavigation::block : ArticleNavigation::allow;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("mailto"))
        return isMainFrame ? ArticleNavigation::handOff : ArticleNavigation::block;
    return ArticleNavigation::block;
}

bool isArticleExternalUrl(const QUrl &uri)
{
    const QString scheme = uri.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto");
}

void openInSystem(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !isArticleExternalUrl(parsed))
        return;
    ExternalOpener::open(url);
}

QCoro::Task<bool> ArticleWindowHost::open(engine::BinaryMessenger *host, QString url, QString title)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!host || !parsed.isValid() || parsed.scheme() != QLatin1String("https")
        || parsed.host().isEmpty())
        co_return false;
    engine::MethodChannel channel(*host, engine::BinaryMessenger::Side::App, kChannel);
    const QVariantMap arguments {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}};
    const QString method = QStringLiteral("open");
    // Only the two failures caught below become false; any other exception reaches the awaiting
    // caller.
    try {
        auto call = channel.invokeMethod(method, arguments);
        const QVariant answer = co_await call;
        // The type is checked first because toBool would also turn a non-zero number or a text
        // such as "yes" into true.
        co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
    } catch (const engine::MethodNotImplemented &) {
        co_return false;
    } catch (const engine::PlatformException &) {
        co_return false;
    }
}

} // namespace orvex
