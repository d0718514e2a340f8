#pragma once

#include "base/clock.h"
#include "host/app_delegate.h"
#include "tests/host/support/test_program.h"

#include <QDBusConnection>
#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace orvex::test {

// Article windows without a web engine: plain windows that keep their address and title.
host::ArticleWindowFactory plainArticleWindows();

// The host in this process over the test program, with a manual clock and settings of its own.
// A second fixture over the same settings file is the next launch.
class HostFixture {
public:
    // Whether the fixture launches the host with the program installed, or the test does.
    enum class Launch { now, byTest };

    explicit HostFixture(QString settingsFile = {},
        host::ArticleWindowFactory articles = plainArticleWindows(), Launch launch = Launch::now);
    ~HostFixture();

    host::AppDelegate &delegate() { return *_delegate; }
    engine::Engine &mainEngine() { return *_delegate->mainEngine(); }
    // The UI program's side of a channel of the main engine.
    AppChannel &main(const QString &channel);

    ManualClock clock;

private:
    QTemporaryDir _dir;
    QSettings _settings;
    std::unique_ptr<host::AppDelegate> _delegate;
    std::map<QString, std::unique_ptr<AppChannel>> _channels;
};

// Runs the event loop until every deferred deletion has happened.
void settle();

} // namespace orvex::test
