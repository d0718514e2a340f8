/*
 * Checks the bridge that holds off the screen saver, with the desktop service faked in the same
 * process. A "begin" or "end" goes over the method channel to the bridge, which calls the service
 * on the session bus; the fake logs what arrives as text. The channel's answer does not wait for
 * the bus, so the tests poll the log instead of reading it once. The fake is built before the
 * Activity, so it is destroyed after it and still receives a release sent during teardown.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/system_activity.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

using namespace orvex;

namespace {

// A stand-in for the desktop's screen saver service, on its own connection to the private bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    FakeScreenSaver() : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake"))
    {
        _bus.registerObject("/org/freedesktop/ScreenSaver", this, QDBusConnection::ExportAllSlots);
        _bus.registerService("org.freedesktop.ScreenSaver");
    }
    ~FakeScreenSaver() override
    {
        // The name has to be free again after each test, because withoutTheServiceCallsStillAnswer
        // requires that nobody owns it.
        _bus.unregisterService("org.freedesktop.ScreenSaver");
        _bus.unregisterObject("/org/freedesktop/ScreenSaver");
        QDBusConnection::disconnectFromBus("fake");
    }

    QStringList calls;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls << "Inhibit " + application + ": " + reason;
        // Incremented before it is returned, so the first grant is cookie 41, the number the
        // expected "UnInhibit 41" carries.
        return ++_lastCookie;
    }
    void UnInhibit(uint cookie) { calls << "UnInhibit " + QString::number(cookie); }

private:
    QDBusConnection _bus;
    uint _lastCookie = 40;
};

// The UI program's side of "orvextolvin/system_activity" with the bridge on the session bus.
struct Activity {
    QVariant call(const QString &method) { return test::await(channel.invokeMethod(method)); }

    engine::Engine engine;
    // Held by pointer so that a test can destroy the bridge while the engine and the bus live on.
    std::unique_ptr<host::SystemActivity> bridge = std::make_unique<host::SystemActivity>(
        engine.messenger(), [] { return QDBusConnection::sessionBus(); });
    engine::MethodChannel channel {
        engine.messenger(), engine::BinaryMessenger::Side::App, "orvextolvin/system_activity"};
};

const QString kInhibit = "Inhibit tst_system_activity: Finishing an OrvexTolvin research answer";

} // namespace

// Keeping the machine awake over the screen saver service of a private bus: one hold however
// many "begin"s, released by "end", by a late grant after "end", and by the bridge going away.
class SystemActivityTest : public QObject {
    Q_OBJECT
private slots:
    void oneHoldForManyBegins()
    {
        FakeScreenSaver saver;
        Activity activity;
        QCOMPARE(activity.call("begin"), QVariant());
        QCOMPARE(activity.call("begin"), QVariant());
        QTRY_COMPARE(saver.calls, QStringList {kInhibit});
        QCOMPARE(activity.call("end"), QVariant());
        QTRY_COMPARE(saver.calls, (QStringList {kInhibit, "UnInhibit 41"}));
        QVERIFY(!activity.bridge->isHeld());

        QCOMPARE(activity.call("end"), QVariant());
        // A surplus release would arrive late, so the size check needs this wait to mean anything.
        QTest::qWait(50);
        QCOMPARE(saver.calls.size(), 2);
    }

    void aGrantThatComesAfterTheEndIsReleased()
    {
        FakeScreenSaver saver;
        Activity activity;
        // Called directly, with no event loop turn between the two, so "end" runs before the
        // grant's reply can be handled.
        activity.bridge->begin();
        activity.bridge->end();
        QTRY_COMPARE(saver.calls, (QStringList {kInhibit, "UnInhibit 41"}));
    }

    void theBridgeGoingAwayReleasesItsHold()
    {
        FakeScreenSaver saver;
        Activity activity;
        activity.call("begin");
        QTRY_COMPARE(saver.calls.size(), 1);
        // The log fills when the fake is called, before its reply is back; the wait lets the
        // bridge learn the cookie it has to release.
        QTest::qWait(20);
        activity.bridge.reset();
        QTRY_COMPARE(saver.calls, (QStringList {kInhibit, "UnInhibit 41"}));
    }

    void withoutTheServiceCallsStillAnswer()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            "org.freedesktop.ScreenSaver"));
        Activity activity;
        // This also makes the test fail if the warning is not printed.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("screen saver could not be held off"));
        QCOMPARE(activity.call("begin"), QVariant());
        QTest::qWait(50);
        QCOMPARE(activity.call("end"), QVariant());
        QCOMPARE(test::await(activity.channel.invoke("pause")).kind,
            engine::MethodResult::Kind::NotImplemented);
    }
};

ORVEX_TEST_MAIN(SystemActivityTest)
#include "tst_system_activity.moc"
