#include "host/serial_work.h"

namespace orvex::host {

struct SerialWork::TurnAwaiter {
    SerialWork &work;
    quint64 ticket;

    bool await_ready() const noexcept { return work._serving == ticket; }
    void await_suspend(std::coroutine_handle<> waiting) { work._waiting.emplace(ticket, waiting); }
    void await_resume() const noexcept { }
};

QCoro::Task<> SerialWork::turn()
{
    co_await TurnAwaiter {*this, _nextTicket++};
}

void SerialWork::finish()
{
    ++_serving;
    const auto next = _waiting.find(_serving);
    if (next == _waiting.end())
        return;
    const std::coroutine_handle<> waiting = next->second;
    _waiting.erase(next);
    // The finishing item may still be on the stack. A queue that goes first takes the wake-up
    // with it, and its waiters stay suspended, as they would waiting for any other event.
    QMetaObject::invokeMethod(
        this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace orvex::host

#include "moc_serial_work.cpp"
