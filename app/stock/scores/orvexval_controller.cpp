#include "app/stock/scores/orvexval_controller.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/models/reading_rules.h"
#include "base/task_runner.h"

#include <algorithm>

namespace orvex {

namespace {

OrvexValFailure failureOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &api) {
        return {api.message()};
    } catch (...) {
        return {};
    }
}

} // namespace

OrvexValController::OrvexValController(OrvexApi &api, QString symbol,
    std::function<void(const OrvexValData &)> onLoaded, QObject *parent)
    : QObject(parent), _api(&api), _symbol(std::move(symbol)), _onLoaded(std::move(onLoaded))
{
}

// Outstanding answers see the moved generations and drop themselves.
OrvexValController::~OrvexValController() = default;

void OrvexValController::setSymbol(const QString &symbol)
{
    if (tickerSymbol(symbol) == tickerSymbol(_symbol))
        return;
    _symbol = symbol;
    ++_aiGeneration;
    _aiRunning = false;
    _aiError.reset();
    _aiCheck.reset();
    _overrides = {};
    _dragValues.clear();
    fetch(true);
}

void OrvexValController::fetch(bool reset)
{
    const quint64 generation = ++_generation;
    if (reset || !_data) {
        _loading = true;
        _error.reset();
        _data.reset();
    }
    Q_EMIT changed();
    spawn(this, load(generation, _overrides), [](std::exception_ptr) {});
}

QCoro::Task<> OrvexValController::load(quint64 generation, OverrideValues overrides)
{
    QPointer<OrvexValController> self(this);
    const QString symbol = _symbol;
    try {
        QCoro::Task<json::Object> request
            = endpoints::getStockValuation(*_api, symbol, std::move(overrides));
        const json::Object answer = co_await std::move(request);
        if (!self || generation != _generation)
            co_return;
        _data = OrvexValData::fromJson(answer, tickerSymbol(symbol));
        _loading = false;
        _error.reset();
        Q_EMIT changed();
        if (_onLoaded)
            _onLoaded(*_data);
    } catch (...) {
        if (!self || generation != _generation)
            co_return;
        _error = failureOf(std::current_exception());
        _loading = false;
        Q_EMIT changed();
    }
}

void OrvexValController::drag(const QString &key, double value)
{
    _dragValues.insert(key, value);
}

void OrvexValController::commit(const QString &key, double value)
{
    _overrides.set(key, value);
    _dragValues.remove(key);
    fetch();
}

void OrvexValController::resetDrivers()
{
    _overrides = {};
    _dragValues.clear();
    fetch();
}

double OrvexValController::sliderValue(const OrvexValControl &control) const
{
    double value = control.value;
    if (const auto dragged = _dragValues.constFind(control.key); dragged != _dragValues.cend())
        value = *dragged;
    else if (const double *committed = _overrides.find(control.key))
        value = *committed;
    return std::clamp(value, control.min, control.max);
}

void OrvexValController::runAiCheck()
{
    if (_aiRunning)
        return;
    const quint64 generation = ++_aiGeneration;
    _aiRunning = true;
    _aiError.reset();
    Q_EMIT changed();
    spawn(this, check(generation), [](std::exception_ptr) {});
}

QCoro::Task<> OrvexValController::check(quint64 generation)
{
    QPointer<OrvexValController> self(this);
    const auto abandoned
        = [self, generation] { return !self || self->_aiGeneration != generation; };
    try {
        QCoro::Task<json::Object> running
            = endpoints::runOrvexValAiCheck(*_api, _symbol, abandoned);
        const json::Object result = co_await std::move(running);
        if (abandoned())
            co_return;
        _aiCheck = OrvexValAiCheck::fromJson(result);
        _aiRunning = false;
        Q_EMIT changed();
    } catch (...) {
        if (abandoned())
            co_return;
        _aiError = failureOf(std::current_exception());
        _aiRunning = false;
        Q_EMIT changed();
    }
}

bool OrvexValController::hasControl(const QString &key) const
{
    if (!_data)
        return false;
    return std::any_of(_data->controls.cbegin(), _data->controls.cend(),
        [&](const OrvexValControl &control) { return control.key == key; });
}

// Only drivers the valuation offers go back to the server: a suggested key without a control
// would be a query parameter the user never sees or can reset on its own.
void OrvexValController::applyAiSliders()
{
    if (!_aiCheck || !_aiCheck->canApply())
        return;
    for (const auto &[key, value] : _aiCheck->suggestedOverrides) {
        if (hasControl(key))
            _overrides.set(key, value);
    }
    _dragValues.clear();
    fetch();
}

} // namespace orvex

#include "moc_orvexval_controller.cpp"
