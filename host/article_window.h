#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace orvex {
class Clock;
}

namespace orvex::host {

// One article window as the host's manager sees it. The web view behind it lives in a library of
// its own that the host loads when the first article window opens, so that a start-up without
// articles never loads the web engine.
class ArticleWindow {
public:
    virtual ~ArticleWindow() = default;

    virtual QWidget *widget() = 0;
    // Closes the window; its close callback runs once.
    virtual void closeWindow() = 0;
    virtual void setOnClose(std::function<void()> onClose) = 0;
};

// What a new article window shows.
struct ArticleWindowRequest {
    QUrl url;
    QString title;
    Clock *clock = nullptr;
};

// Makes a window, or none when article windows cannot be made here.
using ArticleWindowFactory = std::function<ArticleWindow *(const ArticleWindowRequest &request)>;

// The one function the article-window library exports.
inline constexpr const char kCreateArticleWindowSymbol[] = "orvex_create_article_window";
using CreateArticleWindow = ArticleWindow *(*)(const ArticleWindowRequest &request);

// Loads the library at `path` on the first call and makes windows with it from then on.
ArticleWindowFactory articleWindowLibrary(QString path);

} // namespace orvex::host
