/*
 * Sorts link targets into stock, source, web or ignored by their scheme and shape, and decides by
 * its address alone whether a picture may load. Neither function opens or fetches anything.
 */
#include "app/ui/research_markdown_policy.h"

#include <QHostAddress>

namespace orvex {

ResearchLinkAction researchLinkAction(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) {
        QString path = url.path(QUrl::FullyDecoded);
        // "/stock/SYM" and "stock/SYM" both give two segments; a further slash makes three, and
        // the link is ignored.
        if (path.startsWith(u'/'))
            path.remove(0, 1);
        const QStringList segments = path.split(u'/');
        if (segments.size() == 2 && segments[0] == u"stock" && !segments[1].isEmpty())
            return {ResearchLinkAction::Kind::stock, segments[1]};
        return {};
    }
    if (scheme == u"source") {
        const QString path = url.path(QUrl::FullyDecoded);
        return {ResearchLinkAction::Kind::source, path.isEmpty() ? url.host() : path};
    }
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()
        && url.userInfo().isEmpty())
        return {ResearchLinkAction::Kind::web, url.toString(QUrl::FullyEncoded)};
    return {};
}

bool isSafeResearchImage(const QUrl &address)
{
    const QString host = address.host().toLower();
    // A null QHostAddress means that the host did not read as an IP address.
    return address.isValid() && address.scheme() == u"https" && address.userInfo().isEmpty()
        && host.contains(u'.') && !host.endsWith(u".local") && host != u"localhost"
        && QHostAddress(host).isNull();
}

} // namespace orvex
