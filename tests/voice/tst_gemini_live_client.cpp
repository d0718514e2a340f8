/*
 * Exercises GeminiLiveClient over real local sockets. SampleBackend issues credentials and plays a
 * whole conversation, while FrameServer sends hand-written frames that a regular backend would not
 * produce. EventLog turns the client's events into short strings, so that content and order can be
 * compared as one list. Around each test, init() collects log output and diagnostics and cleanup()
 * searches them for the credential, so every test also checks that it does not leak into them.
 */
#include "app/voice/gemini_live_client.h"
#include "app/voice/vaun_diagnostics.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/voice_routes.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QWebSocket>
#include <QWebSocketServer>

using namespace orvex;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture the test
// object.
QStringList emitted;

void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    emitted << message;
}

// Answers the setup, then sends its frames as they are.
class FrameServer : public QObject {
public:
    // Fill this before the client connects, as the list is sent as soon as the setup arrives.
    QList<QVariant> frames; // QString for text, QByteArray for binary

    FrameServer() : server(QStringLiteral("frames"), QWebSocketServer::NonSecureMode)
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *socket = server.nextPendingConnection();
            // Moves the socket from the QWebSocketServer to this object, which then deletes it.
            socket->setParent(this);
            // Any text message counts as the setup, so a client that sent a second one would get
            // the acknowledgement and all the frames again.
            connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket] {
                socket->sendTextMessage(QStringLiteral(R"({"setupComplete":{}})"));
                for (const auto &frame : frames) {
                    if (frame.typeId() == QMetaType::QByteArray)
                        socket->sendBinaryMessage(frame.toByteArray());
                    else
                        socket->sendTextMessage(frame.toString());
                }
            });
        });
    }
    QUrl endpoint() const
    {
        // listen() was given no port, so the system picked a free one, which is asked for here.
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(server.serverPort()));
    }

    QWebSocketServer server;
};

// Tests pass it through std::ref, so the client writes to the very log they read. `events` and
// `names` grow together, and an index in one is valid in the other.
struct EventLog {
    QStringList names;
    QList<LiveEvent> events;
    void operator()(const LiveEvent &event)
    {
        events << event;
        names << std::visit(
            [](const auto &e) -> QString {
                using E = std::decay_t<decltype(e)>;
                // Statuses are logged as the number of their enumerator, so reordering that enum
                // changes the expected strings. The final branch takes the one event left over and
                // reads its usage; a new event type without that member does not compile until it
                // gets a branch.
                if constexpr (std::is_same_v<E, LiveStatusChanged>)
                    return QStringLiteral("status:%1").arg(int(e.status));
                else if constexpr (std::is_same_v<E, LiveFailure>)
                    return QStringLiteral("failure:") + e.message;
                else if constexpr (std::is_same_v<E, LiveInterrupted>)
                    return QStringLiteral("interrupted");
                else if constexpr (std::is_same_v<E, LiveInputTranscription>)
                    return QStringLiteral("heard:") + e.text;
                else if constexpr (std::is_same_v<E, LiveModelAudio>)
                    return QStringLiteral("audio:%1").arg(e.pcm.size());
                else if constexpr (std::is_same_v<E, LiveToolCall>) {
                    QStringList ids;
                    for (const auto &call : e.calls)
                        ids << call.id + QLatin1Char('=') + call.name;
                    return QStringLiteral("tools:") + ids.join(QLatin1Char(','));
                } else if constexpr (std::is_same_v<E, LiveTurnComplete>)
                    return QStringLiteral("complete");
                else if constexpr (std::is_same_v<E, LiveToolCancelled>)
                    return QStringLiteral("cancelled:") + e.ids.join(QLatin1Char(','));
                else
                    return e.usage.toString();
            },
            event);
    }
    QStringList without(const QString &prefix) const
    {
        QStringList kept;
        for (const auto &name : names)
            if (!name.startsWith(prefix))
                kept << name;
        return kept;
    }
};

