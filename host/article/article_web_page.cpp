/*
 * Puts each navigation of an article page through the policy before the web engine may follow it.
 * Ordinary navigations and those of requested new windows meet in one check, which either lets the
 * load go on or refuses it, handing some refused addresses to a callback first. A requested window
 * gets a throwaway page that passes its address back to the page that asked.
 */
#include "host/article/article_web_page.h"

#include "host/article/article_navigation_policy.h"

namespace orvex::host {

namespace {

// Takes the place of the new window a page asks for. It never shows anything: its first
// navigation is decided as a main-frame navigation of the page that asked, and an allowed one
// loads there instead.
class NewWindowRequest : public QWebEnginePage {
public:
    NewWindowRequest(QWebEngineProfile *profile, ArticleWebPage *opener)
        : QWebEnginePage(profile, opener), _opener(opener)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool) override
    {
        // Deletion waits for the event loop, so another navigation can still arrive here; the flag
        // makes the first one the only one that counts.
        if (!_handled) {
            _handled = true;
            // Judged as a main frame because the address would replace the opener's whole page: a
            // data: address is refused here, though a subframe may load one.
            if (_opener->admit(url, true, type == NavigationTypeLinkClicked))
                _opener->load(url);
            deleteLater();
        }
        return false;
    }

private:
    ArticleWebPage *_opener;
    bool _handled = false;
};

} // namespace

ArticleWebPage::ArticleWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

bool ArticleWebPage::admit(const QUrl &url, bool isMainFrame, bool isLinkActivated)
{
    if (url.isEmpty())
        return false;
    switch (ArticleNavigationPolicy::decide(url, isMainFrame, isLinkActivated)) {
    case ArticleNavigationPolicy::Decision::Allow:
        return true;
    case ArticleNavigationPolicy::Decision::OpenOutside:
        // The callback is empty once the window has closed; the navigation is refused either way.
        if (onOpenOutside)
            onOpenOutside(url);
        return false;
    case ArticleNavigationPolicy::Decision::Cancel:
        break;
    }
    return false;
}

bool ArticleWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return admit(url, isMainFrame, type == NavigationTypeLinkClicked);
}

QWebEnginePage *ArticleWebPage::createWindow(WebWindowType)
{
    return new NewWindowRequest(profile(), this);
}

void ArticleWebPage::javaScriptAlert(const QUrl &, const QString &)
{
}

bool ArticleWebPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool ArticleWebPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

QStringList ArticleWebPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

} // namespace orvex::host

#include "moc_article_web_page.cpp"
