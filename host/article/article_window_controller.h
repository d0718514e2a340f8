#pragma once

#include "base/clock.h"
#include "host/article_window.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <memory>

class QAction;
class QToolBar;
class QWebEngineView;

namespace orvex::host {

class ArticleWebPage;

// One article window: a web view under a small toolbar (back, forward, reload, open in the
// default browser). Addresses that must leave the application are offered to the system only
// after the user confirms them in a sheet.
class ArticleWindowController : public QMainWindow, public ArticleWindow {
    Q_OBJECT
public:
    static constexpr QSize kContentSize {1000, 760};
    static constexpr QSize kMinimumContentSize {480, 360};
    static constexpr std::chrono::seconds kLoadTimeout {60};

    explicit ArticleWindowController(const ArticleWindowRequest &request);
    ~ArticleWindowController() override;

    QWidget *widget() override { return this; }
    void closeWindow() override { close(); }
    void setOnClose(std::function<void()> onClose) override { _onClose = std::move(onClose); }

    QWebEngineView *webView() const { return _webView; }
    bool externalConfirmationPending() const { return _externalConfirmationPending; }
    QMessageBox *confirmation() const { return _confirmation; }

    void goBack();
    void goForward();
    void reloadPage();
    void openInBrowser();
    void confirmExternalNavigation(const QUrl &url);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QToolBar *buildToolbar();
    void validateToolbar();
    void startLoadTimeout(Clock &clock);
    void windowWillClose();

    QWebEngineView *_webView;
    ArticleWebPage *_page;
    QAction *_back = nullptr;
    QAction *_forward = nullptr;
    QAction *_browser = nullptr;
    QMetaObject::Connection _titleObservation;
    std::unique_ptr<ClockTimer> _loadTimeout;
    QPointer<QMessageBox> _confirmation;
    bool _closed = false;
    bool _externalConfirmationPending = false;
    std::function<void()> _onClose;
};

} // namespace orvex::host
