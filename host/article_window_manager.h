#pragma once

#include "base/clock.h"
#include "engine/method_channel.h"
#include "host/article_window.h"

#include <QObject>
#include <QPoint>
#include <QUrl>

#include <map>
#include <optional>

namespace orvex::host {

// The https address an "open" call asks for: a string that parses as an address whose scheme
// is https (in any case) and whose host is not empty; none otherwise.
std::optional<QUrl> articleAddress(const QVariant &arguments);

// The article windows: "open" on the main engine's "orvextolvin/article_window" makes a new
// window on an https address, cascaded from the last one; after that the window lives on its
// own and reports nothing back.
class ArticleWindowManager : public QObject {
    Q_OBJECT
public:
    static const QString kChannel;

    ArticleWindowManager(engine::BinaryMessenger &messenger, ArticleWindowFactory factory,
        Clock &clock, QObject *parent = nullptr);
    ~ArticleWindowManager() override;

    QList<QWidget *> allWindows() const;
    void closeAll();

private:
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    bool open(const QUrl &url, const QString &title);

    engine::MethodChannel _channel;
    ArticleWindowFactory _factory;
    Clock &_clock;
    std::map<ArticleWindow *, QWidget *> _windows;
    QPoint _cascadePoint;
};

} // namespace orvex::host
