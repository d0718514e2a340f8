/*
 * Runs the voice session against a fake connection, a fake audio device and a clock moved by hand,
 * so time limits can be tested to the millisecond. The session creates its client through a
 * factory; each client shares a record with the test, which uses it to complete the handshake,
 * send server events and read what was sent. Usage and observations pass through a real ledger
 * into lists, while gaps go straight to the fake backend. Most scenarios begin with a connected
 * session, and those that end it also check that no timer, wake request, connection or running
 * audio is left.
 */
#include "app/voice/gemini_live_client.h"
#include "app/voice/vaun_session.h"
#include "app/voice/vaun_usage_ledger.h"
#include "base/clock.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"
#include "tests/voice/fake_live_audio.h"

using namespace orvex;
using namespace std::chrono_literals;
using test::FakeAudio;

namespace {

// What one fake connection saw; it outlives the client, which the session drops at its end.
struct ClientRecord {
    LiveSessionStatus state = LiveSessionStatus::idle;
    // Stays pending until the test acknowledges it or the client disconnects, which lets a test
    // hold the session in its connecting phase.
    SharedResult<> handshake;
    QList<QByteArray> audio;
    int streamEnds = 0;
    QStringList texts;
    QList<QList<LiveToolResult>> toolResponses;
    bool disconnected = false;
    // Set by the client for as long as it lives and emptied when it is destroyed, so an event
    // fired later goes nowhere instead of reaching a dead object.
    std::function<void(const LiveEvent &)> emitter;

    void acknowledge()
    {
        // The state changes before the handshake settles, because the waiting session may send
        // buffered audio as soon as it resumes and the fake drops audio while not connected.
        state = LiveSessionStatus::connected;
        handshake.setDone();
    }
    void fire(const LiveEvent &event)
    {
        if (emitter)
            emitter(event);
    }
    // Adds up all chunks, so a check on the amount sent does not depend on how the session divides
    // it.
    qsizetype audioBytes() const
    {
        qsizetype total = 0;
        for (const auto &chunk : audio)
            total += chunk.size();
        return total;
    }
};

class FakeClient : public LiveClient {
public:
    explicit FakeClient(std::shared_ptr<ClientRecord> record) : _record(std::move(record))
    {
        // The callback captures this client, so the destructor has to clear it: the record
        // outlives the client.
        _record->emitter = [this](const LiveEvent &event) { emitEvent(event); };
    }
    ~FakeClient() override { _record->emitter = {}; }

    LiveSessionStatus status() const override { return _record->state; }
    QCoro::Task<> connect() override
    {
        _record->state = LiveSessionStatus::connecting;
        // Waits on a copy that shares the outcome of the record, so settling the record's own
        // handle resumes this call.
        co_await SharedResult<>(_record->handshake);
    }
    void disconnect() override
    {
        _record->disconnected = true;
        _record->state = LiveSessionStatus::closed;
        // Settling the handshake with a failure ends a connect() that is still waiting; otherwise
        // it would stay suspended after the session had given up.
        _record->handshake.setFailure(
            std::make_exception_ptr(LiveConnectionException(QStringLiteral("closed"))));
    }
    void sendRealtimeAudio(const QByteArray &pcm) override
    {
        // Audio sent too early is lost here, so a test that later finds it shows that the session
        // kept it back until connected.
        if (_record->state == LiveSessionStatus::connected)
            _record->audio << pcm;
    }
    void sendAudioStreamEnd() override { ++_record->streamEnds; }
    void sendTextMessage(const QString &text) override { _record->texts << text; }
    void sendToolResponse(const QList<LiveToolResult> &results) override
    {
        _record->toolResponses << results;
    }

private:
    std::shared_ptr<ClientRecord> _record;
};

// Keeps only gaps. The two other reports are ignored here because the ledger delivers them through
// the callbacks given to it in init().
class FakeBackend : public VaunBackend {
public:
    QList<VaunGapReport> gaps;
    QCoro::Task<> reportUsage(VaunUsageReport) override { co_return; }
    QCoro::Task<> reportObservation(VaunObservationReport) override { co_return; }
    QCoro::Task<> reportGap(VaunGapReport report) override
    {
        gaps << report;
        co_return;
    }
};

LiveMicFrame frame(double rms = 0.3, qsizetype bytes = 640)
{
    return {QByteArray(bytes, '\1'), rms};
}

} // namespace

class VaunSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        audio = std::make_unique<FakeAudio>();
        backend = std::make_unique<FakeBackend>();
        observations.clear();
        usage.clear();
        // The two callbacks take the place of the server and append to the lists. The third
        // function names the signed-in user, and the clock is the one the session uses, so pending
        // ledger timers show in the same count.
        ledger = std::make_unique<VaunUsageLedger>(
            std::make_unique<MemoryVaunUsageStore>(),
            [this](VaunUsageReport report) -> QCoro::Task<> {
                usage << report;
                co_return;
            },
            [this](VaunObservationReport report) -> QCoro::Task<> {
                observations << report;
                co_return;
            },
            [] { return std::optional<QString>(QStringLiteral("u-1")); }, clock);
        clients.clear();
        awake = 0;
        requests = 0;
        maxDuration = 600;
        strategy = VaunPttEndStrategy::streamEnd;
    }

    void cleanup()
    {
        // The session refers to the ledger, audio and backend. It goes first, then the ledger, and
        // queued work runs out while the audio and backend still exist.
        session.reset();
        ledger.reset();
        QCoreApplication::processEvents();
    }

    void aLiveSessionIgnoresStartAndAnErrorStartsAfresh()
    {
        startConnected();
        session->start();
        // A start on a live session does nothing: no second credential is requested and the
        // greeting cue is sent only once.
        QCOMPARE(requests, 1);
        QCOMPARE(client().texts, QStringList {VaunSession::kGreetingCue});
        // The connection drops: an error, and nothing is left behind.
        client().fire(LiveFailure {QStringLiteral("x")});
        QCOMPARE(session->snapshot().status, VaunStatus::error);
        QCOMPARE(session->snapshot().error,
            std::optional(QStringLiteral("The voice connection dropped. Tap to reconnect.")));
        assertNothingLeft();
        // Keeps the first record at hand, because client() means the newest one after the next
        // start.
        auto old = clients.last();
        startConnected();
        QCOMPARE(requests, 2);
        // A late event of the old connection changes nothing.
        old->fire(LiveModelAudio {QByteArray(10, 'a')});
        // Model audio would have moved the status to speaking, so connecting shows that the late
        // event was ignored.
        QCOMPARE(session->snapshot().status, VaunStatus::connecting);
    }

    void timeLimitsFollowTheMaximumDuration_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<int>("limitMs");
        // The session ends five seconds before the granted maximum: 600 gives 595. With 3 the
        // result would be below zero, so it is held at one second.
        QTest::newRow("ten minutes") << 600 << 595 << 595000;
        QTest::newRow("three seconds") << 3 << 1 << 1000;
    }

    void timeLimitsFollowTheMaximumDuration()
    {
        QFETCH(int, maximum);
        QFETCH(int, countdown);
        QFETCH(int, limitMs);
        maxDuration = maximum;
        startConnected();
        QCOMPARE(session->secondsRemaining(), countdown);
        // The assistant speaks now and then, so the quiet-minutes limit does not come first.
        for (int left = limitMs - 1; left > 0; left -= 60000) {
            clock.advance(Millis(std::min(left, 60000)));
            client().fire(LiveModelAudio {QByteArray(4, 'a')});
        }
        QVERIFY(session->isLive());
        clock.advance(1ms);
        QCOMPARE(session->snapshot().status, VaunStatus::idle);
        QCOMPARE(session->snapshot().notice,
            std::optional(QStringLiteral(
                "This voice session reached its time limit. Tap to start another.")));
        assertNothingLeft();
    }

    void fiveSecondsHeldWhileConnectingAreKept()
    {
        // Uses start() without an acknowledgement, so the whole press happens while the handshake
        // is open.
        start();
        session->beginPushToTalk();
        // At 20 ms for 640 bytes, 300 frames are six seconds, one more than is kept, and the
        // surplus brings up the notice.
        for (int i = 0; i < 300; ++i)
            audio->fire(frame());
        QCOMPARE(session->snapshot().notice,
            std::optional(
                QStringLiteral("Only the first five seconds held while connecting are kept.")));
        // The release also comes before the connection. The session has to remember it and, once
        // connected, send the buffered audio followed by exactly one stream end.
        session->endPushToTalk();
        client().acknowledge();
        QCoreApplication::processEvents();
        QCOMPARE(client().audioBytes(), VaunSession::kConnectingBufferBytes);
        QCOMPARE(client().streamEnds, 1);
        // The user has already spoken, so the greeting cue is left out.
        QVERIFY(client().texts.isEmpty());
    }

    void thePressLastsWhileAnySourceIsHeld()
    {
        startConnected();
        session->beginPushToTalk(VaunPushSource::key);
        session->beginPushToTalk(VaunPushSource::hud);
        audio->fire(frame());
        session->endPushToTalk(VaunPushSource::key);
        // Key and HUD hold the same press. Letting go of one leaves it running, and only the last
        // release ends the stream, so capture is switched on once and ended once.
        QVERIFY(session->pressed());
        session->endPushToTalk(VaunPushSource::hud);
        QVERIFY(!session->pressed());
        QCOMPARE(client().streamEnds, 1);
        QCOMPARE(audio->count(QStringLiteral("capture on")), 1);
    }

    void silenceEndsAPressUnlessAnotherBegins()
    {
        // Set before the session is created, since the strategy is handed to its constructor.
        strategy = VaunPttEndStrategy::silence600;
        startConnected();
        session->beginPushToTalk();
        audio->fire(frame());
        session->endPushToTalk();
        clock.advance(600ms);
        // One spoken frame, then the full run of silence. Each silent frame is 1280 zero bytes,
        // twice the size of a microphone frame and so 40 ms long.
        QCOMPARE(client().audio.size(), 1 + VaunSession::kSilenceFrames);
        QCOMPARE(client().audio.last(), QByteArray(1280, '\0'));
        session->beginPushToTalk();
        audio->fire(frame());
        session->endPushToTalk();
        // In 120 ms three silent frames of 40 ms go out. The new press cancels the rest, so the
        // later 600 ms add nothing: the total grows by one spoken frame and three silent ones.
        clock.advance(120ms);
        session->beginPushToTalk();
        clock.advance(600ms);
        QCOMPARE(client().audio.size(), 1 + VaunSession::kSilenceFrames + 1 + 3);
        strategy = VaunPttEndStrategy::streamEnd;
    }

    void spokenTurnsWithoutToolsBecomeGaps_data()
    {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("gaps");
        // This text has ten characters with its spaces but seven once they are trimmed and
        // collapsed. The other row has nine and does become a gap, so the raw length is not what
        // decides.
        QTest::newRow("seven") << " 123  456 " << 0;
        QTest::newRow("eight") << "1234 5678" << 1;
    }

    void spokenTurnsWithoutToolsBecomeGaps()
    {
        QFETCH(QString, heard);
        QFETCH(int, gaps);
        startConnected();
        client().fire(LiveInputTranscription {heard});
        // The end of the turn is the moment of decision: enough was heard and no tool was called,
        // so the turn is reported.
        client().fire(LiveTurnComplete {});
        QCoreApplication::processEvents();
        QCOMPARE(backend->gaps.size(), gaps);
        if (gaps) {
            QCOMPARE(backend->gaps[0].kind, VaunGapKind::unfulfilledTurn);
            QCOMPARE(backend->gaps[0].reason,
                QStringLiteral("Spoken turn never reached a Panels tool."));
            // 36 characters is the length of a UUID written with its hyphens.
            QCOMPARE(backend->gaps[0].gapId.size(), 36);
        }
    }

    void cancelledToolsAreNotAnswered()
    {
        startConnected();
        // Holds the tool in the middle of its work, so the cancellation arrives while it is
        // running.
        SharedResult<> gate;
        session->setToolHandler([&gate](LiveFunctionCall call) -> QCoro::Task<LiveToolResult> {
            co_await SharedResult<>(gate);
            co_return LiveToolResult {call.id, call.name, {{"ok", true}}};
        });
        client().fire(LiveToolCall {{{QStringLiteral("c1"), QStringLiteral("show_widget"), {}}}});
        QCOMPARE(session->snapshot().status, VaunStatus::working);
        client().fire(LiveToolCancelled {{QStringLiteral("c1")}});
        // The tool finishes after it was cancelled. Its result is thrown away, and the session has
        // already stopped waiting for it.
        gate.setDone();
        QCoreApplication::processEvents();
        QVERIFY(client().toolResponses.isEmpty());
        QCOMPARE(session->snapshot().status, VaunStatus::listening);
        // Two calls, one cancelled: only the other is answered; a throwing tool answers an error.
        session->setToolHandler([](LiveFunctionCall call) -> QCoro::Task<LiveToolResult> {
            if (call.id == QLatin1String("c3"))
                throw std::runtime_error("boom");
            co_return LiveToolResult {call.id, call.name, {{"ok", true}}};
        });
        client().fire(LiveToolCall {{{QStringLiteral("c2"), QStringLiteral("a"), {}},
            {QStringLiteral("c3"), QStringLiteral("b"), {}}}});
        QCoreApplication::processEvents();
        // Both results travel in one response, in the order of the calls. The exception of c3
        // becomes a general message at index 1 and its own text is not passed on.
        QCOMPARE(client().toolResponses.size(), 1);
        QCOMPARE(client().toolResponses[0].size(), 2);
        QCOMPARE(client().toolResponses[0][1].response.at("message"), "That did not work.");
    }

    void aTurnCutOffByAPressStaysSilent()
    {
        startConnected();
        client().fire(LiveModelAudio {QByteArray(10, 'a')});
        QCOMPARE(session->snapshot().status, VaunStatus::speaking);
        session->beginPushToTalk();
        // Pressing while the assistant speaks cuts playback at once, without waiting for a
        // microphone frame.
        QCOMPARE(audio->count(QStringLiteral("interrupt")), 1);
        // The server may still be sending the turn that was cut off. This chunk is dropped, so the
        // number of plays stays at one.
        client().fire(LiveModelAudio {QByteArray(10, 'a')});
        QCOMPARE(audio->count(QStringLiteral("play")), 1);
        session->endPushToTalk();
        // The end of the turn lifts the silence, so the next chunk belongs to a new answer and is
        // played.
        client().fire(LiveTurnComplete {});
        client().fire(LiveModelAudio {QByteArray(10, 'a')});
        QCOMPARE(audio->count(QStringLiteral("play")), 2);
    }

    void goodbyeEndsWhenPlaybackDrainsOrAfterEightSeconds()
    {
        startConnected();
        client().fire(LiveModelAudio {QByteArray(10, 'a')});
        session->stopAfterPlayback();
        // The model has finished, but its audio may still be playing, so the session stays live
        // until the host says it has drained.
        client().fire(LiveTurnComplete {});
        QVERIFY(session->isLive());
        audio->fire(LiveDrained {});
        QCOMPARE(session->snapshot().status, VaunStatus::idle);
        QTRY_COMPARE(observations.size(), 1);
        QCOMPARE(observations[0].endReason, VaunEndReason::goodbye);

        // The same session object is started again, now without a drained event, so only the time
        // limit can end it. One millisecond before eight seconds it is still live.
        startConnected();
        client().fire(LiveModelAudio {QByteArray(10, 'a')});
        session->stopAfterPlayback();
        clock.advance(7999ms);
        QVERIFY(session->isLive());
        clock.advance(1ms);
        QCOMPARE(session->snapshot().status, VaunStatus::idle);
        assertNothingLeft();
    }

    void hostEventsEndTheSession_data()
    {
        // The number picks an entry from the list of events in the test below, as the event type
        // itself is not a column.
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("sleep") << 0 << int(VaunEndReason::sleep)
                               << "Vaun stopped because your Mac went to sleep. Tap to talk again.";
        QTest::newRow("inactive") << 1 << int(VaunEndReason::inactive)
                                  << "Vaun stopped because your user session became inactive.";
        QTest::newRow("audio error") << 2 << int(VaunEndReason::audioError)
                                     << "Vaun's audio stopped unexpectedly. Tap to try again.";
    }

    void hostEventsEndTheSession()
    {
        QFETCH(int, event);
        QFETCH(int, reason);
        QFETCH(QString, text);
        startConnected();
        // Gives the session some usage to account for, so the ending has a usage report to deliver
        // as well as an observation.
        client().fire(LiveUsageReported {{120, 20, 42, 12}});
        const QList<LiveAudioEvent> events {LiveSystemSleep {}, LiveSessionInactive {},
            LiveAudioError {QStringLiteral("route_unstable")}};
        audio->fire(events[event]);
        const auto &snapshot = session->snapshot();
        // Some endings are worded as an error and others as a notice. This takes whichever is set,
        // the error first.
        QCOMPARE(snapshot.error.value_or(snapshot.notice.value_or(QString())), text);
        QTRY_COMPARE(observations.size(), 1);
        QCOMPARE(int(observations[0].endReason), reason);
        QCOMPARE(usage.size(), 1);
        assertNothingLeft();
    }

    void startFailuresAreWorded_data()
    {
        // A row fills in only one of the first two columns; an empty one leaves that part of the
        // start working normally.
        QTest::addColumn<QString>("audioCode");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        QTest::newRow("no microphone") << "no_input_device"
                                       << ""
                                       << "No microphone was found. Connect one, then try again.";
        QTest::newRow("engine") << "engine_start_failed"
                                << ""
                                << "Vaun could not start the audio engine. Try again.";
        // A credential that does not begin with voiceTokens/ is refused before it is used, and the
        // message does not show it.
        QTest::newRow("odd credential")
            << ""
            << "someone/else"
            << "Voice credentials are unavailable. Reload and try again.";
    }

    void startFailuresAreWorded()
    {
        QFETCH(QString, audioCode);
        QFETCH(QString, token);
        QFETCH(QString, error);
        if (!audioCode.isEmpty())
            audio->startFailure = audioCode;
        if (!token.isEmpty())
            issuedToken = token;
        // Calls start() directly, because startConnected() would wait for a client that a failed
        // start may never create.
        start();
        QTRY_COMPARE(session->snapshot().status, VaunStatus::error);
        QCOMPARE(session->snapshot().error, std::optional(error));
        assertNothingLeft();
        // init() does not reset the token, so the usual one is put back for the tests that follow.
        issuedToken = QStringLiteral("voiceTokens/abc");
    }

    void theWatchdogEndsAConnectionThatNeverOpens()
    {
        start();
        QTRY_COMPARE(session->snapshot().status, VaunStatus::connecting);
        // The handshake is never acknowledged, so moving the clock by the watchdog time is all
        // that ends the attempt.
        clock.advance(VaunSession::kConnectWatchdog);
        QCOMPARE(session->snapshot().error,
            std::optional(QStringLiteral(
                "Vaun could not connect. Check your connection, then tap to try again.")));
        assertNothingLeft();
    }

