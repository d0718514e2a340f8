/*
 * Keeps a number of connections busy until a budget of requests is used up or the time limit
 * passes. Each Client sends, waits for the answer, records it and sends again, and all of them
 * draw on one shared Run. Everything happens on one thread's event loop, so the shared counters
 * need no lock. The loop ends through settle() or through the deadline timer.
 */
#include "bench/load/load_run.h"

#include "bench/load/http_exchange.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace orvex::load {

namespace {

// What the clients share: the mix, the budget and the figures.
struct Run {
    Run(const QList<QByteArray> &mix, qint64 total) : mix(mix), total(total) { }

    // Only a reference: the caller's list has to outlive the run.
    const QList<QByteArray> &mix;
    qint64 total;
    qint64 sent = 0;
    qint64 open = 0; // requests sent and not yet answered or failed
    LoadResult result;
    QEventLoop loop;

    bool budgetLeft() const { return sent < total; }
    void settle()
    {
        // Both conditions are needed: with 10 of 10 sent and 3 still open, the run waits for those
        // 3.
        if (!budgetLeft() && open == 0)
            loop.quit();
    }
};

// One keep-alive connection that sends one request at a time.
class Client : public QObject {
public:
    Client(Run &run, quint16 port) : _run(run), _port(port)
    {
        // Every new connection, first or repeated, starts sending from here.
        connect(&_socket, &QTcpSocket::connected, this, &Client::sendNext);
        connect(&_socket, &QTcpSocket::readyRead, this, &Client::read);
        connect(&_socket, &QTcpSocket::errorOccurred, this, &Client::lost);
        _socket.connectToHost(QHostAddress::LocalHost, _port);
    }

private:
    void sendNext()
    {
        if (!_run.budgetLeft())
            return _run.settle();
        // The shared counter picks the request, so a mix of three goes 0, 1, 2, 0 across all
        // clients. The mix must not be empty. A request that fails later has still used its place
        // in the budget.
        const QByteArray &request = _run.mix[_run.sent++ % _run.mix.size()];
        ++_run.open;
        _waiting = true;
        _sentAt.start();
        _socket.write(request);
    }

    void read()
    {
        _buffer += _socket.readAll();
        while (auto answer = takeAnswer(_buffer)) {
            // Bytes that answer no pending request are dropped without being counted.
            if (!_waiting)
                continue;
            _waiting = false;
            --_run.open;
            ++_run.result.answered;
            ++_run.result.statuses[answer->status];
            _run.result.latenciesNs.push_back(_sentAt.nsecsElapsed());
            // Returns at once, because reconnect() clears the buffer this loop reads from.
            if (answer->closes)
                return reconnect();
            sendNext();
        }
    }

    void lost()
    {
        // Losing an idle connection is no failure, since no request was lost with it.
        if (_waiting) {
            _waiting = false;
            --_run.open;
            ++_run.result.failures;
        }
        reconnect();
    }

    void reconnect()
    {
        _buffer.clear();
        // Keeps the abort from signalling back into this client. The block ends with the function,
        // before the delayed connect can emit anything.
        const QSignalBlocker quiet(_socket);
        _socket.abort();
        if (!_run.budgetLeft())
            return _run.settle();
        // Off the signal that reported the loss, so that the socket has settled first.
        QTimer::singleShot(
            0, this, [this] { _socket.connectToHost(QHostAddress::LocalHost, _port); });
    }

    Run &_run;
    quint16 _port;
    QTcpSocket _socket;
    QByteArray _buffer;
    QElapsedTimer _sentAt;
    bool _waiting = false;
};

} // namespace

double LoadResult::percentileMs(double fraction) const
{
    if (latenciesNs.empty())
        return 0;
    // Works on a copy, because nth_element reorders its input.
    std::vector<qint64> sorted = latenciesNs;
    // Of 200 latencies, 0.5 picks index 100; 1.0 would give 200 and is held to the last, 199.
    const auto at = sorted.begin()
        + std::min<std::ptrdiff_t>(
            std::ptrdiff_t(fraction * double(sorted.size())), std::ptrdiff_t(sorted.size()) - 1);
    std::nth_element(sorted.begin(), at, sorted.end());
    return double(*at) / 1e6;
}

LoadResult runLoad(quint16 port, const QList<QByteArray> &mix, int clients, qint64 total,
    std::chrono::milliseconds limit)
{
    Run run(mix, total);
    // Reserved up front so that the list does not grow during the measurement.
    run.result.latenciesNs.reserve(std::size_t(total));
    QElapsedTimer elapsed;
    elapsed.start();
    {
        // The inner block destroys the clients before the result is returned.
        std::vector<std::unique_ptr<Client>> connections;
        for (int i = 0; i < clients; ++i)
            connections.push_back(std::make_unique<Client>(run, port));
        QTimer::singleShot(limit, &run.loop, [&run] {
            // Requests still open at the deadline count neither as answered nor as failures.
            run.total = run.sent; // no more requests; the loop ends with the deadline
            run.loop.quit();
        });
        run.loop.exec();
        // Includes the time spent connecting, but not closing the connections.
        run.result.seconds = double(elapsed.nsecsElapsed()) / 1e9;
    }
    return run.result;
}

} // namespace orvex::load
