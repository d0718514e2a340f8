#pragma once

#include "app/app_export.h"
#include "app/markets/news/article_platform_view.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

// The reader's view of one embedded web page: its progress, address and last load error, and
// the navigation rules. Every platform event is ignored once disposed.
class ORVEX_APP_EXPORT ArticleWebView : public QObject {
    Q_OBJECT
public:
    using HandOff = std::function<void(const QUrl &url)>;

    ArticleWebView(std::unique_ptr<ArticlePlatformView> platform, HandOff onHandOff,
        QObject *parent = nullptr);
    ~ArticleWebView() override;

    // The web engine's view, or none when the module cannot be loaded here.
    static std::unique_ptr<ArticleWebView> create(HandOff onHandOff);

    int progress() const { return _progress; }
    const std::optional<QString> &currentUrl() const { return _currentUrl; }
    const std::optional<QString> &error() const { return _error; }
    bool detached() const { return _detached; }
    QWidget *view() const;

    void load(const QUrl &uri);
    void reload();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    bool navigate(const QUrl &url, bool isMainFrame);

    std::unique_ptr<ArticlePlatformView> _platform;
    HandOff _onHandOff;
    int _progress = 100;
    std::optional<QString> _currentUrl;
    std::optional<QString> _error;
    bool _detached = false;
};

} // namespace orvex
