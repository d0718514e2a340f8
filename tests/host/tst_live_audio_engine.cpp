/*
 * Drives the live audio engine over a fake platform and hand-moved timers, and checks the events,
 * start results and fake graph that come out. A test changes the fake world, whether route, player
 * position, failures or captured samples, then settles so that queued work runs before it looks.
 * Events pile up in the rig until they are taken, so a test takes the ones from starting before it
 * provokes those it wants to compare. Time moves only when a test advances it, which makes the
 * meter ticks and the delay before a rebuild repeatable.
 */
#include "host/audio/live_audio_engine.h"
#include "host/audio/pcm16.h"
#include "tests/host/audio_signals.h"
#include "tests/host/fake_audio_backend.h"
#include "tests/support/test_main.h"

using namespace orvex::host;
using namespace orvex::test;
namespace ev = live_audio_event;

namespace {

// One engine on the test's thread over the fake platform, with what it reported.
struct Rig {
    // Shared with the backend that the engine owns, so a test can set failures before a start and
    // look at the graph or the counters afterwards.
    std::shared_ptr<FakeAudioWorld> world = std::make_shared<FakeAudioWorld>();
    ManualAudioTimers::Control time;
    // Declared before the engine, which is handed its address: members are destroyed in reverse
    // order, so the session outlives the engine.
    SessionEvents session;
    std::unique_ptr<LiveAudioEngine> engine;
    std::vector<LiveAudioEvent> events;
    std::vector<LiveAudioEngine::StartResult> starts;

    Rig()
    {
        auto timers = std::make_unique<ManualAudioTimers>();
        // Taken before the timers are moved into the engine; after the move the local pointer is
        // null and the clock could no longer be reached.
        time = timers->control();
        engine = std::make_unique<LiveAudioEngine>(
            LiveAudioEngine::Services {
                std::make_unique<FakeAudioBackend>(world), std::move(timers), &session},
            LiveAudioEngine::Threading::CallingThread);
        // Set before a test can start the engine, so that the events of the first start are
        // recorded too.
        engine->setOnEvent([this](const LiveAudioEvent &event) { events.push_back(event); });
    }

    // Appends the answer to starts, so a test can tell one answer from two. The answer is there on
    // return because of the settling.
    void start(LiveAudioConfiguration configuration = {})
    {
        engine->start(configuration,
            [this](const LiveAudioEngine::StartResult &result) { starts.push_back(result); });
        settle();
    }
    // Moves the clock first and then lets the due work deliver its events. Zero seconds is useful
    // as well: it fires what is due at once, such as the meter's first reading.
    void advance(double seconds)
    {
        time.advance(seconds);
        settle();
    }
    // The names of the events so far, then forgets them.
    QStringList take()
    {
        QStringList names;
        for (const auto &event : events)
            names << std::visit(
                [](const auto &value) -> QString {
                    using T = std::decay_t<decltype(value)>;
                    // The level is split into "out0" for exactly 0.0 and "out" for the rest, as a
                    // burst ends on a zero reading. The last branch names whatever is left
                    // "sleep", so a new event type needs its own branch or it is reported under
                    // that name.
                    if constexpr (std::is_same_v<T, ev::Mic>)
                        return "mic";
                    else if constexpr (std::is_same_v<T, ev::OutLevel>)
                        return value.level == 0.0 ? "out0" : "out";
                    else if constexpr (std::is_same_v<T, ev::Error>)
                        return "error:" + value.code;
                    else if constexpr (std::is_same_v<T, ev::Aec>)
                        return value.enabled ? "aec:on" : "aec:off";
                    else if constexpr (std::is_same_v<T, ev::Drained>)
                        return "drained";
                    else if constexpr (std::is_same_v<T, ev::RouteChanged>)
                        return "route";
                    else if constexpr (std::is_same_v<T, ev::SessionInactive>)
                        return "inactive";
                    else
                        return "sleep";
                },
                event);
        events.clear();
        return names;
    }
    // Leaves the events in place, unlike take(), so indexes and counts run from the last take().
    std::vector<ev::Mic> mics() const
    {
        std::vector<ev::Mic> found;
        for (const auto &event : events)
            if (const auto *mic = std::get_if<ev::Mic>(&event))
                found.push_back(*mic);
        return found;
    }
    // Sends a 440 Hz tone as one chunk at 24 kHz: 2400 samples last 0.1 s. A test sets the fake
    // player's position in these same samples.
    void play(int samples, double amplitude = 0.5)
    {
        engine->play(pcm16Tone(440, amplitude, 24000, samples));
        settle();
    }
};

// Folds both arms of the result into one string, so that a table row can hold the expected outcome
// of a success or a failure alike.
QString startOutcome(const LiveAudioEngine::StartResult &result)
{
    if (const auto *failure = std::get_if<LiveAudioFailure>(&result))
        return failure->code + ": " + failure->message;
    return std::get<bool>(result) ? "aec on" : "aec off";
}

} // namespace

