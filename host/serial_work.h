#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace orvex::host {

// Runs work items one at a time, in the order in which they asked for their turn.
class SerialWork : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Resolves once every earlier item has called finish().
    QCoro::Task<> turn();
    // Ends the running item and lets the next one start.
    void finish();

Q_SIGNALS:
    void advanced();

private:
    quint64 _nextTicket = 0;
    quint64 _serving = 0;
};

} // namespace orvex::host