// Runs the task to its end and returns the message of a connection failure, or an empty string if
// it succeeded. Other exceptions pass through to the test.
template<typename T>
QString failureMessage(QCoro::Task<T> task)
{
    try {
        test::await(std::move(task));
    } catch (const LiveConnectionException &failure) {
        return failure.message();
    }
    return {};
}

// For tests that need no issued credential. They leave `issued` empty, so cleanup() recognises a
// leak of this one by the marker inside it.
const QString kToken = QStringLiteral("voiceTokens/s3cr3t-Token_value");

} // namespace

class GeminiLiveClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        emitted.clear();
        // The old handler is kept so that cleanup() can put it back.
        previousHandler = qInstallMessageHandler(collectMessage);
        setVaunDiagnosticSink([](const QString &line) { emitted << line; });
        backend = std::make_unique<sample::SampleBackend>();
        sample::installRoutes(*backend);
        backend->start();
        sample::SampleVoice::of(*backend).setStepInterval(0);
    }

    void cleanup()
    {
        // The backend goes first, while output is still being collected, so messages from its
        // shutdown are searched as well.
        backend.reset();
        setVaunDiagnosticSink({});
        qInstallMessageHandler(previousHandler);
        // Nothing this client wrote or threw names the credential.
        for (const auto &line : std::as_const(emitted)) {
            QVERIFY2(!line.contains(QLatin1String("s3cr3t")), qPrintable(line));
            // The prefix "voiceTokens/" is 12 characters long, so mid(12) is the secret part,
            // found even where the prefix was dropped. Every string contains the empty one, hence
            // the exception for tests that issued nothing.
            QVERIFY2(!line.contains(issued.mid(12)) || issued.isEmpty(), qPrintable(line));
        }
        issued.clear();
    }

    void onlyIssuedCredentialsAreTaken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("taken");
        // Both the second and the third row are 13 characters long, so it is the prefix that
        // decides, not the length. One character after it is enough.
        QTest::newRow("prefix alone") << "voiceTokens/" << false;
        QTest::newRow("no prefix") << "abc/defghijkl" << false;
        QTest::newRow("issued") << "voiceTokens/a" << true;
    }

    void onlyIssuedCredentialsAreTaken()
    {
        QFETCH(QString, token);
        QFETCH(bool, taken);
        try {
            // The constructor itself refuses a bad credential, before connect() is ever called.
            GeminiLiveClient client(QStringLiteral("m"), token, endpoint());
            QVERIFY(taken);
        } catch (const LiveConnectionException &refused) {
            QVERIFY(!taken);
            QCOMPARE(
                refused.message(), QStringLiteral("A server-issued voice credential is required."));
        }
    }

    void aSecondConnectSharesTheFirst()
    {
        GeminiLiveClient client(QStringLiteral("vaun-live-sample"), issue(), endpoint());
        // Both tasks start when called, so the second connect() comes while the first is still
        // opening. One socket and one setup frame must serve the two.
        auto first = client.connect();
        auto second = client.connect();
        test::await(std::move(first));
        test::await(std::move(second));
        QCOMPARE(client.status(), LiveSessionStatus::connected);
        const auto &voice = sample::SampleVoice::of(*backend);
        QCOMPARE(voice.openSockets(), 1);
        QCOMPARE(voice.receivedFrames(),
            QList {QStringLiteral(R"({"setup":{"model":"vaun-live-sample"}})")});
        client.disconnect();
        QCOMPARE(client.status(), LiveSessionStatus::closed);
    }

    void disconnectWhileOpeningSendsNoSetup()
    {
        GeminiLiveClient client(QStringLiteral("m"), issue(), endpoint());
        EventLog log;
        client.setListener(std::ref(log));
        auto pending = client.connect();
        // The event loop has not run since connect(), so the handshake cannot have finished yet.
        client.disconnect();
        QCOMPARE(
            failureMessage(std::move(pending)), QStringLiteral("The voice connection closed."));
        // The absence of a frame cannot be polled for, so a setup sent by mistake gets 50 ms to
        // arrive.
        QTest::qWait(50);
        QVERIFY(sample::SampleVoice::of(*backend).receivedFrames().isEmpty());
        // The list holds status changes only: closing on request is not reported as a failure
        // event, although the pending connect() does throw.
        QCOMPARE(log.names, (QStringList {"status:1", "status:3", "status:4"}));
    }

    void connectionFailuresAreWordedAndScrubbed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused handshake") << "refuse-handshake"
                                           << "The voice connection failed.";
        QTest::newRow("close naming the credential") << "close-credential"
                                                     << "Credential [redacted] was not accepted.";
    }

    void connectionFailuresAreWordedAndScrubbed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // Faults are set on the server before the client connects, so they apply to this
        // handshake.
        QVERIFY(sample::parseVoiceFaults(fault, sample::SampleVoice::of(*backend).faults()));
        GeminiLiveClient client(QStringLiteral("m"), issue(), endpoint());
        EventLog log;
        client.setListener(std::ref(log));
        QCOMPARE(failureMessage(client.connect()), message);
        QVERIFY(log.names.contains(QStringLiteral("failure:") + message));
        // A handshake that never succeeded ends in `error`, whereas a close by the server ends in
        // `closed`, even when it carries a reason.
        QCOMPARE(client.status(),
            fault == "refuse-handshake" ? LiveSessionStatus::error : LiveSessionStatus::closed);
        QVERIFY(!client.scrub(QStringLiteral("x?access_token=") + issued).contains(issued.mid(12)));
    }

    void plainSocketsOnlyOnThisMachine()
    {
        GeminiLiveClient client(
            QStringLiteral("m"), kToken, QUrl(QStringLiteral("ws://example.com/live")));
        QCOMPARE(failureMessage(client.connect()), QStringLiteral("The voice connection failed."));
    }

    void sendsNeedAnOpenConnection()
    {
        GeminiLiveClient client(QStringLiteral("m"), kToken, endpoint());
        // Audio sent without a connection is dropped silently, unlike the two calls below, which
        // throw.
        client.sendRealtimeAudio(QByteArray(640, 0));
        QVERIFY_THROWS_EXCEPTION(LiveConnectionException, client.sendAudioStreamEnd());
        QVERIFY_THROWS_EXCEPTION(
            LiveConnectionException, client.sendTextMessage(QStringLiteral("hi")));
    }

    void serverMessagesBecomeEventsInOrder()
    {
        FrameServer server;
        // The first frame mixes good and bad entries. The numeric ids 7 and 3 are dropped and the
        // undecodable audio part is skipped, while their neighbours survive. The second frame has
        // only a call with a numeric id and so yields no event at all. A binary frame is read like
        // a text one.
        server.frames = {
            QStringLiteral(
                R"({"toolCall":{"functionCalls":[{"id":7,"name":"a"},)"
                R"({"id":"c1","name":"switch_panel","args":{"name":"x"}},)"
                R"({"id":"c2","name":"describe_workspace","args":[1]}]},)"
                R"("serverContent":{"turnComplete":true,"interrupted":true,)"
                R"("inputTranscription":{"text":"hi"},"modelTurn":{"parts":[)"
                R"({"inlineData":{"data":"AAAA"}},{"inlineData":{"data":"%%%"}},)"
                R"({"inlineData":{"data":"AQID"}}]}},)"
                R"("toolCallCancellation":{"ids":["c1",3]},)"
                R"("usageMetadata":{"promptTokenCount":120,"responseTokenCount":30,)"
                R"("thoughtsTokenCount":12,"promptTokensDetails":[)"
                R"({"modality":"TEXT","tokenCount":20},{"modality":"AUDIO","tokenCount":100}]}})"),
            QStringLiteral(R"({"toolCall":{"functionCalls":[{"id":1,"name":"only"}]}})"),
            QByteArray(R"({"serverContent":{"turnComplete":true}})"),
            QStringLiteral("[1,2]"),
            QStringLiteral("not json"),
        };
        GeminiLiveClient client(QStringLiteral("m"), kToken, server.endpoint());
        EventLog log;
        client.setListener(std::ref(log));
        test::await(client.connect());
        // Eight events come from the first frame and one from the binary frame. Their order is
        // fixed by the client, not by the JSON: the interruption precedes the tool call written
        // before it. Four base64 characters decode to 3 bytes, hence "audio:3", and the output
        // count of 42 is 30 response plus 12 thinking tokens.
        QTRY_COMPARE(log.without(QStringLiteral("status")).size(), 9);
        QCOMPARE(log.without(QStringLiteral("status")),
            (QStringList {"interrupted", "heard:hi", "audio:3", "audio:3",
                "tools:c1=switch_panel,c2=describe_workspace", "complete", "cancelled:c1",
                "LiveUsage(in 120, text 20, out 42, thinking 12)", "complete"}));
        QTRY_VERIFY(emitted.contains(QStringLiteral("Skipped an unreadable voice frame.")));
        QVERIFY(emitted.contains(QStringLiteral("Skipped an unreadable voice audio part.")));
        QCOMPARE(emitted.count(QStringLiteral("Skipped an unreadable voice frame.")), 1);
        const auto &call = std::get<LiveToolCall>(log.events[log.names.indexOf(
            QStringLiteral("tools:c1=switch_panel,c2=describe_workspace"))]);
        // Index 1 is c2, since the call with id 7 was dropped. Its args were an array instead of
        // an object and are read as empty.
        QVERIFY(call.calls[1].args.empty());
        client.disconnect();
    }

    void theStandInAnswersASpokenTurn()
    {
        GeminiLiveClient client(QStringLiteral("m"), issue(), endpoint());
        EventLog log;
        client.setListener(std::ref(log));
        test::await(client.connect());
        client.sendRealtimeAudio(QByteArray(640, 0));
        client.sendAudioStreamEnd();
        QTRY_VERIFY(log.names.contains(QStringLiteral("tools:call-0=describe_workspace")));
        // Checked without waiting: the transcription has to be there by the time the tool call
        // arrives.
        QVERIFY(log.names.contains(QStringLiteral("heard:Show me my other panel.")));
        // Core is the active one of two panels, so the "other panel" asked for is Semis, which the
        // next call must name.
        client.sendToolResponse({{QStringLiteral("call-0"), QStringLiteral("describe_workspace"),
            boost::json::object {{"panels", {"Core", "Semis"}}, {"active_panel", "Core"}}}});
        QTRY_VERIFY(log.names.contains(QStringLiteral("tools:call-1=switch_panel")));
        const auto &call = std::get<LiveToolCall>(log.events.last());
        QCOMPARE(call.calls[0].args.at("name"), "Semis");
        const auto frames = sample::SampleVoice::of(*backend).receivedFrames();
        // Frame 0 is the setup, so the audio and the end of the stream follow at 1 and 2.
        QCOMPARE(frames[1], GeminiLiveClient::realtimeAudioFrame(QByteArray(640, 0)));
        QCOMPARE(frames[2], QStringLiteral(R"({"realtimeInput":{"audioStreamEnd":true}})"));
        client.disconnect();
    }

private:
    QUrl endpoint() const { return GeminiLiveClient::endpointFor(backend->origin()); }

    // Remembers the credential so that cleanup() can search the output for it; a test that took
    // one from the backend directly would escape that search.
    QString issue()
    {
        issued = sample::SampleVoice::of(*backend).issueToken();
        return issued;
    }

    QtMessageHandler previousHandler = nullptr;
    std::unique_ptr<sample::SampleBackend> backend;
    QString issued;
};

ORVEX_TEST_MAIN(GeminiLiveClientTest)
#include "tst_gemini_live_client.moc"
