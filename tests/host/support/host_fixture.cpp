/*
 * Builds a complete host for one test and takes it down in a fixed order. The constructor puts the
 * clock, settings, article windows and an unconnected bus into the delegate and launches it unless
 * the test wants to; main() then hands out channels on its main engine.
 */
#include "tests/host/support/host_fixture.h"

#include "host/host_window.h"

#include <QCoreApplication>
#include <QTest>

namespace orvex::test {

namespace {

class PlainArticleWindow : public host::HostWindow, public host::ArticleWindow {
public:
    explicit PlainArticleWindow(const host::ArticleWindowRequest &request)
    {
        setObjectName(request.url.toString());
        setWindowTitle(request.title);
        resize(1000, 760);
        connect(this, &HostWindow::willClose, this, [this] {
            // The callback is emptied before it runs, so it is called at most once for each
            // setOnClose(), even if it closes the window again.
            if (auto onClose = std::exchange(_onClose, nullptr))
                onClose();
        });
    }
    QWidget *widget() override { return this; }
    void closeWindow() override { close(); }
    void setOnClose(std::function<void()> onClose) override { _onClose = std::move(onClose); }

private:
    std::function<void()> _onClose;
};

} // namespace

host::ArticleWindowFactory plainArticleWindows()
{
    return [](const host::ArticleWindowRequest &request) -> host::ArticleWindow * {
        return new PlainArticleWindow(request);
    };
}

HostFixture::HostFixture(QString settingsFile, host::ArticleWindowFactory articles, Launch launch)
    : _settings(settingsFile.isEmpty() ? _dir.filePath(QStringLiteral("host.ini")) : settingsFile,
        QSettings::IniFormat)
{
    _delegate = std::make_unique<host::AppDelegate>(host::HostEnvironment {clock, _settings,
        std::move(articles), [] { return QDBusConnection(QStringLiteral("no-bus")); },
        QStringLiteral(HOST_BRIDGE_FOLDER)});
    // The test program is not installed here, so a test must do that before it builds a fixture
    // that launches.
    if (launch == Launch::now && !_delegate->launch())
        qFatal("the test program has no main entry point");
}

HostFixture::~HostFixture()
{
    // The channels use the main engine's messenger and go before the delegate that leads to it.
    // settle() then carries out the deletions this leaves queued.
    _channels.clear();
    _delegate.reset();
    settle();
}

AppChannel &HostFixture::main(const QString &channel)
{
    // One channel object per name, so recorded calls and answers stay together across uses.
    auto &slot = _channels[channel];
    if (!slot)
        slot = std::make_unique<AppChannel>(mainEngine(), channel);
    return *slot;
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // A second pass for objects whose deletion was requested by the events just processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace orvex::test
