/*
 * Keeps the reader's progress, address and error in step with a platform page and applies the
 * navigation rules to it. The constructor installs callbacks that update these fields and emit
 * changed; load and reload update their fields and emit before they call the platform. dispose
 * swaps the callbacks for a single one that refuses navigation, after which load and reload do
 * nothing.
 */
#include "app/markets/news/article_web_view.h"

#include "app/core/app_module.h"
#include "app/markets/news/article_links.h"
#include "engine/web_engine_graphics.h"

#include <QWidget>

namespace orvex {

ArticleWebView::ArticleWebView(
    std::unique_ptr<ArticlePlatformView> platform, HandOff onHandOff, QObject *parent)
    : QObject(parent), _platform(std::move(platform)), _onHandOff(std::move(onHandOff))
{
    ArticlePlatformView::Events events;
    events.navigationRequest
        = [this](const QUrl &url, bool isMainFrame) { return navigate(url, isMainFrame); };
    events.pageStarted = [this](const QUrl &url) {
        _error.reset();
        _currentUrl = url.toString();
        _progress = 0;
        Q_EMIT changed();
    };
    events.progress = [this](int percent) {
        _progress = std::clamp(percent, 0, 100);
        Q_EMIT changed();
    };
    events.pageFinished = [this](const QUrl &url) {
        _currentUrl = url.toString();
        _progress = 100;
        Q_EMIT changed();
    };
    events.urlChanged = [this](const QUrl &url) {
        // An empty address is skipped so the last known one stays available to reload.
        if (url.isEmpty())
            return;
        _currentUrl = url.toString();
        Q_EMIT changed();
    };
    events.loadError = [this](const QString &description) {
        _error = description;
        // A failed load also ends at 100, so progress does not stay at a partial value.
        _progress = 100;
        Q_EMIT changed();
    };
    _platform->setEvents(std::move(events));
}

ArticleWebView::~ArticleWebView()
{
    // The callbacks capture this, and _platform is destroyed after the fields they write, so they
    // must be replaced first.
    dispose();
}

std::unique_ptr<ArticleWebView> ArticleWebView::create(HandOff onHandOff)
{
    // Runs once per process: the graphics setup comes before the module is resolved, and a failed
    // lookup is kept too, so later calls return null without another try.
    static const auto make = [] {
        engine::prepareGraphicsForWebEngine();
        return resolveAppModuleEntry<CreateArticlePlatformView>(
            QString::fromLatin1(kArticleWebModule), kCreateArticlePlatformViewSymbol);
    }();
    if (!make)
        return nullptr;
    return std::make_unique<ArticleWebView>(
        std::unique_ptr<ArticlePlatformView>(make()), std::move(onHandOff));
}

QWidget *ArticleWebView::view() const
{
    return _platform->widget();
}

bool ArticleWebView::navigate(const QUrl &url, bool isMainFrame)
{
    switch (decideArticleNavigation(url.toString(), isMainFrame)) {
    case ArticleNavigation::allow:
        return true;
    case ArticleNavigation::handOff:
        if (url.isValid() && _onHandOff)
            _onHandOff(url);
        // A handed-off address must not open in the view as well.
        return false;
    case ArticleNavigation::block:
        return false;
    }
    return false;
}

void ArticleWebView::load(const QUrl &uri)
{
    if (_detached)
        return;
    _error.reset();
    _currentUrl = uri.toString();
    _progress = 0;
    Q_EMIT changed();
    _platform->load(uri);
}

void ArticleWebView::reload()
{
    if (_detached)
        return;
    _error.reset();
    Q_EMIT changed();
    if (_currentUrl && _platform->url().isEmpty()) {
        // The first load never got anywhere: the page has nothing of its own to reload.
        const QUrl known(*_currentUrl, QUrl::StrictMode);
        if (known.isValid()) {
            load(known);
            return;
        }
    }
    _platform->reload();
}

void ArticleWebView::dispose()
{
    if (_detached)
        return;
    _detached = true;
    ArticlePlatformView::Events refuseAll;
    refuseAll.navigationRequest = [](const QUrl &, bool) { return false; };
    _platform->setEvents(std::move(refuseAll));
}

} // namespace orvex

#include "moc_article_web_view.cpp"
