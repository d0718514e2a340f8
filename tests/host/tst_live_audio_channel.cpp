/*
 * Drives the live audio channel from the UI program's end and checks its answers and events
 * without real sound hardware. A call goes through the engine's messenger to the channel, which
 * passes it on to the audio engine. That engine works on a fake backend, whose shared world
 * records what was set up and can be told to fail or be slow. Events travel back over a second
 * channel and reach the UI end only while it listens. Most tests therefore compare an answer or
 * event with what the fake world recorded.
 */
#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "host/audio/live_audio_channel.h"
#include "tests/host/audio_signals.h"
#include "tests/host/fake_audio_backend.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>

// Lets a test table hold this type in a column, as eventMaps_data does. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(orvex::host::LiveAudioEvent)

using namespace orvex::host;
using namespace orvex::test;
using orvex::engine::BinaryMessenger;
using orvex::engine::Engine;
using orvex::engine::EventChannel;
using orvex::engine::MethodChannel;
using orvex::engine::MethodResult;

namespace {

// The channel on a test engine, over the fake platform, and the UI program's end of it.
struct ChannelRig {
    // Shared with the fake backend, which the audio engine takes over. The test keeps its own
    // share to script failures and read what was recorded.
    std::shared_ptr<FakeAudioWorld> world = std::make_shared<FakeAudioWorld>();
    // Declared before the channel and both UI ends, so it is destroyed after them; all three use
    // its messenger.
    Engine engine;
    std::unique_ptr<LiveAudioChannel> channel;
    MethodChannel ui {engine.messenger(), BinaryMessenger::Side::App, "orvextolvin/live_audio"};
    EventChannel uiEvents {
        engine.messenger(), BinaryMessenger::Side::App, "orvextolvin/live_audio/events"};

    // The permission text is fixed for the life of the rig and is what the channel gets whenever
    // it asks. Tests that measure shutdown choose OwnThread; the others keep the engine on the
    // calling thread.
    explicit ChannelRig(QString permission = "granted",
        LiveAudioEngine::Threading threading = LiveAudioEngine::Threading::CallingThread)
    {
        channel = std::make_unique<LiveAudioChannel>(engine.messenger(),
            std::make_unique<LiveAudioEngine>(
                LiveAudioEngine::Services {std::make_unique<FakeAudioBackend>(world),
                    std::make_unique<ManualAudioTimers>(), nullptr},
                threading),
            [permission] { return permission; });
    }

    MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return await(ui.invoke(method, arguments));
    }
};

// Flattens an answer to text so that one string column can cover every kind of value. An invalid
// variant gives "null", while an empty string stays empty. QVariantMap is sorted by key, so the
// text is stable: {"aec": false} becomes "{aec=false}".
QString describeValue(const QVariant &value)
{
    if (!value.isValid())
        return "null";
    if (value.typeId() != QMetaType::QVariantMap)
        return value.toString();
    QStringList items;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        items << it.key() + "=" + it.value().toString();
    return "{" + items.join(", ") + "}";
}

