#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace orvex {

// The platform's embedded web page as the article reader drives it. Its one implementation
// lives in a module of its own that carries the web engine, loaded when the first story opens.
class ArticlePlatformView {
public:
    struct Events {
        // True lets the navigation go ahead.
        std::function<bool(const QUrl &url, bool isMainFrame)> navigationRequest;
        std::function<void(const QUrl &url)> pageStarted;
        std::function<void(int percent)> progress;
        std::function<void(const QUrl &url)> pageFinished;
        std::function<void(const QUrl &url)> urlChanged;
        std::function<void(const QString &description)> loadError;
    };

    virtual ~ArticlePlatformView() = default;
    virtual QWidget *widget() = 0;
    // Replaces every callback; empty ones are not called.
    virtual void setEvents(Events events) = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void reload() = 0;
    // The page's own address; empty before the first load got anywhere.
    virtual QUrl url() const = 0;
};

// The module's one entry: a view whose pages keep nothing of the application's cookies, cache
// or storage.
inline constexpr const char kArticleWebModule[] = "AppArticleWeb";
inline constexpr const char kCreateArticlePlatformViewSymbol[] = "orvex_create_article_view";
using CreateArticlePlatformView = ArticlePlatformView *(*)();

} // namespace orvex
