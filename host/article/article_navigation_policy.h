#pragma once

#include <QUrl>

namespace orvex::host {

// What an article window does with a navigation: keeps secure pages in the window, offers mail
// and plain-web links to the system only after the user clicked them, and refuses the rest.
struct ArticleNavigationPolicy {
    enum class Decision { Allow, OpenOutside, Cancel };

    static Decision decide(const QUrl &url, bool isMainFrame, bool isLinkActivated);
};

} // namespace orvex::host
