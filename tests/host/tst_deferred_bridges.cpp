/*
 * Checks when the host opens the libraries behind its bridges and what becomes of calls made
 * before that. The tests judge loading from outside, by the process's memory map and by
 * isLoaded(), and judge the calls by their replies: an argument error comes from a bridge that is
 * there, while NotImplemented can also mean that nothing took the call. PendingCalls sends calls
 * without blocking, so a test can look at the state while they are still held. The last test
 * builds DeferredBridges on a bare engine and decides itself when loading is allowed.
 */
#include "engine/engine.h"
#include "host/deferred_bridges.h"
#include "host/main_window.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTest>

using namespace orvex;
using namespace orvex::test;
using namespace std::chrono_literals;
using Kind = engine::MethodResult::Kind;

namespace {

// Linux lists each mapped file by path in this map, so part of a library's name is enough to find
// it. The answer covers the whole process: a library left mapped by an earlier test would break
// the checks that it is absent.
bool loaded(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    maps.open(QIODevice::ReadOnly);
    return maps.readAll().contains(library);
}

// Calls `method` on `channel` from the UI program's side without waiting, keeping the answers in
// the order they come.
class PendingCalls {
public:
    explicit PendingCalls(engine::Engine &engine) : _engine(engine) { }

    void call(const QString &channel, const QString &method, const QVariant &arguments = {})
    {
        // The lambda captures nothing and takes what it needs as parameters, because parameters
        // are copied into the coroutine's frame. Captures would live in the lambda object, which
        // is gone once call() returns, while the coroutine may still be waiting.
        auto run = [](engine::MethodChannel *on, QString method, QVariant arguments,
                       QList<engine::MethodResult> *answers) -> QCoro::Task<> {
            answers->append(co_await on->invoke(method, arguments));
        };
        // Calls on the same name share one channel. The channel sits behind a unique_ptr because a
        // waiting coroutine holds its address.
        auto &slot = _channels[channel];
        if (!slot)
            slot = std::make_unique<engine::MethodChannel>(
                _engine.messenger(), engine::BinaryMessenger::Side::App, channel);
        // A QCoro task starts running at once, up to its first wait, so calls leave in the order
        // of call().
        _tasks.push_back(run(slot.get(), method, arguments, &answers));
    }

    // Waiting coroutines append through a pointer to this list, so the object must stay where it
    // is until they finish.
    QList<engine::MethodResult> answers;

private:
    engine::Engine &_engine;
    std::map<QString, std::unique_ptr<engine::MethodChannel>> _channels;
    std::vector<QCoro::Task<>> _tasks;
};

} // namespace

// The bridges opened after start-up: their channels answer from the start, their libraries load
// only when first called and not before the main window's first frame, and no call is lost or
// reordered meanwhile.
class DeferredBridgesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestProgram::install(); }

    void theAudioLibrariesComeWithTheFirstAudioCall()
    {
        HostFixture host;
        QVERIFY(!loaded("libQt6Multimedia"));
        QVERIFY(!loaded("liborvex_host_keychain"));

        const engine::MethodResult missing
            = host.main("orvextolvin/session_store").call("read", QVariantMap {});
        QCOMPARE(missing.errorCode, "bad_args");
        QVERIFY(loaded("liborvex_host_keychain"));
        QVERIFY(!loaded("libQt6Multimedia"));

        // The method is unknown to the bridge, yet the call still has to load the library before
        // it can be refused.
        QCOMPARE(
            host.main("orvextolvin/narration_audio").call("rewind").kind, Kind::NotImplemented);
        QVERIFY(host.delegate().mediaBridges()->isLoaded());
        QVERIFY(loaded("libQt6Multimedia"));
    }

    void callsWaitForTheFirstFrameInOrder()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        window->show();
        PendingCalls calls(host.mainEngine());
        calls.call("orvextolvin/session_store", "read", QVariantMap {});
        calls.call("orvextolvin/session_store", "read", QVariantMap {{"account", ""}});
        calls.call("orvextolvin/session_store", "erase", QVariantMap {{"account", "a"}});
        QTRY_VERIFY(host.delegate().sessionStore()->isLoaded());
        // The third call ends differently from the first two, so an erase that overtook a read
        // would show in the answers.
        QTRY_COMPARE(calls.answers.size(), 3);
        QCOMPARE(calls.answers[0].errorMessage, "A session account is required.");
        QCOMPARE(calls.answers[1].errorMessage, "A session account is required.");
        QCOMPARE(calls.answers[2].kind, Kind::NotImplemented);
    }

    // Its library would otherwise open among the frames that bring up the shell.
    void theUpdaterOpensTwoSecondsAfterTheFirstFrame()
    {
        HostFixture host;
        host::MainWindow *window = host.delegate().mainWindow();
        window->show();
        PendingCalls calls(host.mainEngine());
        calls.call("orvextolvin/updates", "unknown");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Real time passes here but the host's clock stands still, so the delay has not begun to
        // run out. Below, 1999 ms is still too early and 1 ms more makes the full 2000.
        QTest::qWait(100);
        QVERIFY(!host.delegate().updateBridges()->isLoaded());
        QVERIFY(calls.answers.isEmpty());

        host.clock.advance(1999ms);
        QVERIFY(!host.delegate().updateBridges()->isLoaded());
        host.clock.advance(1ms);
        QVERIFY(host.delegate().updateBridges()->isLoaded());
        QTRY_COMPARE(calls.answers.size(), 1);
        QCOMPARE(calls.answers[0].kind, Kind::NotImplemented);
    }

    void heldCallsAreAnsweredWhenTheLibraryIsMissing()
    {
        engine::Engine engine;
        bool mayLoad = false;
        // One library serves both channels. Its path does not exist, so loading must fail once the
        // condition allows the attempt.
        host::DeferredBridges bridges(engine.messenger(),
            {QStringLiteral("/nonexistent/orvex_bridges"), "orvex_create_nothing",
                {QStringLiteral("test/first"), QStringLiteral("test/second")}},
            [&mayLoad] { return mayLoad; });
        PendingCalls calls(engine);
        calls.call("test/second", "one");
        calls.call("test/first", "two");
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(calls.answers.isEmpty());

        mayLoad = true;
        // Setting a plain bool notifies nobody, so the bridges are told to look at the condition
        // again.
        bridges.loadIfWaiting();
        QTRY_COMPARE(calls.answers.size(), 2);
        QCOMPARE(calls.answers[0].kind, Kind::NotImplemented);
        QCOMPARE(calls.answers[1].kind, Kind::NotImplemented);
        QVERIFY(!bridges.isLoaded());
    }
};

ORVEX_TEST_MAIN(DeferredBridgesTest)
#include "tst_deferred_bridges.moc"
