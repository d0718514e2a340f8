#pragma once

#include <QWebEnginePage>

#include <functional>

namespace orvex::host {

// The page of an article window: every navigation goes through the article navigation policy,
// requests for a new window load in this same page when the policy allows them, and pages get
// no script dialogs and no file pickers.
class ArticleWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    ArticleWebPage(QWebEngineProfile *profile, QObject *parent);

    // Offers an address to the system after the user confirms it.
    std::function<void(const QUrl &url)> onOpenOutside;

    // Applies the policy to a navigation; true lets it go ahead.
    bool admit(const QUrl &url, bool isMainFrame, bool isLinkActivated);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &message,
        const QString &defaultValue, QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
        const QStringList &acceptedMimeTypes) override;
};

} // namespace orvex::host
