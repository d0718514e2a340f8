/*
 * Holds one company's symbol, the user's driver overrides and two loaders, one for the valuation
 * and one for the AI check. Changing the symbol, committing or resetting a driver and applying AI
 * suggestions all update the overrides first and then call fetch, which sends them. Dragging only
 * stores a value for the slider to show. Both loaders report through the changed signal.
 */
#include "app/stock/scores/orvexval_controller.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/models/reading_rules.h"

#include <algorithm>

namespace orvex {

namespace {

OrvexValFailure failureOf(std::exception_ptr failure)
{
    return {apiFailureMessage(failure)};
}

} // namespace

// The loaded callback is tied to the valuation alone. The AI loader starts with loading off,
// because a check waits for the user to ask.
OrvexValController::OrvexValController(OrvexApi &api, QString symbol,
    std::function<void(const OrvexValData &)> onLoaded, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _load(*this, [this] { Q_EMIT changed(); },
          {.landed = std::move(onLoaded), .failureOf = &failureOf}),
      _ai(*this, [this] { Q_EMIT changed(); }, {.loading = false, .failureOf = &failureOf})
{
}

OrvexValController::~OrvexValController() = default;

// Does nothing when both symbols normalise to the same ticker. Otherwise the old company's check,
// overrides and drags must go before fetch, which reads the overrides.
void OrvexValController::setSymbol(const QString &symbol)
{
    if (tickerSymbol(symbol) == tickerSymbol(_symbol))
        return;
    _symbol = symbol;
    _ai.reset();
    _overrides = {};
    _dragValues.clear();
    fetch(true);
}

void OrvexValController::fetch(bool reset)
{
    // Loads in the background only if a valuation is held and no reset was asked for; a first load
    // is always a clearing one.
    const bool behind = !reset && data();
    _load.load(
        [this] {
            // The parser runs when the answer arrives, so it gets its own copy of the symbol the
            // request was made for.
            const QString symbol = _symbol;
            return readAnswer(endpoints::getStockValuation(*_api, symbol, _overrides),
                [symbol](const json::Object &answer) {
                    return OrvexValData::fromJson(answer, tickerSymbol(symbol));
                });
        },
        behind ? LoadMode::background : LoadMode::clear);
    // The changed drivers show while their valuation loads.
    if (behind)
        Q_EMIT changed();
}

void OrvexValController::drag(const QString &key, double value)
{
    _dragValues.insert(key, value);
}

// The drag value has to go, because sliderValue would prefer it to the committed one.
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
    // Limits what is shown, not what is stored: an override of 25 on a range of 0 to 20 shows as
    // 20.
    return std::clamp(value, control.min, control.max);
}

void OrvexValController::runAiCheck()
{
    // One check at a time: a second call during a run is ignored.
    if (aiRunning())
        return;
    _ai.load([this] {
        // A check left behind by another symbol or a gone controller stops asking.
        auto abandoned
            = [self = QPointer<OrvexValController>(this), generation = _ai.generation()] {
                  return !self || self->_ai.generation() != generation;
              };
        return readAnswer(endpoints::runOrvexValAiCheck(*_api, _symbol, std::move(abandoned)),
            &OrvexValAiCheck::fromJson);
    });
}

bool OrvexValController::hasControl(const QString &key) const
{
    if (!data())
        return false;
    return std::any_of(data()->controls.cbegin(), data()->controls.cend(),
        [&](const OrvexValControl &control) { return control.key == key; });
}

// Only drivers the valuation offers go back to the server: a suggested key without a control
// would be a query parameter the user never sees or can reset on its own.
void OrvexValController::applyAiSliders()
{
    if (!aiCheck() || !aiCheck()->canApply())
        return;
    for (const auto &[key, value] : aiCheck()->suggestedOverrides) {
        if (hasControl(key))
            _overrides.set(key, value);
    }
    // Leftover drags would hide the values just applied.
    _dragValues.clear();
    fetch();
}

} // namespace orvex

#include "moc_orvexval_controller.cpp"
