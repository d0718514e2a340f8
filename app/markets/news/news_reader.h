#pragma once

#include "app/app_export.h"
#include "app/markets/news/article_web_view.h"
#include "app/markets/news_article.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace orvex {

class Clock;
class KitIconButton;
class StyledText;

struct NewsReaderInputs {
    NewsArticle article;
    int position = 1;
    int total = 1;
    bool hasPrevious = false;
    bool hasNext = false;
    bool loadingNext = false;
};

struct NewsReaderCallbacks {
    std::function<void()> close;
    std::function<void()> previous;
    std::function<void()> next;
    std::function<void(const QString &address)> tearOut;
    std::function<void(const QString &address)> openExternal;
    std::function<void()> linkCopied;
    // Makes the reader's web view; none where the web engine cannot run.
    std::function<std::unique_ptr<ArticleWebView>(ArticleWebView::HandOff)> webViewBuilder;
};

// A story's page inside the application, with the toolbar to go back, step through the stories,
// reload, copy the link, open it in the browser or tear it out. Secure pages only: a plain-http
// story offers the browser instead. One web view serves every story the reader shows.
class ORVEX_APP_EXPORT NewsReader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPositionMinWidth = 520;

    NewsReader(NewsReaderInputs inputs, const Clock &clock, NewsReaderCallbacks callbacks,
        QWidget *parent = nullptr);
    ~NewsReader() override;

    void setInputs(NewsReaderInputs inputs);
    const NewsReaderInputs &inputs() const { return _inputs; }
    ArticleWebView *webView() const { return _webView.get(); }
    // What copy, browser and tear-out use: the page's address when it is a web address, else the
    // story's link.
    QString address() const;
    // A page's wish to leave the app, confirmed by the user first.
    void handOff(const QUrl &url);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildToolbar();
    void openStory(const std::optional<QString> &previousUrl);
    void refresh();

    NewsReaderInputs _inputs;
    const Clock &_clock;
    NewsReaderCallbacks _callbacks;
    std::unique_ptr<ArticleWebView> _webView;
    std::optional<QString> _loadedUrl;
    bool _confirming = false;
    KitIconButton *_previous = nullptr;
    KitIconButton *_next = nullptr;
    QWidget *_nextSpinner = nullptr;
    StyledText *_position = nullptr;
    StyledText *_title = nullptr;
    StyledText *_meta = nullptr;
    KitIconButton *_reload = nullptr;
    KitIconButton *_copy = nullptr;
    KitIconButton *_browser = nullptr;
    KitIconButton *_tearOut = nullptr;
    QWidget *_progress = nullptr;
    QStackedLayout *_body = nullptr;
    QWidget *_noLink = nullptr;
    QWidget *_insecure = nullptr;
    QWidget *_webHolder = nullptr;
    QWidget *_loadError = nullptr;
    StyledText *_errorText = nullptr;
};

} // namespace orvex