// Joins code and message for errors, as in "bad_args: play needs PCM bytes.", so a single
// comparison checks both. Without a default label the compiler can warn when a new kind is left
// out.
QString describe(const MethodResult &result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
        return describeValue(result.value);
    case MethodResult::Kind::Error:
        return result.errorCode + ": " + result.errorMessage;
    case MethodResult::Kind::NotImplemented:
        break;
    }
    return "not implemented";
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and a rig built
// inside the slot is new for each row.
class LiveAudioChannelTest : public QObject {
    Q_OBJECT
private slots:
    void methods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("answer");
        const QString rates = "bad_args: Sample rates must be between 8000 and 96000.";
        QTest::newRow("permissionStatus") << "permissionStatus" << QVariant() << "granted";
        QTest::newRow("requestPermission") << "requestPermission" << QVariant() << "granted";
        QTest::newRow("setCapture without enabled")
            << "setCapture" << QVariant() << "bad_args: setCapture needs `enabled`.";
        // QVariant could convert the text "true" to a bool, but the channel must insist on a real
        // bool.
        QTest::newRow("setCapture with text")
            << "setCapture" << QVariant(QVariantMap {{"enabled", "true"}})
            << "bad_args: setCapture needs `enabled`.";
        QTest::newRow("setCapture")
            << "setCapture" << QVariant(QVariantMap {{"enabled", false}}) << "null";
        // The samples are the whole argument, not an entry in a map.
        QTest::newRow("play with a map")
            << "play" << QVariant(QVariantMap {{"pcm", QByteArray(4, 0)}})
            << "bad_args: play needs PCM bytes.";
        QTest::newRow("play with text")
            << "play" << QVariant("AAAA") << "bad_args: play needs PCM bytes.";
        // Empty sound is accepted, and no start is needed first. The same goes for interrupt and
        // stop below.
        QTest::newRow("play nothing") << "play" << QVariant(QByteArray()) << "null";
        QTest::newRow("interrupt") << "interrupt" << QVariant() << "null";
        QTest::newRow("stop") << "stop" << QVariant() << "null";
        // 7999 and 96001 lie one step outside the range; 8000 and 96000 themselves are accepted in
        // startReadsItsArguments.
        QTest::newRow("start 7999") << "start" << QVariant(QVariantMap {{"inRate", 7999}}) << rates;
        QTest::newRow("start above 96000")
            << "start" << QVariant(QVariantMap {{"outRate", qint64(96001)}}) << rates;
        // 2^40 does not fit in a 32-bit int and must still get the range error.
        QTest::newRow("start far above")
            << "start" << QVariant(QVariantMap {{"inRate", qint64(1) << 40}}) << rates;
        QTest::newRow("unknown") << "listen" << QVariant() << "not implemented";
    }
    void methods()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, answer);
        ChannelRig rig;
        QCOMPARE(describe(rig.call(method, arguments)), answer);
        // All start rows in this table are refused, and a refused start must not have set anything
        // up on the platform.
        if (method == "start")
            QVERIFY(rig.world->assemblies.empty());
    }

    // A missing or mistyped argument is not an error: it falls back to 16000 in, 24000 out and the
    // min ducking level. Only a well-typed rate outside the range is refused.
    void startReadsItsArguments_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<int>("inputRate");
        QTest::addColumn<int>("outputRate");
        QTest::addColumn<int>("ducking");
        const int min = int(DuckingLevel::min);
        QTest::newRow("no arguments") << QVariant() << 16000 << 24000 << min;
        QTest::newRow("not a map") << QVariant(QVariantList {8000}) << 16000 << 24000 << min;
        QTest::newRow("the limits")
            << QVariant(QVariantMap {{"inRate", 8000}, {"outRate", 96000}, {"ducking", "max"}})
            << 8000 << 96000 << int(DuckingLevel::max);
        // 8000 would be a valid rate, so a silent conversion from text would show up as 8000
        // instead of 16000. The row with 22050.0 does the same for real numbers.
        QTest::newRow("rate as text")
            << QVariant(QVariantMap {{"inRate", "8000"}}) << 16000 << 24000 << min;
        QTest::newRow("rate as a real number")
            << QVariant(QVariantMap {{"outRate", 22050.0}}) << 16000 << 24000 << min;
        QTest::newRow("platform ducking") << QVariant(QVariantMap {{"ducking", "default"}}) << 16000
                                          << 24000 << int(DuckingLevel::systemDefault);
        // Level names are case-sensitive.
        QTest::newRow("unknown ducking")
            << QVariant(QVariantMap {{"ducking", "Max"}}) << 16000 << 24000 << min;
        QTest::newRow("ducking as a number")
            << QVariant(QVariantMap {{"ducking", 3}}) << 16000 << 24000 << min;
    }
    void startReadsItsArguments()
    {
        QFETCH(QVariant, arguments);
        QFETCH(int, inputRate);
        QFETCH(int, outputRate);
        QFETCH(int, ducking);
        ChannelRig rig;
        const MethodResult result = rig.call("start", arguments);
        // A failed comparison leaves the test here, so the first configuration is read only after
        // a start that succeeded.
        QCOMPARE(result.value, QVariant(QVariantMap {{"aec", false}}));
        const LiveAudioConfiguration used = rig.world->configurations.at(0);
        QCOMPARE(used.inputRate, inputRate);
        QCOMPARE(used.outputRate, outputRate);
        QCOMPARE(int(used.ducking), ducking);
    }

    void startNeedsGrantedPermission()
    {
        // Permission that was never decided counts as not granted: start answers with an error and
        // leaves the platform untouched.
        ChannelRig rig("notDetermined");
        QCOMPARE(
            describe(rig.call("start")), "permission_denied: Microphone access is not granted.");
        QVERIFY(rig.world->assemblies.empty());
        QCOMPARE(describe(rig.call("permissionStatus")), "notDetermined");
    }

    void engineFailuresAreAnswered()
    {
        ChannelRig rig;
        rig.world->inputDevice = false;
        QCOMPARE(describe(rig.call("start")), "no_input_device: No microphone is available.");
        rig.world->inputDevice = true;
        // Two failures are queued and the answer carries the second, "gone". The first one leads
        // to another attempt and is not reported.
        rig.world->failures = {{"engine_start_failed", "busy"}, {"engine_start_failed", "gone"}};
        QCOMPARE(describe(rig.call("start")), "engine_start_failed: gone");
    }

    // Events reach the UI only while it listens, in order, and a start's "aec" event comes
    // before the start's answer.
    void eventsFollowTheListener()
    {
        ChannelRig rig;
        QStringList seen;
        auto *subscription = rig.uiEvents.listen({}, &rig.engine);
        QObject::connect(
            subscription, &orvex::engine::EventSubscription::eventArrived, [&seen](const QVariant &event) {
                seen << "event " + event.toMap().value("type").toString();
            });
        // Lets the listen request reach the channel before the start is sent; without a listener
        // the "aec" event would be lost.
        settle();
        // The answer as the messenger delivers it, before anything delivered after it.
        rig.engine.messenger().send(BinaryMessenger::Side::App, "orvextolvin/live_audio",
            orvex::engine::StandardMethodCodec::encodeMethodCall({"start", {}}),
            [&seen](const QByteArray &reply) {
                seen << "answer "
                        + describe(orvex::engine::StandardMethodCodec::decodeResult(reply));
            });
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen, (QStringList {"event aec", "answer {aec=false}"}));
    }

    void micEventsCarryTheFrame()
    {
        ChannelRig rig;
        QVariantList events;
        auto *subscription = rig.uiEvents.listen({}, &rig.engine);
        QObject::connect(subscription, &orvex::engine::EventSubscription::eventArrived,
            [&events](const QVariant &event) { events << event; });
        rig.call("start");
        // The graph exists only after a start. 320 samples at 16 kHz are 20 ms, one frame.
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 320), 16000);
        // The "aec" event of the start comes first, so the microphone frame is at index 1.
        QTRY_COMPARE(events.size(), 2);
        const QVariantMap mic = events[1].toMap();
        QCOMPARE(mic.value("type"), QVariant("mic"));
        QCOMPARE(mic.value("pcm").typeId(), QMetaType::QByteArray);
        // 320 samples of 16 bits take 640 bytes.
        QCOMPARE(mic.value("pcm").toByteArray().size(), 640);
        // A sine of amplitude 0.1 has a plain RMS of 0.1/√2, about 0.0707. The expected 0.3536 is
        // five times that, so the event carries a scaled level.
        QVERIFY(std::abs(mic.value("rms").toDouble() - 0.3536) < 0.01);

        // Cancelled: later events are lost, and a new listener gets no replay.
        subscription->cancel();
        // The cancellation has to arrive before the next capture, or that frame would still be
        // delivered.
        settle();
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 320), 16000);
        settle();
        auto *again = rig.uiEvents.listen({}, &rig.engine);
        QObject::connect(again, &orvex::engine::EventSubscription::eventArrived,
            [&events](const QVariant &event) { events << event; });
        settle();
        QCOMPARE(events.size(), 2);
        // Shows that the new listener does work, so the unchanged count above means no replay
        // rather than a dead subscription. It also shows that capture went on without a listener.
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 320), 16000);
        QTRY_COMPARE(events.size(), 3);
    }

    // Whole maps are compared, so an extra, missing or renamed key fails the row. 0.25 and 0.5
    // have exact binary forms, which makes plain equality reliable.
    void eventMaps_data()
    {
        namespace e = live_audio_event;
        QTest::addColumn<LiveAudioEvent>("event");
        QTest::addColumn<QVariantMap>("map");
        QTest::newRow("mic") << LiveAudioEvent(e::Mic {QByteArray("ab"),
            0.25}) << QVariantMap {{"type", "mic"}, {"pcm", QByteArray("ab")}, {"rms", 0.25}};
        QTest::newRow("out_level") << LiveAudioEvent(e::OutLevel {0.5})
                                   << QVariantMap {{"type", "out_level"}, {"level", 0.5}};
        QTest::newRow("error") << LiveAudioEvent(e::Error {"route_unstable"})
                               << QVariantMap {{"type", "error"}, {"code", "route_unstable"}};
        QTest::newRow("aec") << LiveAudioEvent(e::Aec {true})
                             << QVariantMap {{"type", "aec"}, {"enabled", true}};
        QTest::newRow("drained") << LiveAudioEvent(e::Drained {})
                                 << QVariantMap {{"type", "drained"}};
        QTest::newRow("route_changed")
            << LiveAudioEvent(e::RouteChanged {}) << QVariantMap {{"type", "route_changed"}};
        QTest::newRow("session_inactive")
            << LiveAudioEvent(e::SessionInactive {}) << QVariantMap {{"type", "session_inactive"}};
        QTest::newRow("system_sleep")
            << LiveAudioEvent(e::SystemSleep {}) << QVariantMap {{"type", "system_sleep"}};
    }
    void eventMaps()
    {
        QFETCH(LiveAudioEvent, event);
        QFETCH(QVariantMap, map);
        QCOMPARE(LiveAudioChannel::eventMap(event), map);
    }

    void shutdownWaitsAtMostHalfASecond()
    {
        // With the engine on its own thread, shutdown can give up waiting while the teardown still
        // runs.
        ChannelRig rig("granted", LiveAudioEngine::Threading::OwnThread);
        QCOMPARE(describe(rig.call("start")), "{aec=false}");
        rig.world->teardownMs = 1200;
        QElapsedTimer elapsed;
        elapsed.start();
        rig.channel->shutdown();
        // The teardown takes 1200 ms. At least 450 ms shows that shutdown did wait, and under 900
        // ms that it returned before the teardown ended.
        QVERIFY2(elapsed.elapsed() >= 450 && elapsed.elapsed() < 900,
            qPrintable(QString::number(elapsed.elapsed())));
    }

    void shutdownOfAQuickEngineDoesNotWait()
    {
        ChannelRig rig("granted", LiveAudioEngine::Threading::OwnThread);
        rig.call("start");
        QElapsedTimer elapsed;
        elapsed.start();
        rig.channel->shutdown();
        // 300 ms is well below the half-second limit, so shutdown must have returned because the
        // engine was done.
        QVERIFY2(elapsed.elapsed() < 300, qPrintable(QString::number(elapsed.elapsed())));
        // The teardown had already happened when shutdown returned.
        QCOMPARE(rig.world->teardowns, 1);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it.
ORVEX_TEST_MAIN(LiveAudioChannelTest)
#include "tst_live_audio_channel.moc"
