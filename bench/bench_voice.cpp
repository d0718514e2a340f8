/*
 * Prepares one sine-wave frame and sends it 1000 times per timed run through a BargeInGate,
 * encoding each frame the gate forwards. One benchmark measures this against bare Base64, the
 * other goes on to a WebSocket server in the same process. Client and server share one thread, so
 * the second benchmark has to run the event loop between its timed runs.
 */
#include "app/voice/gemini_live_client.h"
#include "app/voice/vaun_barge_in.h"
#include "bench/bench_timing.h"

#include <QEventLoop>
#include <QWebSocket>
#include <QWebSocketServer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

// The microphone path of the hands-free session: one 20 ms frame through the barge-in gate into
// the text of its realtime-audio frame, beside Base64 of the same 640 bytes alone; and the same
// path with the WebSocket write, as a multiple of real time.
namespace {

using namespace orvex;

QByteArray micFrame()
{
    QByteArray pcm(640, Qt::Uninitialized);
    // At 16,000 samples a second, 320 samples last 20 ms, and two bytes each fill the 640.
    for (int i = 0; i < 320; ++i) {
        const auto value = qint16(6000 * std::sin(2 * std::numbers::pi * 220 * i / 16000.0));
        // The low byte goes first: a sample of 6000 (0x1770) is stored as 0x70, 0x17.
        pcm[2 * i] = char(value & 0xff);
        pcm[2 * i + 1] = char((value >> 8) & 0xff);
    }
    return pcm;
}

constexpr int kFramesPerRun = 1000;

void BM_micFrameToText(benchmark::State &state)
{
    const QByteArray pcm = micFrame();
    BargeInGate gate;
    // The sizes are summed so that the compiler cannot drop the work as unused.
    qsizetype sink = 0;
    measureAgainst(
        state,
        [&] {
            for (int i = 0; i < kFramesPerRun; ++i)
                sink += pcm.toBase64().size();
        },
        [&] {
            for (int i = 0; i < kFramesPerRun; ++i) {
                // The gate lives across all runs and returns a list, so the encoding runs once per
                // forwarded frame, not once per input frame.
                const auto decision = gate.process({pcm, 0.3, 0.5, 20, false});
                for (const auto &frame : decision.forward)
                    sink += GeminiLiveClient::realtimeAudioFrame(frame).size();
            }
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_micFrameToText)->UseManualTime()->Iterations(50);

void BM_micFrameThroughSocket(benchmark::State &state)
{
    QWebSocketServer server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    server.listen(QHostAddress::LocalHost);
    qint64 received = 0;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        QWebSocket *peer = server.nextPendingConnection();
        peer->setParent(&server);
        QObject::connect(peer, &QWebSocket::textMessageReceived,
            [&received](const QString &text) { received += text.size(); });
    });
    QWebSocket client;
    QEventLoop opened;
    QObject::connect(&client, &QWebSocket::connected, &opened, &QEventLoop::quit);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
    // open() only begins the handshake, which needs a running event loop; sending starts after
    // connected.
    opened.exec();

    const QByteArray pcm = micFrame();
    BargeInGate gate;
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(millisecondsOf([&] {
            for (int i = 0; i < kFramesPerRun; ++i) {
                const auto decision = gate.process({pcm, 0.3, 0.5, 20, false});
                for (const auto &frame : decision.forward)
                    client.sendTextMessage(GeminiLiveClient::realtimeAudioFrame(frame));
            }
            // Inside the timed part, so that writing out queued messages counts too.
            client.flush();
        }));
        // The benchmark library expects seconds, while the times are kept in milliseconds.
        state.SetIterationTime(times.back() / 1000);
        // Untimed: gives the server its turn to read what was sent.
        runEventsFor(5);
    }
    // 1000 frames are 20 s of audio.
    state.counters["x_realtime"] = 20000.0 / median(times);
    benchmark::DoNotOptimize(received);
}
BENCHMARK(BM_micFrameThroughSocket)->UseManualTime()->Iterations(20);

} // namespace
