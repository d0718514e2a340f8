/*
 * Feeds synthetic 20 ms frames to the barge-in gate and checks when microphone audio is passed,
 * held back or released in one burst. It then checks how loosely typed host events decode and how
 * live audio without a host fails. The gate tests share a helper that returns the number of frames
 * forwarded at each step, so an expected list reads as the history of the gate. A test may call it
 * repeatedly on one gate, because the held run and the cool-down live in the gate between calls.
 */
#include "app/voice/vaun_audio.h"
#include "app/voice/vaun_barge_in.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Runs `count` frames of 20 ms through the gate; returns how many frames came out at each step.
QList<int> run(BargeInGate &gate, int count, double rms, double outputLevel, bool playing = true,
    int *bargeIns = nullptr)
{
    QList<int> forwarded;
    for (int i = 0; i < count; ++i) {
        const auto decision
            = gate.process({QByteArray(640, char(i)), rms, outputLevel, 20, playing});
        forwarded << int(decision.forward.size());
        if (bargeIns && decision.bargeIn)
            ++*bargeIns;
    }
    return forwarded;
}

QList<int> repeated(int value, int count)
{
    return QList<int>(count, value);
}

} // namespace

class VaunAudioTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thresholdsFollowTheOutputLevel_data()
    {
        QTest::addColumn<bool>("aec");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("threshold");
        // The rows with echo cancellation fit 0.08 + 0.3 × level: 0.5 gives 0.23, and -1.0 raised
        // to 0 gives 0.08 instead of -0.22.
        QTest::newRow("aec on") << true << 0.5 << 0.23;
        QTest::newRow("aec off") << false << 0.5 << 0.33;
        QTest::newRow("negative level counts as 0") << true << -1.0 << 0.08;
    }

    void thresholdsFollowTheOutputLevel()
    {
        QFETCH(bool, aec);
        QFETCH(double, level);
        QFETCH(double, threshold);
        QVERIFY(qFuzzyCompare(
            BargeInGate(BargeInTuning::forEchoCancellation(aec)).thresholdFor(level), threshold));
    }

    void silenceOfTheAssistantLetsEveryFrameThrough()
    {
        BargeInGate gate;
        // With nothing playing there is no echo to guard against, so even a loud frame is
        // forwarded at once and no run is collected.
        QCOMPARE(run(gate, 20, 0.9, 0.5, false), repeated(1, 20));
    }

    void aLongEnoughRunBargesInAndThenCoolsDown()
    {
        BargeInGate gate;
        int bargeIns = 0;
        // Nine frames are held and the tenth, at 200 ms, releases all ten together, so the words
        // that triggered the barge-in are not lost.
        QCOMPARE(run(gate, 10, 0.3, 0.5, true, &bargeIns), repeated(0, 9) << 10);
        QCOMPARE(bargeIns, 1);
        // For 50 frames, one second, even silence passes one by one; the next silent frame is held
        // back again.
        QCOMPARE(run(gate, 50, 0.0, 0.5), repeated(1, 50));
        QCOMPARE(run(gate, 1, 0.0, 0.5), QList {0});
    }

    void aQuietFrameDropsTheHeldRun()
    {
        BargeInGate gate;
        QCOMPARE(run(gate, 5, 0.3, 0.5), repeated(0, 5));
        // An rms of 0.1 is under the threshold, so the five frames held before it are discarded,
        // not forwarded late.
        QCOMPARE(run(gate, 1, 0.1, 0.5), QList {0});
        // The run starts over: ten more frames are needed.
        QCOMPARE(run(gate, 10, 0.3, 0.5), repeated(0, 9) << 10);
    }

    void withoutEchoCancellationItTakesMore()
    {
        BargeInGate gate(BargeInTuning::forEchoCancellation(false));
        // Without echo cancellation the threshold at level 0.5 is 0.33, so 0.3 never starts a run;
        // 0.4 does, but needs 15 frames (300 ms).
        QCOMPARE(run(gate, 20, 0.3, 0.5), repeated(0, 20));
        QCOMPARE(run(gate, 15, 0.4, 0.5), repeated(0, 14) << 15);
    }

    void hostEventsDecodeStrictly_data()
    {
        QTest::addColumn<QVariant>("value");
        // The index is the position of the decoded alternative in the event variant; -1 stands for
        // a value that decodes to nothing.
        QTest::addColumn<int>("index");
        const auto map = [](std::initializer_list<std::pair<QString, QVariant>> items) {
            QVariantMap out;
            for (const auto &[key, value] : items)
                out.insert(key, value);
            return QVariant(out);
        };
        // A missing rms is tolerated and read as 0.0, but pcm given as text is refused, as is a
        // flag given as text further down.
        QTest::newRow("mic without rms") << map({{"type", "mic"}, {"pcm", QByteArray(4, 0)}}) << 0;
        QTest::newRow("mic without bytes") << map({{"type", "mic"}, {"pcm", "abc"}}) << -1;
        QTest::newRow("level") << map({{"type", "out_level"}, {"level", 0.4}}) << 1;
        QTest::newRow("drained") << map({{"type", "drained"}}) << 2;
        QTest::newRow("aec as text") << map({{"type", "aec"}, {"enabled", "true"}}) << -1;
        QTest::newRow("aec") << map({{"type", "aec"}, {"enabled", false}}) << 4;
        QTest::newRow("sleep") << map({{"type", "system_sleep"}}) << 6;
        QTest::newRow("error") << map({{"type", "error"}, {"code", "route_unstable"}}) << 7;
        QTest::newRow("unknown type") << map({{"type", "other"}}) << -1;
        QTest::newRow("not a map") << QVariant(QStringLiteral("mic")) << -1;
    }

    void hostEventsDecodeStrictly()
    {
        QFETCH(QVariant, value);
        QFETCH(int, index);
        const auto event = decodeLiveAudioEvent(value);
        QCOMPARE(event ? int(event->index()) : -1, index);
        if (index == 0)
            QCOMPARE(std::get<LiveMicFrame>(*event).rms, 0.0);
    }

    void withoutAHostEveryCallIsUnavailable()
    {
        // The null host is accepted at construction; the failure appears only when the start is
        // awaited.
        PlatformLiveAudio audio(nullptr);
        try {
            test::await(audio.start());
            QFAIL("no failure");
        } catch (const LiveAudioException &failure) {
            QCOMPARE(failure.code(), QStringLiteral("unavailable"));
            QCOMPARE(failure.toString(),
                QStringLiteral(
                    "LiveAudioException(unavailable): Live audio needs the OrvexTolvin Mac app."));
        }
    }
};

ORVEX_TEST_MAIN(VaunAudioTest)
#include "tst_vaun_audio.moc"
