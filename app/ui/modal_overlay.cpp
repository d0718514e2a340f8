/*
 * Covers a window with a blurred, darkened snapshot of itself, lays a card on top and reports one
 * integer answer. The constructor takes the snapshot, adopts the card and starts the fade and the
 * growth of the card. Clicks and Escape go through requestDismissal(), the confirm keys straight
 * to finish(). finish() and the destructor both check and set `_ended`, so the signal and the
 * future deliver a single answer.
 */
#include "app/ui/modal_overlay.h"

#include "app/ui/opacity_fade.h"
#include "app/ui/reduced_motion.h"
#include "engine/engine.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <qcoro/qcorofuture.h>

namespace orvex {

namespace {

// A soft blur of the window behind the dialog: shrinking and growing again spreads each pixel
// over about eight of its neighbours.
QImage blurred(const QImage &image)
{
    if (image.isNull())
        return image;
    // An 800 x 600 image shrinks to 100 x 75. The lower bound keeps a side of 3 pixels, which
    // would round to 0, from giving an empty image.
    const QSize small = (image.size() / 8).expandedTo(QSize(1, 1));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Draws the card scaled about its centre while it enters.
class EntryScale : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setScale(qreal scale)
    {
        _scale = scale;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap
            = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // The device-independent size keeps the centre in logical units: at pixel ratio 2, a card
        // 200 wide has a pixmap 400 wide, yet its centre lies 100 from the left.
        const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(_scale, _scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal _scale = 1;
};

} // namespace

ModalOverlay::ModalOverlay(QWidget *context, QWidget *card, int maxCardWidth)
    : WindowLayer(context), _card(card), _maxCardWidth(maxCardWidth)
{
    _answer.start();
    setObjectName(QStringLiteral("modal-barrier"));
    setAccessibleName(QStringLiteral("Dismiss"));
    // Grabbed before show(), so the layer is not part of its own backdrop.
    _backdrop = blurred(parentWidget()->grab().toImage());
    _card->setParent(this);
    show();
    raise();
    setFocus();
    fadeWidget(this, {.to = 1, .duration = kEntry, .from = 0, .curve = QEasingCurve::OutCubic});
    enterScaled();
}

// The card grows to its size as the layer fades in; under tests or reduced motion it stands
// still.
void ModalOverlay::enterScaled()
{
    if (engine::Engine::isTestBinding() || reducedMotion())
        return;
    auto *effect = new EntryScale(_card);
    effect->setScale(_entryScale);
    _card->setGraphicsEffect(effect);
    auto *entry = new QVariantAnimation(this);
    entry->setStartValue(0.0);
    entry->setEndValue(1.0);
    entry->setDuration(int(kEntry.count()));
    entry->setEasingCurve(QEasingCurve::OutCubic);
    // `_entryScale` is read on every step, so a setEntryScale() after the constructor still
    // counts. Starting from 0.94, an eased value of 0.5 gives 0.97.
    connect(entry, &QVariantAnimation::valueChanged, effect, [this, effect](const QVariant &value) {
        effect->setScale(_entryScale + (1 - _entryScale) * value.toReal());
    });
    connect(
        entry, &QVariantAnimation::finished, this, [this] { _card->setGraphicsEffect(nullptr); });
    entry->start(QAbstractAnimation::DeleteWhenStopped);
}

ModalOverlay::~ModalOverlay()
{
    if (!_ended) {
        _ended = true;
        emit finished(dismissed);
        _answer.addResult(dismissed);
        _answer.finish();
    }
}

void ModalOverlay::finish(int answer)
{
    if (_ended)
        return;
    // Set before the signal, so a slot that calls finish() again returns at once.
    _ended = true;
    hide();
    emit finished(answer);
    _answer.addResult(answer);
    _answer.finish();
    // Deferred because finish() can run inside one of this widget's own event handlers.
    deleteLater();
}

QCoro::Task<int> ModalOverlay::answer()
{
    // The future is taken before the wait and lives in the coroutine, so nothing here touches the
    // overlay after resuming.
    QFuture<int> future = _answer.future();
    co_return co_await future;
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!_backdrop.isNull())
        painter.drawImage(rect(), _backdrop);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
}

void ModalOverlay::setPlacement(std::function<QRect(QSize)> placement)
{
    _placement = std::move(placement);
    // Applies the placement at once; resizeEvent() does not read its event, so null will do.
    resizeEvent(nullptr);
}

void ModalOverlay::requestDismissal()
{
    if (_dismissHandler)
        _dismissHandler();
    else
        finish(dismissed);
}

void ModalOverlay::mousePressEvent(QMouseEvent *)
{
    if (_dismissOnOutsideClick)
        requestDismissal();
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        requestDismissal();
    else if (_confirmAnswer && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        finish(*_confirmAnswer);
    else
        QWidget::keyPressEvent(event);
}

void ModalOverlay::resizeEvent(QResizeEvent *)
{
    if (_placement) {
        _card->setGeometry(_placement(size()));
        return;
    }
    // Leaves 16 px on both sides in a narrow window: with a limit of 480, a window of 1000 gives
    // 480 and one of 400 gives 368. Below 32 the width stays at 0.
    const int width = qMin(_maxCardWidth, qMax(0, this->width() - 32));
    const int height
        = _card->hasHeightForWidth() ? _card->heightForWidth(width) : _card->sizeHint().height();
    _card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

} // namespace orvex

#include "moc_modal_overlay.cpp"
