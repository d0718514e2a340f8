#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/audio/live_audio_channel.h"
#include "tests/host/audio_signals.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>

// The live audio channel over the real sound server: a private PulseAudio with a null sink and a
// null source (scripts/headless-env --audio).
using namespace orvex::host;
using namespace orvex::test;
using orvex::engine::BinaryMessenger;
using orvex::engine::Engine;
using orvex::engine::EventChannel;
using orvex::engine::EventSubscription;
using orvex::engine::MethodChannel;
using orvex::engine::MethodResult;

namespace {

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start("pactl", arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void unloadModules(const QString &kind)
{
    for (const QString &line : pactl({"list", "short", "modules"}).split('\n'))
        if (line.contains(kind))
            pactl({"unload-module", line.section('\t', 0, 0)});
}

QString moduleOf(const QString &argument)
{
    for (const QString &line : pactl({"list", "short", "modules"}).split('\n'))
        if (line.contains(argument))
            return line.section('\t', 0, 0);
    return {};
}

struct DeviceRig {
    Engine engine;
    LiveAudioChannel channel {engine.messenger()};
    MethodChannel ui {engine.messenger(), BinaryMessenger::Side::App, "orvextolvin/live_audio"};
    EventChannel uiEvents {
        engine.messenger(), BinaryMessenger::Side::App, "orvextolvin/live_audio/events"};
    QVariantList events;

    DeviceRig()
    {
        QObject::connect(uiEvents.listen({}, &engine), &EventSubscription::eventArrived,
            [this](const QVariant &event) { events << event; });
    }
    ~DeviceRig() { channel.shutdown(); }

    MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return await(ui.invoke(method, arguments));
    }
    QVariantList ofType(const QString &type) const
    {
        QVariantList found;
        for (const QVariant &event : events)
            if (event.toMap().value("type") == type)
                found << event;
        return found;
    }
};

} // namespace

class LiveAudioDeviceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        endWithoutLibraryTeardown();
        QVERIFY2(!pactl({"info"}).isEmpty(), "no sound server");
    }

    void captureComesInTwentyMillisecondFrames()
    {
        DeviceRig rig;
        const MethodResult started = rig.call("start");
        QCOMPARE(started.kind, MethodResult::Kind::Success);
        QCOMPARE(started.value, QVariant(QVariantMap {{"aec", false}}));
        QCOMPARE(rig.events.value(0).toMap().value("type"), QVariant("aec"));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.ofType("mic").size() >= 25, 5000);
        // 25 frames of 20 ms take about half a second of real time.
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
        for (const QVariant &mic : rig.ofType("mic")) {
            QCOMPARE(mic.toMap().value("pcm").toByteArray().size(), 640);
            QCOMPARE(mic.toMap().value("rms").toDouble(), 0.0);
        }
        QCOMPARE(rig.call("stop").kind, MethodResult::Kind::Success);
        const auto count = rig.ofType("mic").size();
        QTest::qWait(200);
        QCOMPARE(rig.ofType("mic").size(), count);
    }

    void speechPlaysMetersAndDrains()
    {
        DeviceRig rig;
        rig.call("start");
        QElapsedTimer clock;
        clock.start();
        for (int chunk = 0; chunk < 4; ++chunk)
            rig.call("play", pcm16Tone(440, 0.5, 24000, 2400));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.ofType("drained").isEmpty(), 5000);
        // 0.4 s of speech is heard before it counts as played.
        QVERIFY2(clock.elapsed() >= 380, qPrintable(QString::number(clock.elapsed())));
        const QVariantList levels = rig.ofType("out_level");
        QVERIFY(std::any_of(levels.begin(), levels.end(),
            [](const QVariant &e) { return e.toMap().value("level").toDouble() == 1.0; }));
        QCOMPARE(levels.last().toMap().value("level").toDouble(), 0.0);
        QVariantList playback = rig.events;
        playback.removeIf([](const QVariant &e) { return e.toMap().value("type") == "mic"; });
        QCOMPARE(playback.last().toMap().value("type"), QVariant("drained"));
        QCOMPARE(rig.ofType("drained").size(), 1);
    }

    // The speaker's output fed back as the microphone: a tone played at 24 kHz comes back as
    // 16 kHz frames of the same pitch. (Qt 6.4 follows no change of the default device, so the
    // loopback becomes the only microphone.)
    void aPlayedToneComesBackThroughCapture()
    {
        pactl({"load-module", "module-remap-source", "master=test_speaker.monitor",
            "source_name=loopback"});
        unloadModules("module-null-source");
        // The sound server names the new default a moment later: capture opened before would
        // ask for the microphone just removed.
        QTRY_COMPARE_WITH_TIMEOUT(
            QMediaDevices::defaultAudioInput().id(), QByteArray("loopback"), 5000);
        DeviceRig rig;
        rig.call("start");
        rig.call("play", pcm16Tone(440, 0.5, 24000, 24000));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.ofType("drained").isEmpty(), 5000);
        rig.call("stop");
        std::vector<double> heard;
        for (const QVariant &mic : rig.ofType("mic")) {
            const auto samples = samplesOf(mic.toMap().value("pcm").toByteArray());
            if (rms(samples, 0, samples.size()) > 0.2)
                heard.insert(heard.end(), samples.begin(), samples.end());
        }
        QVERIFY2(heard.size() >= 8000, qPrintable(QString::number(heard.size())));
        const double pitch = frequency(heard, 0, heard.size(), 16000);
        // Within 3%: a wrong rate or channel count would be off by 9% or more; a loaded machine
        // may drop a few captured samples.
        QVERIFY2(std::abs(pitch - 440.0) < 13.0, qPrintable(QString::number(pitch)));
        QVERIFY(std::abs(rms(heard, 0, heard.size()) - 0.5 / std::sqrt(2.0)) < 0.05);
    }

    // Losing the microphone in use moves capture to the one left; losing the last one stops the
    // engine with an error, and a start then finds none.
    void losingMicrophones()
    {
        unloadModules("module-null-source");
        unloadModules("module-remap-source");
        pactl({"load-module", "module-null-source", "source_name=first_mic"});
        DeviceRig rig;
        // The sound server lists a new source a moment after loading it.
        QTRY_COMPARE_WITH_TIMEOUT(rig.call("start").kind, MethodResult::Kind::Success, 5000);
        pactl({"load-module", "module-null-source", "source_name=second_mic"});
        QTest::qWait(600);
        QVERIFY(rig.ofType("route_changed").isEmpty());

        pactl({"unload-module", moduleOf("first_mic")});
        QTRY_COMPARE_WITH_TIMEOUT(rig.ofType("route_changed").size(), 1, 5000);
        const auto before = rig.ofType("mic").size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.ofType("mic").size() > before + 5, 5000);

        unloadModules("module-null-source");
        QTRY_VERIFY_WITH_TIMEOUT(!rig.ofType("error").isEmpty(), 5000);
        QCOMPARE(
            rig.ofType("error").first().toMap().value("code"), QVariant("engine_start_failed"));
        const MethodResult again = rig.call("start");
        QCOMPARE(again.errorCode, QString("no_input_device"));
        QCOMPARE(again.errorMessage, QString("No microphone is available."));
    }
};

ORVEX_TEST_MAIN(LiveAudioDeviceTest)
#include "tst_live_audio_device.moc"