private:
    void start()
    {
        // The session is built once per test and then reused, so a second start tests a restart of
        // the same object. The strategy is fixed at this point, while token and maximum duration
        // are read anew at each request.
        if (!session) {
            session = std::make_unique<VaunSession>(
                VaunSessionServices {*audio, *backend, *ledger, clock,
                    [this]() -> QCoro::Task<VaunVoiceSession> {
                        ++requests;
                        // The reference includes the request number, so a restarted session is a
                        // different one to the ledger.
                        co_return VaunVoiceSession {issuedToken, QStringLiteral("m"), maxDuration,
                            QStringLiteral("vs-%1").arg(requests)};
                    },
                    [this](const QString &, const QString &) -> std::unique_ptr<LiveClient> {
                        clients << std::make_shared<ClientRecord>();
                        return std::make_unique<FakeClient>(clients.last());
                    },
                    [this] {
                        // Counts wake requests up, and the returned function counts them down. A
                        // release that is forgotten or made twice leaves the count away from zero.
                        ++awake;
                        return std::function<void()>([this] { --awake; });
                    },
                    [] { return QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d"); }},
                VaunInputMode::pushToTalk, strategy);
        }
        session->start();
    }

    void startConnected()
    {
        // Remembers the number of clients so that the wait below is for a new one; otherwise
        // client() could still be the record of the previous connection.
        const int before = int(clients.size());
        start();
        QTRY_COMPARE(int(clients.size()), before + 1);
        client().acknowledge();
        QTRY_VERIFY(client().state == LiveSessionStatus::connected && awake == 1);
        // Lets the work queued behind the handshake run, such as sending the greeting cue, before
        // a test looks at the record.
        QCoreApplication::processEvents();
    }

    ClientRecord &client() { return *clients.last(); }

    // The checks for a session that has ended, however it ended. A start that failed before a
    // connection was made has no client to examine, and the stop of the audio is polled because it
    // may come a little later.
    void assertNothingLeft()
    {
        QCOMPARE(clock.pendingTimers(), 0);
        QCOMPARE(awake, 0);
        if (!clients.isEmpty())
            QVERIFY(client().disconnected);
        QTRY_COMPARE(audio->calls.last(), QStringLiteral("stop"));
    }

    ManualClock clock;
    std::unique_ptr<FakeAudio> audio;
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<VaunUsageLedger> ledger;
    std::unique_ptr<VaunSession> session;
    // Records are shared with the clients and stay in this list, so references from client()
    // remain valid after the session drops its connection.
    QList<std::shared_ptr<ClientRecord>> clients;
    QList<VaunObservationReport> observations;
    QList<VaunUsageReport> usage;
    QString issuedToken = QStringLiteral("voiceTokens/abc");
    VaunPttEndStrategy strategy = VaunPttEndStrategy::streamEnd;
    int awake = 0;
    int requests = 0;
    int maxDuration = 600;
};

ORVEX_TEST_MAIN(VaunSessionTest)
#include "tst_vaun_session.moc"