// Every test builds its own Rig, so no graph, clock or event carries over from one to the next.
class LiveAudioEngineTest : public QObject {
    Q_OBJECT
private slots:
    void startInstallsAGraphAndAnswersOnce()
    {
        Rig rig;
        rig.start();
        QCOMPARE(rig.starts.size(), 1u);
        QCOMPARE(startOutcome(rig.starts[0]), "aec off");
        QCOMPARE(rig.take(), QStringList {"aec:off"});
        // One graph was assembled, with voice processing asked for. That it was asked for and not
        // granted is why the answer above is "aec off".
        QCOMPARE(rig.world->assemblies, std::vector<bool>({true}));

        // A second start keeps the running configuration, whatever it asks for.
        rig.start({8000, 8000, DuckingLevel::max});
        QCOMPARE(startOutcome(rig.starts[1]), "aec off");
        QVERIFY(rig.take().isEmpty());
        QCOMPARE(rig.world->configurations.size(), 1u);
        // 0.1 s at 48 kHz. The frames below hold 640 bytes, which is 320 samples of 16 bits or 20
        // ms at 16 kHz; had the second start's 8000 Hz been taken over, 20 ms would be 320 bytes.
        rig.world->graph->capture(sineWave(440, 0.5, 48000, 4800), 48000);
        settle();
        QCOMPARE(rig.mics().at(0).pcm.size(), 640);
    }

    void startFailures_data()
    {
        // The failures are handed out one per assembly, so their number and the expected
        // assemblies together show whether the engine tried again.
        QTest::addColumn<bool>("device");
        QTest::addColumn<int>("inputRate");
        QTest::addColumn<QList<QStringList>>("failures");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("assemblies");
        // Zero assemblies: the missing microphone is noticed before a graph is built. The same
        // holds for the refused capture format in the next row.
        QTest::newRow("no microphone") << false << 16000 << QList<QStringList>()
                                       << "no_input_device: No microphone is available." << 0;
        QTest::newRow("capture format refused")
            << true << 0 << QList<QStringList>() << "bad_format: Unsupported capture format." << 0;
        QTest::newRow("playback format refused, no second try")
            << true << 16000 << QList<QStringList> {{"bad_format", "Unsupported playback format."}}
            << "bad_format: Unsupported playback format." << 1;
        // One failure is queued, so the second assembly succeeds. Just engine_start_failed leads
        // to this retry; the bad_format row above stops after one.
        QTest::newRow("start failure retried without voice processing")
            << true << 16000 << QList<QStringList> {{"engine_start_failed", "busy"}} << "aec off"
            << 2;
        // The message is that of the second attempt, "gone", and not the "busy" of the first.
        QTest::newRow("start failure twice")
            << true << 16000
            << QList<QStringList> {{"engine_start_failed", "busy"}, {"engine_start_failed", "gone"}}
            << "engine_start_failed: gone" << 2;
    }
    void startFailures()
    {
        QFETCH(bool, device);
        QFETCH(int, inputRate);
        QFETCH(QList<QStringList>, failures);
        QFETCH(QString, outcome);
        QFETCH(int, assemblies);
        Rig rig;
        // The world has to be prepared before the start, which uses it at once.
        rig.world->inputDevice = device;
        for (const QStringList &failure : failures)
            rig.world->failures.push_back({failure[0], failure[1]});
        rig.start({inputRate, 24000, DuckingLevel::min});
        QCOMPARE(startOutcome(rig.starts.at(0)), outcome);
        QCOMPARE(int(rig.world->assemblies.size()), assemblies);
        if (assemblies == 2)
            QCOMPARE(rig.world->assemblies, std::vector<bool>({true, false}));
        // A failed start leaves the engine stopped, with no graph and no events.
        if (outcome != "aec off") {
            // Without the retry's success there is not even an "aec:off" event: the caller learns
            // of the failure from the start result alone.
            QVERIFY(rig.take().isEmpty());
            QVERIFY(!rig.world->graph);
        }
    }

