#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <map>

namespace orvex::host {

// Runs work items one at a time, in the order in which they asked for their turn.
class SerialWork : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Resolves once every earlier item has called finish().
    QCoro::Task<> turn();
    // Ends the running item and lets the next one start, on a later turn of the event loop.
    void finish();

private:
    struct TurnAwaiter;

    quint64 _nextTicket = 0;
    quint64 _serving = 0;
    // The items waiting for their turn, by ticket. Each is resumed once, by this object alone:
    // items that end one after the other never wake a waiter twice.
    std::map<quint64, std::coroutine_handle<>> _waiting;
};

} // namespace orvex::host
