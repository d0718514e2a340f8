/*
 * Moves a widget's opacity through a QGraphicsOpacityEffect driven by a QVariantAnimation. The
 * running animation is a named child of the widget, so the next call can find and replace it. Both
 * the animated steps and the immediate jump go through settle().
 */
#include "app/ui/opacity_fade.h"

#include "app/ui/reduced_motion.h"
#include "engine/engine.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace orvex {

namespace {

const char *const kFadeName = "opacity-fade";

void settle(QWidget *widget, qreal opacity)
{
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // This replaces and deletes an effect of another kind, so a widget that fades cannot keep
        // one.
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

void fadeWidget(QWidget *widget, OpacityFade fade)
{
    auto *running = widget->findChild<QVariantAnimation *>(
        QLatin1String(kFadeName), Qt::FindDirectChildrenOnly);
    // Deleting it does not emit finished(), so the `done` of an interrupted fade does not run. The
    // opacity reached stays on the widget: a fade stopped at 0.4 goes on from 0.4 unless `from` is
    // given.
    delete running;
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    const qreal from = fade.from.value_or(effect ? effect->opacity() : 1.0);
    if (fade.duration <= Millis(0) || engine::Engine::isTestBinding() || reducedMotion()
        || from == fade.to) {
        settle(widget, fade.to);
        if (fade.done)
            fade.done();
        return;
    }
    settle(widget, from);
    auto *animation = new QVariantAnimation(widget);
    animation->setObjectName(QLatin1String(kFadeName));
    animation->setStartValue(from);
    animation->setEndValue(fade.to);
    animation->setDuration(int(fade.duration.count()));
    animation->setEasingCurve(fade.curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
        [widget](const QVariant &value) { settle(widget, value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget,
        [widget, to = fade.to, done = std::move(fade.done)] {
            // Lands on `to` exactly before `done` runs, even with a curve that does not end at 1.
            settle(widget, to);
            if (done)
                done();
        });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace orvex