    // The fake grants voice processing here, and the start result and the event have to agree on
    // it.
    void voiceProcessingIsReported()
    {
        Rig rig;
        rig.world->voiceProcessing = true;
        rig.start();
        QCOMPARE(startOutcome(rig.starts[0]), "aec on");
        QCOMPARE(rig.take(), QStringList {"aec:on"});
    }

    void captureComesInTwentyMillisecondFrames()
    {
        Rig rig;
        rig.start();
        rig.take();
        // 0.5 s of a 0.1 full-scale tone at 44.1 kHz, in tap-sized pieces.
        const auto tone = sineWave(500, 0.1, 44100, 22050);
        // 22050 samples make 22 pieces, the last one of 546; std::min keeps its end inside the
        // tone.
        for (std::size_t at = 0; at < tone.size(); at += 1024)
            rig.world->graph->capture(
                {tone.begin() + at, tone.begin() + std::min(tone.size(), at + 1024)}, 44100);
        settle();
        const auto mics = rig.mics();
        // 0.5 s holds 25 frames of 20 ms. The lower bound leaves room for samples still held back
        // at the end of the stream.
        QVERIFY2(mics.size() >= 23 && mics.size() <= 25, qPrintable(QString::number(mics.size())));
        for (const auto &mic : mics)
            QCOMPARE(mic.pcm.size(), 640);
        // RMS 0.0707 with gain 5.
        QVERIFY2(std::abs(mics[10].rms - 0.3536) < 0.01, qPrintable(QString::number(mics[10].rms)));
        // The reported level is the one computed from the very bytes sent, so the meter and the
        // audio cannot drift apart. Frame 10 is well away from the start of the stream.
        QCOMPARE(mics[10].rms, PCM16::level(mics[10].pcm, 5.0));
    }

