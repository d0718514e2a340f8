/*
 * Samples a canvas on a repeating timer that exists only while the canvas is shown, and reports
 * widgets that were looked at. Each sample takes a fresh snapshot and hands every laid-out frame's
 * rectangle to that widget's own WidgetAppearance, which decides when there is a time to report.
 */
#include "app/panels/page/panel_view_time.h"

#include "app/panels/widgets/panels_visibility.h"

#include <QSet>

namespace orvex {

PanelViewTime::PanelViewTime(
    Clock &clock, PanelsVisibility &visibility, Snapshot snapshot, Viewed viewed, QObject *parent)
    : QObject(parent),
      _clock(clock),
      _visibility(visibility),
      _snapshot(std::move(snapshot)),
      _viewed(std::move(viewed))
{
    connect(&_visibility, &PanelsVisibility::changed, this, &PanelViewTime::follow);
    follow();
}

PanelViewTime::~PanelViewTime() = default;

void PanelViewTime::follow()
{
    // Hiding also drops the appearances, so time seen before is not carried over to the next
    // showing.
    if (!_visibility.shown()) {
        _timer.reset();
        clear();
    } else if (!_timer) {
        _timer = _clock.repeating(kInterval, this, [this] { sample(); });
    }
}

void PanelViewTime::scrolled()
{
    // Scrolls that arrive before the queued sample has run share it, as the flag stays set until
    // then.
    if (!_timer || std::exchange(_sampleQueued, true))
        return;
    // Queued behind the repaint the scroll asked for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _sampleQueued = false;
            sample();
        },
        Qt::QueuedConnection);
}

void PanelViewTime::sample()
{
    const std::optional<PanelCanvasOnScreen> canvas
        = _visibility.shown() ? _snapshot() : std::nullopt;
    if (!canvas) {
        clear();
        return;
    }
    const qint64 now = _clock.monotonicMs();
    QSet<QString> present;
    for (const PanelCanvasOnScreen::Frame &frame : canvas->frames) {
        present.insert(frame.widgetId);
        WidgetAppearance &appearance = _appearances[frame.widgetId];
        // A frame without a rectangle still counts as present, but its appearance starts over.
        if (!frame.rect) {
            appearance.reset();
            continue;
        }
        if (const std::optional<qint64> visible
            = appearance.sample(*frame.rect, canvas->viewport, now))
            _viewed(frame.type, *visible);
    }
    // Widgets gone from the canvas start afresh should they come back.
    _appearances.removeIf([&present](const auto &entry) { return !present.contains(entry.key()); });
}

void PanelViewTime::clear()
{
    _appearances.clear();
}

} // namespace orvex

#include "moc_panel_view_time.cpp"
