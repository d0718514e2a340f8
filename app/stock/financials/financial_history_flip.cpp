/*
 * Shows two pixmaps as the faces of a turning card. The constructor covers the parent, which must
 * not be null, and starts an animation that drives _turn from 0 to 1, repainting at each change.
 * When the animation finishes, the overlay deletes itself.
 */
#include "app/stock/financials/financial_history_flip.h"

#include "app/ui/palette.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace orvex {

FlipOverlay::FlipOverlay(QPixmap from, QPixmap to, bool towardsBack, QWidget *parent)
    : QWidget(parent), _from(std::move(from)), _to(std::move(to)), _towardsBack(towardsBack)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    auto *animation = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.645, 0.045}, {0.355, 1.0}, {1.0, 1.0});
    animation->setEasingCurve(curve);
    animation->setDuration(kDurationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _turn = value.toReal();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    animation->start();
}

void FlipOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), canvas());
    const bool firstHalf = _turn < 0.5;
    const QPixmap &face = firstHalf ? _from : _to;
    // The second face starts edge-on and turns into view the right way round.
    const qreal degrees = (firstHalf ? _turn : _turn - 1) * 180 * (_towardsBack ? 1 : -1);
    // Pixmap sizes are in device pixels: a face 800 wide at ratio 2 has its centre at 200.
    const QPointF centre(
        face.width() / face.devicePixelRatio() / 2, face.height() / face.devicePixelRatio() / 2);
    // The last call applies to points first: centre to origin, turn, then back.
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees, Qt::YAxis);
    turn.translate(-centre.x(), -centre.y());
    painter.setTransform(turn);
    painter.drawPixmap(0, 0, face);
}

} // namespace orvex

#include "moc_financial_history_flip.cpp"
