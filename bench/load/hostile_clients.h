#pragma once

#include <QByteArray>

#include <chrono>
#include <map>

namespace orvex::load {

// Sends `count` requests, each on its own connection, whose head announces and whose body
// carries `bodySize` bytes, and counts the answers by status (0: the connection ended first).
std::map<int, qint64> sendLargeBodies(
    quint16 port, const QByteArray &method, const QByteArray &target, int count, int bodySize);

struct HalfOpenReport {
    int opened = 0;
    int refusedAtOnce = 0; // answered or closed within the first second
    int probeStatus = 0; // a plain request's status while the half-open connections are held
    double probeMs = 0;
    double heldSeconds = 0; // how long the last of them was held
    int stillHeld = 0; // held when the driver stopped waiting
};

// Opens `count` connections that send half a request and never the rest, probes the server
// with a plain request meanwhile, and waits up to `limit` for the server to close them.
HalfOpenReport holdHalfOpen(
    quint16 port, const QByteArray &probe, int count, std::chrono::milliseconds limit);

} // namespace orvex::load