    void captureSwitchDropsTheTailAndStartSwitchesItBackOn()
    {
        Rig rig;
        rig.start();
        rig.take();
        // A frame needs 320 samples, so these 300 are held and nothing is reported yet.
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 300), 16000);
        settle();
        QVERIFY(rig.mics().empty());
        rig.engine->setCapture(false);
        // Enough for three frames if capture were still on.
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 1000), 16000);
        settle();
        QVERIFY(rig.mics().empty());
        rig.engine->setCapture(true);
        // The 300 samples held before the switch were dropped: 340 more make no frame.
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 310), 16000);
        settle();
        // Had the 300 samples survived the switch, 300 + 310 = 610 would have completed a frame;
        // 310 alone do not.
        QVERIFY(rig.mics().empty());

        // Capture is left off across the stop and is not switched on by hand again, so the frame
        // below can come only from the start having reset the switch.
        rig.engine->setCapture(false);
        rig.engine->stop();
        rig.start();
        rig.world->graph->capture(sineWave(500, 0.1, 16000, 320), 16000);
        settle();
        QCOMPARE(rig.mics().size(), 1u);
    }

    // Three chunks in a row are one burst of 7200 samples, and the drain is reported at its end,
    // not after each chunk.
    void aBurstPlaysToOneDrain()
    {
        Rig rig;
        rig.start();
        rig.take();
        rig.play(2400, 0.5);
        rig.play(2400, 0.1);
        rig.play(2400, 0.5);
        QCOMPARE(rig.world->graph->scheduled.size(), 3u);
        // The meter's first reading comes at once; before the player reports a position, 0.0.
        rig.advance(0);
        QCOMPARE(rig.take(), QStringList {"out0"});
        // Any position inside the first chunk would do. Its level is 0.5 / √2 × 6 = 2.12, well
        // over the cap.
        rig.world->graph->position = 100;
        rig.advance(1.0 / 30);
        // A loud chunk: RMS 0.35 times 6 is capped at 1.0.
        QCOMPARE(std::get<ev::OutLevel>(rig.events.at(0)).level, 1.0);
        rig.take();
        // The second chunk is quiet: its windows read lower.
        rig.world->graph->position = 2400 + 900;
        rig.advance(1.0 / 30);
        // Position 3300 lies 900 samples into the second chunk, which covers 2400 to 4799. The
        // expected level is 0.1 / √2 × 6 = 0.42.
        const auto quiet = std::get<ev::OutLevel>(rig.events.at(0)).level;
        QVERIFY2(std::abs(quiet - 0.1 / std::sqrt(2.0) * 6.0) < 0.03,
            qPrintable(QString::number(quiet)));
        rig.take();
        // The end of the third chunk: 3 × 2400. The zero reading comes before the drain, so a
        // listener's meter is already down when it hears of the end.
        rig.world->graph->position = 7200;
        rig.advance(1.0 / 30);
        QCOMPARE(rig.take(), (QStringList {"out0", "drained"}));
        QCOMPARE(rig.world->graph->playerStops, 1);
        // A further second brings neither ticks nor a second drain: the meter has stopped.
        rig.advance(1.0);
        QVERIFY(rig.take().isEmpty());
    }

    void oddBytesWaitForTheirPartner()
    {
        Rig rig;
        rig.start();
        // The low byte comes first: 0x10 then 0x20 make 0x2010 = 8208, and 8208 / 32768 is about
        // 0.25. A chunk may therefore be cut in the middle of a sample without shifting the bytes
        // after it.
        rig.engine->play(QByteArray(1, '\x10'));
        settle();
        QVERIFY(rig.world->graph->scheduled.empty());
        rig.engine->play(QByteArray(1, '\x20'));
        settle();
        QCOMPARE(rig.world->graph->scheduled.size(), 1u);
        QCOMPARE(rig.world->graph->scheduled[0].size(), 1u);
        QCOMPARE(rig.world->graph->scheduled[0][0], float(0x2010) / 32768.0f);
    }

    void interruptDropsSpeechWithoutADrain()
    {
        Rig rig;
        rig.start();
        rig.play(2400);
        rig.advance(0);
        rig.take();
        // The meter is set to zero, but no drain is reported, since the speech was cut off and did
        // not play to its end.
        rig.engine->interrupt();
        settle();
        QCOMPARE(rig.take(), QStringList {"out0"});
        QVERIFY(rig.world->graph->scheduled.empty());
        // Far past the dropped 2400 samples, to show that no late drain follows.
        rig.world->graph->position = 10000;
        rig.advance(1.0);
        QVERIFY(rig.take().isEmpty());
        // A new burst meters again and drains on its own.
        rig.play(240);
        // The new burst ends at 240, not at 2400 + 240: the count of scheduled samples began again
        // after the interruption.
        rig.world->graph->position = 240;
        rig.advance(0);
        QCOMPARE(rig.take(), (QStringList {"out0", "drained"}));
    }

    // The chunk is not kept for the start that follows.
    void playWhileStoppedIsDropped()
    {
        Rig rig;
        rig.play(2400);
        rig.start();
        QVERIFY(rig.world->graph->scheduled.empty());
    }

    // A notice by itself is no reason to rebuild. With the same route and a graph still running,
    // the check after the delay leaves things as they are.
    void anUnchangedRouteCausesNothing()
    {
        Rig rig;
        rig.start();
        rig.take();
        rig.world->graph->changeConfiguration();
        settle();
        rig.advance(1.0);
        QVERIFY(rig.take().isEmpty());
        QCOMPARE(rig.world->assemblies.size(), 1u);
    }

    void aChangedRouteRebuildsOnceAfterTheLastNotice()
    {
        Rig rig;
        rig.start();
        rig.take();
        FakeAudioGraph *first = rig.world->graph;
        // A copy, taken while the first graph exists. After the rebuild the pointer to that graph
        // must not be used, but the copied callbacks can still be called.
        auto staleCallbacks = first->callbacks();
        rig.world->route.inputSampleRate = 44100;
        first->changeConfiguration();
        settle();
        rig.advance(0.1);
        first->changeConfiguration();
        settle();
        rig.advance(0.1);
        // 0.2 s after the first notice, yet just 0.1 s after the second: each notice restarts the
        // wait. The next step brings it to 0.16 s, which is enough.
        QCOMPARE(rig.world->assemblies.size(), 1u);
        rig.advance(0.06);
        QCOMPARE(rig.world->assemblies.size(), 2u);
        QCOMPARE(rig.take(), (QStringList {"aec:off", "route"}));

        // The replaced graph's late buffers and notices are ignored.
        staleCallbacks.captured(std::vector<float>(4800, 0.1f), 48000);
        staleCallbacks.configurationChanged();
        settle();
        rig.advance(1.0);
        QVERIFY(rig.take().isEmpty());
    }

    void aRebuildDuringPlaybackEndsTheBurst()
    {
        Rig rig;
        rig.start();
        rig.play(2400);
        rig.advance(0);
        rig.take();
        // The route stays the same here; a graph that has stopped running is reason enough for a
        // rebuild.
        rig.world->graph->running = false;
        rig.world->graph->changeConfiguration();
        settle();
        rig.advance(0.15);
        // The meter ticks while the check waits; then the rebuild.
        const QStringList names = rig.take();
        // The number of meter ticks during the wait is left open, so the last four names are
        // compared and the rest must be "out0". The drain tells the listener that the cut-off
        // burst is over, and "route" comes last.
        QCOMPARE(
            names.mid(names.size() - 4), (QStringList {"out0", "aec:off", "drained", "route"}));
        QCOMPARE(names.count("out0"), names.size() - 3);
        QVERIFY(rig.world->graph->running);
        QVERIFY(rig.world->graph->scheduled.empty());
    }

    void aFailedRebuildStopsTheEngine()
    {
        Rig rig;
        rig.start();
        rig.take();
        rig.world->graph->running = false;
        // One failure is enough, as bad_format is not retried. It is queued after the start, so it
        // hits the rebuild.
        rig.world->failures = {{"bad_format", "Unsupported playback format."}};
        rig.world->graph->changeConfiguration();
        settle();
        rig.advance(0.15);
        QCOMPARE(rig.take(), QStringList {"error:bad_format"});
        QVERIFY(!rig.world->graph);
        // Playing does not bring a graph back after the failure; that takes a new start.
        rig.play(2400);
        QVERIFY(!rig.world->graph);
    }

    // At most four rebuilds in any 10 s; the fifth attempt is refused, and refused attempts
    // count too.
    void rebuildsAreLimited_data()
    {
        QTest::addColumn<bool>("stillRunning");
        QTest::newRow("engine still running: kept") << true;
        QTest::newRow("engine stopped: shut down") << false;
    }
    void rebuildsAreLimited()
    {
        QFETCH(bool, stillRunning);
        Rig rig;
        rig.start();
        rig.take();
        for (int attempt = 1; attempt <= 4; ++attempt) {
            // Each step makes the route differ from the one the current graph was built for;
            // otherwise the notice would be ignored.
            rig.world->route.inputSampleRate += 1;
            rig.world->graph->changeConfiguration();
            settle();
            rig.advance(1.0);
            QCOMPARE(rig.take(), (QStringList {"aec:off", "route"}));
        }
        rig.world->route.inputSampleRate += 1;
        rig.world->graph->running = stillRunning;
        rig.world->graph->changeConfiguration();
        settle();
        rig.advance(1.0);
        // The first start and four rebuilds: the fifth attempt assembled nothing.
        QCOMPARE(rig.world->assemblies.size(), 5u);
        if (stillRunning) {
            QVERIFY(rig.take().isEmpty());
            QVERIFY(rig.world->graph);
            // Once the early attempts are over 10 s old, rebuilding is allowed again.
            rig.advance(6.0);
            // The route is not changed again: the graph still belongs to the one before the
            // refused attempt, so the difference is still there. This attempt comes 11 s after the
            // first and 10 s after the second, so fewer than four remain in the window.
            rig.world->graph->changeConfiguration();
            settle();
            rig.advance(1.0);
            QCOMPARE(rig.take(), (QStringList {"aec:off", "route"}));
        } else {
            // A stopped graph that may not be rebuilt is of no use, so the engine gives up with an
            // error instead of staying silent.
            QCOMPARE(rig.take(), QStringList {"error:route_unstable"});
            QVERIFY(!rig.world->graph);
        }
    }

    void sessionEndsCaptureButNotPlayback()
    {
        Rig rig;
        rig.start();
        rig.play(2400);
        rig.advance(0);
        rig.take();
        // Capture ends with this signal, while the 2400 samples already scheduled play on to their
        // drain.
        Q_EMIT rig.session.sessionResignedActive();
        settle();
        QCOMPARE(rig.take(), QStringList {"inactive"});
        // Four frames' worth at 16 kHz, none of which may be reported.
        rig.world->graph->capture(sineWave(440, 0.5, 16000, 1280), 16000);
        settle();
        QVERIFY(rig.mics().empty());
        rig.world->graph->position = 2400;
        rig.advance(1.0 / 30);
        QCOMPARE(rig.take(), (QStringList {"out0", "drained"}));
        Q_EMIT rig.session.willSleep();
        settle();
        QCOMPARE(rig.take(), QStringList {"sleep"});

        // Stopped engines do not listen.
        rig.engine->stop();
        settle();
        Q_EMIT rig.session.willSleep();
        settle();
        QVERIFY(rig.take().isEmpty());
    }

    void stopEndsPlaybackWithoutADrain()
    {
        Rig rig;
        rig.start();
        rig.play(2400);
        rig.advance(0);
        rig.take();
        int stopped = 0;
        // The callback comes on every stop, even when the engine is already stopped, so a caller
        // may wait for it without knowing the state.
        rig.engine->stop([&stopped] { ++stopped; });
        settle();
        QCOMPARE(stopped, 1);
        QCOMPARE(rig.take(), QStringList {"out0"});
        QCOMPARE(rig.world->teardowns, 1);
        // No timer is left behind, neither the meter's nor that of a waiting route check.
        QCOMPARE(rig.time.active(), 0);
        rig.engine->stop([&stopped] { ++stopped; });
        settle();
        QCOMPARE(stopped, 2);
        QVERIFY(rig.take().isEmpty());
    }
};

ORVEX_TEST_MAIN(LiveAudioEngineTest)
#include "tst_live_audio_engine.moc"
