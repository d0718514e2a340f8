/*
 * Loads one company's moat analysis in a coroutine and asks again on a timer while the server is
 * still building it. load() clears the earlier result and starts runLoad(), which stores a usable
 * answer, requests a build, or hands over to schedulePoll() and poll(), which then follow each
 * other in turn. Each load takes a new generation number, and the coroutines compare theirs with
 * it after a wait, so answers to an earlier load are dropped.
 */
#include "app/stock/scores/economic_moat_controller.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/market_polling.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

namespace orvex {

EconomicMoatController::EconomicMoatController(
    OrvexApi &api, QString symbol, std::function<bool()> pollsAllowed, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _pollsAllowed(
          pollsAllowed ? std::move(pollsAllowed) : std::function<bool()>(&pollingTimersAllowed))
{
}

EconomicMoatController::~EconomicMoatController()
{
    // Outdates waiting coroutines at once, before QObject's destructor clears their QPointer.
    ++_generation;
    _pollTimer.reset();
}

bool EconomicMoatController::current(
    const QPointer<EconomicMoatController> &self, quint64 generation)
{
    // The pointer is tested first, since the generation can be read only while the object lives.
    // Call this after each co_await before touching a member, in the catch blocks too.
    return self && generation == self->_generation;
}

void EconomicMoatController::setSymbol(const QString &symbol)
{
    if (symbol == _symbol)
        return;
    _symbol = symbol;
    load();
}

void EconomicMoatController::load()
{
    _pollTimer.reset();
    _pollCount = 0;
    // Each load may request one build and gets the full poll budget again.
    _ensureRequested = false;
    const quint64 generation = ++_generation;
    _loading = true;
    _generating = false;
    _stalled = false;
    _error.reset();
    _data.reset();
    Q_EMIT changed();
    spawn(this, runLoad(generation), [](std::exception_ptr) {});
}

QCoro::Task<> EconomicMoatController::runLoad(quint64 generation)
{
    QPointer<EconomicMoatController> self(this);
    const QString symbol = _symbol;
    try {
        QCoro::Task<json::Object> first = endpoints::moat(*_api, symbol);
        const json::Object answer = co_await std::move(first);
        if (!current(self, generation))
            co_return;
        EconomicMoatData data = EconomicMoatData::fromJson(answer);
        _loading = false;
        _stalled = false;
        if (data.hasUsableData()) {
            _data = std::move(data);
            _generating = false;
            Q_EMIT changed();
            co_return;
        }
        // The unusable answer is stored and generating is announced before the build request goes
        // out, so listeners can show progress during the wait.
        if (data.canEnsure && !_ensureRequested) {
            _ensureRequested = true;
            _data = std::move(data);
            _generating = true;
            Q_EMIT changed();
            QCoro::Task<json::Object> ensuring = endpoints::ensureMoat(*_api, symbol);
            const json::Object ensured = co_await std::move(ensuring);
            if (!current(self, generation))
                co_return;
            const json::Value *status = json::find(ensured, "status");
            // A missing or non-text status counts as requested. Only "ready" brings an immediate
            // second fetch; any other state, or a refetched answer that still isn't usable, goes
            // on to polling.
            const QString state = status && status->is_string()
                ? json::toQString(status->get_string()).toLower()
                : QStringLiteral("requested");
            if (state == QLatin1String("ready")) {
                QCoro::Task<json::Object> again = endpoints::moat(*_api, symbol);
                const json::Object refetched = co_await std::move(again);
                if (!current(self, generation))
                    co_return;
                EconomicMoatData ready = EconomicMoatData::fromJson(refetched);
                if (ready.hasUsableData()) {
                    _data = std::move(ready);
                    _generating = false;
                    _stalled = false;
                    Q_EMIT changed();
                    co_return;
                }
            }
            schedulePoll();
            co_return;
        }
        // Has to come before the move, after which data's status can't be relied on.
        _generating = data.isPending();
        _data = std::move(data);
        Q_EMIT changed();
        if (_generating)
            schedulePoll();
    } catch (...) {
        if (!current(self, generation))
            co_return;
        // A failed first fetch, build request or refetch ends the load with an error and schedules
        // no poll.
        _error = failureText(std::current_exception());
        _loading = false;
        _generating = false;
        _stalled = false;
        Q_EMIT changed();
    }
}

void EconomicMoatController::schedulePoll()
{
    _pollTimer.reset();
    if (!_pollsAllowed() || !_generating || _pollCount >= kMaxPolls || !_api)
        return;
    const quint64 generation = _generation;
    // With 36 polls 5 seconds apart, the waits add up to 3 minutes at most, plus the time of the
    // requests.
    _pollTimer = _api->clock().singleShot(kPollInterval, this,
        [this, generation] { spawn(this, poll(generation), [](std::exception_ptr) {}); });
}

QCoro::Task<> EconomicMoatController::poll(quint64 generation)
{
    _pollTimer.reset();
    QPointer<EconomicMoatController> self(this);
    if (!current(self, generation) || !_generating)
        co_return;
    // Counted before the request, so a failed poll uses up budget too.
    ++_pollCount;
    try {
        QCoro::Task<json::Object> polling = endpoints::moat(*_api, _symbol);
        const json::Object answer = co_await std::move(polling);
        if (!current(self, generation))
            co_return;
        EconomicMoatData data = EconomicMoatData::fromJson(answer);
        if (data.hasUsableData()) {
            _data = std::move(data);
            _generating = false;
            _stalled = false;
            Q_EMIT changed();
            co_return;
        }
        if (_pollCount >= kMaxPolls) {
            _data = std::move(data);
            _generating = false;
            _stalled = true;
            Q_EMIT changed();
            co_return;
        }
        // An unchanged answer raises no signal, which spares the card a rebuild every few seconds.
        if (!_data || !_data->sameContent(data)) {
            _data = std::move(data);
            Q_EMIT changed();
        }
        schedulePoll();
    } catch (...) {
        if (!current(self, generation))
            co_return;
        // A failed poll sets no error: the next one is scheduled, and after the last one the state
        // becomes stalled.
        if (_pollCount >= kMaxPolls) {
            _generating = false;
            _stalled = true;
            Q_EMIT changed();
            co_return;
        }
        schedulePoll();
    }
}

} // namespace orvex

#include "moc_economic_moat_controller.cpp"
