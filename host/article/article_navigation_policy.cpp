/*
 * Maps a navigation's lowercased scheme to a decision without keeping state, so equal arguments
 * get the same answer.
 */
#include "host/article/article_navigation_policy.h"

namespace orvex::host {

ArticleNavigationPolicy::Decision ArticleNavigationPolicy::decide(
    const QUrl &url, bool isMainFrame, bool isLinkActivated)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("about"))
        return Decision::Allow;
    if (scheme == QLatin1String("blob") || scheme == QLatin1String("data"))
        return isMainFrame ? Decision::Cancel : Decision::Allow;
    // Plain web and mail links never load here: a clicked main-frame link goes outside, the same
    // address without a click is cancelled.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("mailto"))
        return isMainFrame && isLinkActivated ? Decision::OpenOutside : Decision::Cancel;
    return Decision::Cancel;
}

} // namespace orvex::host
