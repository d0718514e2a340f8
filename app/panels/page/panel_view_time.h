#pragma once

#include "app/app_export.h"
#include "app/core/client_events.h"
#include "base/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class PanelsVisibility;

// A canvas as a view-time sample sees it, in screen coordinates.
struct PanelCanvasOnScreen {
    struct Frame {
        QString widgetId;
        QString type;
        // None while the frame is not laid out.
        std::optional<QRectF> rect;
    };
    QRectF viewport;
    QList<Frame> frames;
};

// Which widgets of a canvas the user looked at. While its page shows and the application is
// active the canvas is sampled every 250 ms, and once more after a scroll; a widget that kept at
// least half of itself in view for 3 s is reported once per appearance with its type.
class ORVEX_APP_EXPORT PanelViewTime : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kInterval {250};

    // The canvas now; none while it is hidden or not laid out.
    using Snapshot = std::function<std::optional<PanelCanvasOnScreen>()>;
    using Viewed = std::function<void(const QString &type, qint64 visibleMs)>;

    PanelViewTime(Clock &clock, PanelsVisibility &visibility, Snapshot snapshot, Viewed viewed,
        QObject *parent = nullptr);
    ~PanelViewTime() override;

    // The canvas scrolled: one more sample once it has been drawn there.
    void scrolled();
    void sample();

private:
    void follow();
    void clear();

    Clock &_clock;
    PanelsVisibility &_visibility;
    Snapshot _snapshot;
    Viewed _viewed;
    std::unique_ptr<ClockTimer> _timer;
    QHash<QString, WidgetAppearance> _appearances;
    bool _sampleQueued = false;
};

} // namespace orvex
