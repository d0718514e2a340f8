/*
 * Reloads evidence through the caller's loader for as long as the page shows. attach starts it,
 * and a visibility change then drops the timer and, when shown, loads at once and sets a new one.
 * A load remembers the _generation it began under; hiding or disposing moves that number on, so
 * the late answer is dropped. A failed load keeps the last evidence beside the error.
 */
#include "app/panels/widgets/panel_evidence_feed.h"

#include "app/core/market_polling.h"
#include "app/panels/widgets/panels_visibility.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

PanelEvidenceFeed::PanelEvidenceFeed(
    PanelsVisibility &visibility, Clock &clock, Loader loader, Millis interval, QObject *parent)
    : QObject(parent),
      _visibility(visibility),
      _clock(clock),
      _loader(std::move(loader)),
      _interval(interval)
{
}

PanelEvidenceFeed::~PanelEvidenceFeed()
{
    dispose();
}

void PanelEvidenceFeed::attach()
{
    if (_disposed)
        return;
    // Without this a second attach would connect twice.
    QObject::disconnect(_following);
    _following = connect(
        &_visibility, &PanelsVisibility::changed, this, &PanelEvidenceFeed::visibilityChanged);
    visibilityChanged();
}

void PanelEvidenceFeed::visibilityChanged()
{
    _timer.reset();
    if (!_visibility.shown()) {
        ++_generation;
        // Lets showing again start a new load while the old one still waits; the old one returns
        // without touching this flag.
        _loading = false;
        return;
    }
    spawn(this, refresh(), ignoreFailure);
    if (pollingTimersAllowed())
        _timer
            = _clock.repeating(_interval, this, [this] { spawn(this, refresh(), ignoreFailure); });
}

QCoro::Task<> PanelEvidenceFeed::refresh()
{
    if (_disposed || !_visibility.shown() || _loading)
        co_return;
    const quint64 token = _generation;
    const bool first = !_evidence && !_error;
    _loading = true;
    // Announces the loading state once; later reloads run silently.
    if (first)
        Q_EMIT changed();
    QPointer<PanelEvidenceFeed> alive(this);
    std::optional<boost::json::object> answer;
    std::optional<QString> failure;
    try {
        QCoro::Task<boost::json::object> loading = _loader();
        answer = co_await std::move(loading);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // alive comes first, since the members may be gone after the wait.
    if (!alive || _disposed || _generation != token)
        co_return;
    bool changedNow = false;
    if (answer) {
        // Equal evidence after an error still counts, as the error has to disappear.
        changedNow = _evidence != answer || _error.has_value();
        _evidence = std::move(answer);
        _error.reset();
    } else {
        changedNow = _error != failure;
        _error = std::move(failure);
    }
    _loading = false;
    if (changedNow)
        Q_EMIT changed();
}

void PanelEvidenceFeed::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    _timer.reset();
    QObject::disconnect(_following);
}

} // namespace orvex

#include "moc_panel_evidence_feed.cpp"
