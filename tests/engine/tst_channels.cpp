/*
 * Exercises the messaging between the host side and the app side of an engine, and the start of
 * named entry points. Method and event channels are built in pairs, one for each side, under the
 * same name over one messenger, which delivers messages in a later turn of the event loop. The
 * tests therefore wait with await or the QTRY macros before they look at results, and turn the
 * loop by hand to show that nothing more arrives.
 */
#include "engine/engine.h"
#include "engine/entry_points.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <qcoro/qcorotask.h>

using namespace orvex::engine;
using Side = BinaryMessenger::Side;

namespace {

int g_mainRuns = 0;
void countingMain(Engine &engine)
{
    ++g_mainRuns;
    engine.setRootWidget(new QWidget);
}
// The table points at this array and gives its length as 1, so a new entry needs the count changed
// too.
const EntryPointEntry kEntries[] = {{"main", &countingMain}};
const EntryPointTable kTable {kEntries, 1};

using orvex::test::await;

} // namespace

class ChannelsTest : public QObject {
    Q_OBJECT
private slots:
    void callsTravelBothWays()
    {
        Engine engine;
        MethodChannel host(engine.messenger(), Side::Host, "orvextolvin/window");
        MethodChannel app(engine.messenger(), Side::App, "orvextolvin/window");
        // The handler's three ways to end match the three results a caller can see: a returned
        // value, a platform error with code and message, and not implemented.
        host.setMethodCallHandler([](MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == "echo")
                co_return call.arguments;
            if (call.method == "fail")
                throw PlatformException("keychain", "Keychain error 7");
            throw MethodNotImplemented();
        });
        app.setMethodCallHandler([](MethodCall call) -> QCoro::Task<QVariant> {
            co_return QStringLiteral("app got ") + call.method;
        });

        // 1 << 40 doesn't fit in 32 bits, so the echo also shows that large integers cross the
        // channel whole.
        const QVariantMap args {
            {"account", "https://example"}, {"n", QVariant::fromValue<qint64>(qint64(1) << 40)}};
        QCOMPARE(await(app.invokeMethod("echo", args)), QVariant(args));
        QCOMPARE(await(host.invokeMethod("ping")), QVariant(QStringLiteral("app got ping")));

        try {
            await(app.invokeMethod("fail"));
            // Reached only when nothing was thrown; without it a call that wrongly succeeds would
            // pass.
            QFAIL("expected a platform error");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), QStringLiteral("keychain"));
            QCOMPARE(e.message(), QStringLiteral("Keychain error 7"));
        }
        QVERIFY_THROWS_EXCEPTION(MethodNotImplemented, await(app.invokeMethod("unknown")));
        // invoke hands the outcome back as a result to inspect, where invokeMethod throws for the
        // same unknown method.
        QCOMPARE(await(app.invoke("unknown")).kind, MethodResult::Kind::NotImplemented);
    }

    void aMissingHandlerAnswersNotImplemented()
    {
        // No handler is set on the host side, so the call has to be answered by the messaging
        // itself instead of waiting forever.
        Engine engine;
        MethodChannel app(engine.messenger(), Side::App, "orvextolvin/nobody");
        QVERIFY_THROWS_EXCEPTION(MethodNotImplemented, await(app.invokeMethod("read")));
    }

    void anUnsupportedArgumentIsRefusedBeforeSending()
    {
        Engine engine;
        int calls = 0;
        MethodChannel host(engine.messenger(), Side::Host, "c");
        host.setMethodCallHandler([&calls](MethodCall) -> QCoro::Task<QVariant> {
            ++calls;
            co_return {};
        });
        MethodChannel app(engine.messenger(), Side::App, "c");
        QVERIFY_THROWS_EXCEPTION(
            CodecError, await(app.invokeMethod("x", QDateTime::currentDateTimeUtc())));
        // Delivery takes a turn of the event loop, so without this turn the count would be zero
        // even if the message had been sent.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }

    void deliveryIsAsynchronousAndCopied()
    {
        BinaryMessenger messenger;
        QByteArray received;
        messenger.setMessageHandler(
            Side::Host, "raw", [&received](const QByteArray &m, BinaryMessenger::Reply reply) {
                received = m;
                reply("pong");
            });
        QByteArray payload("ping");
        QByteArray reply;
        messenger.send(Side::App, "raw", payload, [&reply](const QByteArray &r) { reply = r; });
        // Writing to the array makes it differ from what was passed to send. The receiver must
        // still see "ping", as it was at the time of the call.
        payload[0] = 'X'; // the sender's buffer changes after sending
        QVERIFY(received.isEmpty()); // nothing delivered within the same turn
        QTRY_COMPARE(reply, QByteArray("pong"));
        QCOMPARE(received, QByteArray("ping"));
    }

    void eventsAreDroppedWhileNobodyListens()
    {
        Engine engine;
        EventChannel host(engine.messenger(), Side::Host, "orvextolvin/live_audio/events");
        EventChannel app(engine.messenger(), Side::App, "orvextolvin/live_audio/events");
        EventSink sink;
        int cancels = 0;
        // The first callback runs on listen and keeps the sink for the test to send through; the
        // second runs on cancel.
        host.setStreamHandler({[&sink](const QVariant &, EventSink s) { sink = s; },
            [&cancels](const QVariant &) { ++cancels; }});
        QVERIFY(!sink.isActive());
        sink.success("lost"); // nobody listens: dropped, no crash

        EventSubscription *subscription = app.listen({}, this);
        // The spies can be attached after listen because the request reaches the host only in a
        // later turn, so no event can come before them.
        QSignalSpy events(subscription, &EventSubscription::eventArrived);
        QSignalSpy errors(subscription, &EventSubscription::error);
        QTRY_VERIFY(sink.isActive());
        sink.success(QVariantMap {{"level", 0.5}});
        sink.error("device", "No microphone.");
        // The error was sent after the event, so once it has arrived the event must be there too
        // and can be checked without another wait.
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0][0].toMap().value("level").toDouble(), 0.5);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("device"));

        subscription->cancel();
        QTRY_COMPARE(cancels, 1);
        QVERIFY(!sink.isActive());
        sink.success("after cancel");
        // Gives a wrongly sent event the chance to arrive before the count is compared.
        QCoreApplication::processEvents();
        QCOMPARE(events.size(), 1);

        EventSubscription *second = app.listen({}, this);
        QSignalSpy done(second, &EventSubscription::done);
        // The second listen runs the same callback and replaces the cancelled sink with a live
        // one.
        QTRY_VERIFY(sink.isActive());
        sink.endOfStream();
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!second->isActive());
    }

    void engineRunsNamedEntryPoints()
    {
        EntryPoints::install(&kTable);
        Engine engine("detail_window_1");
        QCOMPARE(engine.name(), QStringLiteral("detail_window_1"));
        QVERIFY(engine.run("main"));
        QCOMPARE(g_mainRuns, 1);
        QVERIFY(engine.rootWidget());
        // countingMain made the widget without a parent, so the engine's view has adopted it and,
        // by Qt's rules, now deletes it.
        QCOMPARE(engine.rootWidget()->parentWidget(), engine.view());
        QVERIFY(!engine.run("miniFavoritesMain"));
        QVERIFY(Engine::isTestBinding());
    }
};

ORVEX_TEST_MAIN(ChannelsTest)
#include "tst_channels.moc"
