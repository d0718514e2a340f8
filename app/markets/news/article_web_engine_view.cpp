/*
 * Implements the article page on Qt WebEngine and exports the function that creates it. The view
 * object owns the profile, page and widget and turns the page's signals into the callbacks in
 * _events. The page asks the same _events about navigation requests, so one setEvents call changes
 * both the reports and the navigation rule.
 */
#include "app/markets/news/article_platform_view.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

namespace orvex {

namespace {

class ArticleEnginePage : public QWebEnginePage {
public:
    ArticleEnginePage(QWebEngineProfile *profile, const ArticlePlatformView::Events &events)
        : QWebEnginePage(profile), _events(events)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // With no callback set, the navigation is refused.
        return _events.navigationRequest && _events.navigationRequest(url, isMainFrame);
    }

private:
    // Refers to the view's own _events member, so callbacks set later take effect here without
    // touching the page.
    const ArticlePlatformView::Events &_events;
};

class ArticleEngineView : public ArticlePlatformView {
public:
    ArticleEngineView()
        : _profile(std::make_unique<QWebEngineProfile>()),
          _page(std::make_unique<ArticleEnginePage>(_profile.get(), _events)),
          _view(std::make_unique<QWebEngineView>())
    {
        _view->setPage(_page.get());
        // The lambdas need no context object: the connections end with the page, which the view
        // destroys itself.
        QObject::connect(_page.get(), &QWebEnginePage::loadingChanged,
            [this](const QWebEngineLoadingInfo &info) {
                switch (info.status()) {
                case QWebEngineLoadingInfo::LoadStartedStatus:
                    call(_events.pageStarted, info.url());
                    break;
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                    call(_events.pageFinished, info.url());
                    break;
                case QWebEngineLoadingInfo::LoadFailedStatus:
                    call(_events.loadError, info.errorString());
                    break;
                case QWebEngineLoadingInfo::LoadStoppedStatus:
                    break;
                }
            });
        QObject::connect(_page.get(), &QWebEnginePage::loadProgress,
            [this](int percent) { call(_events.progress, percent); });
        QObject::connect(_page.get(), &QWebEnginePage::urlChanged,
            [this](const QUrl &url) { call(_events.urlChanged, url); });
    }

    ~ArticleEngineView() override
    {
        // The page goes before its profile.
        _view.reset();
        // _profile is left to member destruction, which runs after this body and so after the page
        // is gone.
        _page.reset();
    }

    QWidget *widget() override { return _view.get(); }
    void setEvents(Events events) override { _events = std::move(events); }
    void load(const QUrl &url) override { _page->load(url); }
    void reload() override { _page->triggerAction(QWebEnginePage::Reload); }
    QUrl url() const override { return _page->url(); }

private:
    template<typename Callback, typename Value>
    static void call(const Callback &callback, const Value &value)
    {
        if (callback)
            callback(value);
    }

    // Declared first so that it is built before the page takes a reference to it and outlives the
    // page.
    Events _events;
    // Off the record: the stories' pages share nothing with the application or each other.
    std::unique_ptr<QWebEngineProfile> _profile;
    std::unique_ptr<ArticleEnginePage> _page;
    std::unique_ptr<QWebEngineView> _view;
};

} // namespace

} // namespace orvex

// C linkage keeps the plain name that kCreateArticlePlatformViewSymbol spells out. The caller owns
// the returned view.
extern "C" Q_DECL_EXPORT orvex::ArticlePlatformView *orvex_create_article_view()
{
    return new orvex::ArticleEngineView();
}
