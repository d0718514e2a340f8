/*
 * Loads a local server in two ways: large requests sent one after another, and many connections
 * that stop after the request line. The held sockets work through this thread's event loop, while
 * the probe in exchange() blocks, so their states are brought up to date only in the waits around
 * it.
 */
#include "bench/load/hostile_clients.h"

#include "bench/load/http_exchange.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvex::load {

namespace {

void runEventsFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

std::map<int, qint64> sendLargeBodies(
    quint16 port, const QByteArray &method, const QByteArray &target, int count, int bodySize)
{
    const QByteArray bytes = request(method, target, {}, QByteArray(bodySize, 'x'));
    std::map<int, qint64> statuses;
    for (int i = 0; i < count; ++i) {
        const std::optional<Answer> answer = exchange(port, bytes);
        // Counted under 0 when exchange() returns no answer, which includes running out of its
        // time limit.
        ++statuses[answer ? answer->status : 0];
    }
    return statuses;
}

HalfOpenReport holdHalfOpen(
    quint16 port, const QByteArray &probe, int count, std::chrono::milliseconds limit)
{
    // Keeps the request line with its line end, so the blank line that ends a head never arrives.
    // The probe has to contain a line end.
    const QByteArray half = probe.first(probe.indexOf("\r\n") + 2);
    HalfOpenReport report;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(),
            [s = socket.get(), half] { s->write(half); });
        socket->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(socket));
    }
    // A socket counts as held until it disconnects or bytes arrive. Nothing reads those bytes, so
    // an answered connection stays out of the count even if it remains open. One still connecting
    // counts as held.
    const auto held = [&sockets] {
        return int(std::count_if(sockets.begin(), sockets.end(), [](const auto &socket) {
            return socket->state() != QAbstractSocket::UnconnectedState
                && socket->bytesAvailable() == 0;
        }));
    };
    QElapsedTimer elapsed;
    elapsed.start();
    // Lets the sockets connect and send their half before the first count; with 100 opened and 97
    // held, 3 were refused.
    runEventsFor(std::chrono::seconds(1));
    report.opened = count;
    report.refusedAtOnce = count - held();

    QElapsedTimer probing;
    probing.start();
    const std::optional<Answer> answer = exchange(port, probe);
    report.probeMs = double(probing.nsecsElapsed()) / 1e6;
    report.probeStatus = answer ? answer->status : 0;

    // The limit includes that first second and the probe. Checking every 250 ms makes heldSeconds
    // accurate to about that step.
    while (held() > 0 && elapsed.elapsed() < limit.count())
        runEventsFor(std::chrono::milliseconds(250));
    report.stillHeld = held();
    report.heldSeconds = double(elapsed.elapsed()) / 1000;
    return report;
}

} // namespace orvex::load
