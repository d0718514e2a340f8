#include "app/markets/wall/orvex_wall_scaled_body.h"

#include "app/markets/wall/orvex_wall_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

OrvexWallScaledBody::OrvexWallScaledBody(QWidget *content, QWidget *parent)
    : QWidget(parent), _content(content)
{
    _content->setParent(this);
    _content->installEventFilter(this);
    setMouseTracking(true);
}

OrvexWallScaledBody::~OrvexWallScaledBody()
{
    // Scaled, the columns live in a window of their own that nobody else deletes.
    if (_content->parent() != this)
        delete _content;
}

void OrvexWallScaledBody::resizeEvent(QResizeEvent *)
{
    const qreal scale = orvexWallTextScale(width());
    if (scale != _scale) {
        _scale = scale;
        const bool scaled = _scale > 1;
        setObjectName(scaled ? QStringLiteral("orvexwall-scaled") : QString());
        // Scaled, the columns are shown in an off-screen window so that they lay out, animate
        // and take clicks as usual; this widget paints them.
        _content->setParent(scaled ? nullptr : this);
        _content->setAttribute(Qt::WA_DontShowOnScreen, scaled);
        _content->show();
    }
    const QSizeF box = QSizeF(size()) / _scale;
    if (_scale > 1)
        _content->resize(qRound(box.width()), qRound(box.height()));
    else
        _content->setGeometry(rect());
    update();
}

void OrvexWallScaledBody::paintEvent(QPaintEvent *)
{
    if (_scale <= 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(_scale, _scale);
    _content->render(&painter, {}, {}, QWidget::DrawChildren);
}

bool OrvexWallScaledBody::eventFilter(QObject *watched, QEvent *event)
{
    // Whatever changes in the off-screen columns shows here.
    if (watched == _content && _scale > 1 && event->type() == QEvent::UpdateRequest)
        update();
    return QWidget::eventFilter(watched, event);
}

QWidget *OrvexWallScaledBody::targetAt(const QPointF &position) const
{
    QWidget *child = _content->childAt((position / _scale).toPoint());
    return child ? child : _content;
}

void OrvexWallScaledBody::forward(QMouseEvent *event, QWidget *target)
{
    if (!target)
        return;
    const QPointF local = target->mapFrom(_content, event->position() / _scale);
    QMouseEvent copy(event->type(), local, event->globalPosition(), event->button(),
        event->buttons(), event->modifiers());
    QApplication::sendEvent(target, &copy);
    update();
}

void OrvexWallScaledBody::mousePressEvent(QMouseEvent *event)
{
    if (_scale <= 1)
        return QWidget::mousePressEvent(event);
    _pressed = targetAt(event->position());
    forward(event, _pressed);
}

void OrvexWallScaledBody::mouseReleaseEvent(QMouseEvent *event)
{
    if (_scale <= 1)
        return QWidget::mouseReleaseEvent(event);
    forward(event, _pressed);
    _pressed = nullptr;
}

void OrvexWallScaledBody::mouseMoveEvent(QMouseEvent *event)
{
    if (_scale <= 1)
        return QWidget::mouseMoveEvent(event);
    forward(event, _pressed ? _pressed.data() : targetAt(event->position()));
}

void OrvexWallScaledBody::wheelEvent(QWheelEvent *event)
{
    if (_scale <= 1)
        return QWidget::wheelEvent(event);
    QWidget *target = targetAt(event->position());
    const QPointF local = target->mapFrom(_content, event->position() / _scale);
    QWheelEvent copy(local, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
        event->buttons(), event->modifiers(), event->phase(), event->inverted());
    QApplication::sendEvent(target, &copy);
    update();
}

} // namespace orvex
