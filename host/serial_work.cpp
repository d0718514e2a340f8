#include "host/serial_work.h"

#include <qcoro/qcorosignal.h>

namespace orvex::host {

QCoro::Task<> SerialWork::turn()
{
    const quint64 ticket = _nextTicket++;
    while (_serving != ticket)
        co_await qCoro(this, &SerialWork::advanced);
}

void SerialWork::finish()
{
    ++_serving;
    Q_EMIT advanced();
}

} // namespace orvex::host
