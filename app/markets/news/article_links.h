#pragma once

#include "app/app_export.h"

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace orvex {

namespace engine {
class BinaryMessenger;
}

// What the in-app article view does with a navigation.
enum class ArticleNavigation { allow, handOff, block };

// Only secure pages (and their frames' inline content) stay in the view; plain-web and mail
// links of the page itself are offered to the system; everything else is refused.
ORVEX_APP_EXPORT ArticleNavigation decideArticleNavigation(const QString &url, bool isMainFrame);

// Whether an address may be handed to the system browser or mail program.
ORVEX_APP_EXPORT bool isArticleExternalUrl(const QUrl &uri);

// Hands an allowed address to the application's one system opener; refusals and failures are
// silent.
ORVEX_APP_EXPORT void openInSystem(const QString &url);

// Tear-out of an article into a native window of the host.
class ORVEX_APP_EXPORT ArticleWindowHost {
public:
    static inline const QString kChannel = QStringLiteral("orvextolvin/article_window");

    // True only when the host opened a window; an address that is not https with a host, a
    // refusal of the host or a missing host answer false.
    static QCoro::Task<bool> open(engine::BinaryMessenger *host, QString url, QString title);
};

} // namespace orvex
