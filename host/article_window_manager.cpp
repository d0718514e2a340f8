/*
 * Answers "open" and "closeAll" calls from the UI program by making, placing and closing article
 * windows. handle checks the arguments and turns failures into platform errors, and open asks the
 * factory for a window, registers it in _windows and moves it into the cascade. An entry leaves
 * the map when its window's close callback runs, and the destructor deletes those still
 * registered.
 */
#include "host/article_window_manager.h"

#include "engine/platform_exception.h"
#include "host/host_window.h"
#include "host/placement.h"

#include <QScreen>
#include <QWidget>

namespace orvex::host {

const QString ArticleWindowManager::kChannel = QStringLiteral("orvextolvin/article_window");

std::optional<QUrl> articleAddress(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant address = arguments.toMap().value(QStringLiteral("url"));
    // QVariant would turn a number into text on toString(), so the type is checked first and a
    // non-string is refused.
    if (address.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUrl url(address.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}

ArticleWindowManager::ArticleWindowManager(
    engine::BinaryMessenger &messenger, ArticleWindowFactory factory, Clock &clock, QObject *parent)
    : QObject(parent),
      _channel(messenger, engine::BinaryMessenger::Side::Host, kChannel),
      _factory(std::move(factory)),
      _clock(clock)
{
    _channel.setMethodCallHandler([self = QPointer<ArticleWindowManager>(this)](
                                      engine::MethodCall call) -> QCoro::Task<QVariant> {
        if (!self)
            co_return false;
        co_return co_await self->handle(std::move(call));
    });
}

ArticleWindowManager::~ArticleWindowManager()
{
    for (const auto &[article, window] : _windows)
        delete article;
}

QList<QWidget *> ArticleWindowManager::allWindows() const
{
    QList<QWidget *> windows;
    for (const auto &[article, window] : _windows)
        windows << window;
    return windows;
}

void ArticleWindowManager::closeAll()
{
    // The pointers are copied first because closing a window can run its close callback, which
    // erases the entry from _windows and would invalidate an iterator over the map.
    QList<ArticleWindow *> open;
    for (const auto &[article, window] : _windows)
        open << article;
    for (ArticleWindow *article : open)
        article->closeWindow();
}

QCoro::Task<QVariant> ArticleWindowManager::handle(engine::MethodCall call)
{
    if (call.method == QLatin1String("open")) {
        const std::optional<QUrl> url = articleAddress(call.arguments);
        if (!url)
            throw engine::PlatformException(
                QStringLiteral("bad_url"), QStringLiteral("An https address is required."));
        const QVariant title = call.arguments.toMap().value(QStringLiteral("title"));
        // A missing or non-string title becomes an empty one; unlike a bad address, it does not
        // fail the call.
        if (!open(*url, title.typeId() == QMetaType::QString ? title.toString() : QString()))
            throw engine::PlatformException(
                QStringLiteral("unavailable"), QStringLiteral("Article windows could not start."));
        co_return true;
    }
    if (call.method == QLatin1String("closeAll")) {
        closeAll();
        co_return QVariant();
    }
    throw engine::MethodNotImplemented();
}

bool ArticleWindowManager::open(const QUrl &url, const QString &title)
{
    // An empty factory and a null window both end in false, which handle reports as "unavailable".
    ArticleWindow *article = _factory ? _factory({url, title, &_clock}) : nullptr;
    if (!article)
        return false;
    QWidget *window = article->widget();
    article->setOnClose([self = QPointer<ArticleWindowManager>(this), article] {
        // The window is closing from within its own handlers: it goes once they are done.
        article->widget()->deleteLater();
        if (self)
            self->_windows.erase(article);
    });
    _windows[article] = window;
    const QScreen *screen = window->screen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    // The new window is already in the map, so a size of 1 means no other article window is open.
    // It is centred and the cascade starts over, which also happens after the earlier windows have
    // closed.
    if (_windows.size() == 1) {
        if (screen)
            window->move(
                centredFrame(visible, window->frameGeometry().size(), 0).topLeft().toPoint());
        _cascadePoint = QPoint();
    }
    const CascadeStep step = cascadeTopLeft(window->frameGeometry(), _cascadePoint, visible);
    window->move(step.topLeft);
    // Kept for the next open, which continues the cascade from here.
    _cascadePoint = step.next;
    bringForward(window);
    return true;
}

} // namespace orvex::host

#include "moc_article_window_manager.cpp"
