/*
 * Runs one card request, keeping the loading flag and error text current and signalling at the
 * start and end.
 */
#include "app/stock/page/card_load.h"

#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

// Returns true only if apply() finished; an exception from it is recorded like a failed request.
// If owner dies during the wait, load and the callbacks are left untouched.
QCoro::Task<bool> loadCardAnswer(QObject *owner, CardLoad &load,
    QCoro::Task<boost::json::object> request,
    std::function<void(const boost::json::object &)> apply, std::function<void()> changed)
{
    QPointer<QObject> alive(owner);
    load.loading = true;
    load.error.reset();
    changed();
    bool applied = false;
    try {
        const boost::json::object answer = co_await std::move(request);
        if (!alive)
            co_return false;
        apply(answer);
        applied = true;
    } catch (...) {
        if (!alive)
            co_return false;
        load.error = failureText(std::current_exception());
    }
    load.loading = false;
    changed();
    co_return applied;
}

} // namespace orvex
