#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

// The client side of HTTP/1.1 as the load driver needs it: requests are prepared bytes, answers
// are read back one at a time from the bytes that arrived.
namespace orvex::load {

struct Answer {
    int status = 0;
    QByteArray head; // status line and headers
    QByteArray body;
    bool closes = false; // the server ends the connection after this answer

    QByteArray header(const QByteArray &name) const;
};

// A request's bytes: `headers` are whole "Name: value" lines without line ends.
QByteArray request(const QByteArray &method, const QByteArray &target,
    const QList<QByteArray> &headers = {}, const QByteArray &body = {});

// Removes the first complete answer from `buffer` and returns it; nothing while it is incomplete.
// An answer without a length ends with the connection: `ended` says that it has.
std::optional<Answer> takeAnswer(QByteArray &buffer, bool ended = false);

// One request on a new connection to 127.0.0.1:`port`, waiting at most `limit` for the answer.
std::optional<Answer> exchange(quint16 port, const QByteArray &requestBytes,
    std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace orvex::load
