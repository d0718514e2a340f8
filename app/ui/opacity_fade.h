#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QEasingCurve>

#include <functional>
#include <optional>

class QWidget;

namespace orvex {

struct OpacityFade {
    qreal to = 1;
    Millis duration {0};
    // Where the fade starts; the widget's present opacity when absent.
    std::optional<qreal> from;
    QEasingCurve curve = QEasingCurve::Linear;
    // Runs once the widget has reached `to` (at once when nothing moves).
    std::function<void()> done;
};

// Fades `widget` to an opacity, taking over a fade still running on it. Under the test binding
// or with reduced motion nothing moves: the widget takes the end opacity at once. At full opacity
// the widget paints without an effect, which would otherwise draw it through an offscreen copy.
ORVEX_APP_EXPORT void fadeWidget(QWidget *widget, OpacityFade fade);

} // namespace orvex
