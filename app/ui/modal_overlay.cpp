#include "app/ui/modal_overlay.h"

#include "app/ui/opacity_fade.h"

#include <QKeyEvent>
#include <QPainter>
#include <qcoro/qcorofuture.h>

namespace orvex {

namespace {

// A soft blur of the window behind the dialog: shrinking and growing again spreads each pixel
// over about eight of its neighbours.
QImage blurred(const QImage &image)
{
    if (image.isNull())
        return image;
    const QSize small = (image.size() / 8).expandedTo(QSize(1, 1));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ModalOverlay::ModalOverlay(QWidget *context, QWidget *card, int maxCardWidth)
    : WindowLayer(context), _card(card), _maxCardWidth(maxCardWidth)
{
    _answer.start();
    setObjectName(QStringLiteral("modal-barrier"));
    setAccessibleName(QStringLiteral("Dismiss"));
    _backdrop = blurred(parentWidget()->grab().toImage());
    _card->setParent(this);
    show();
    raise();
    setFocus();
    fadeWidget(
        this, {.to = 1, .duration = Millis(180), .from = 0, .curve = QEasingCurve::OutCubic});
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
    _ended = true;
    hide();
    emit finished(answer);
    _answer.addResult(answer);
    _answer.finish();
    deleteLater();
}

QCoro::Task<int> ModalOverlay::answer()
{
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
    const int width = qMin(_maxCardWidth, qMax(0, this->width() - 32));
    const int height
        = _card->hasHeightForWidth() ? _card->heightForWidth(width) : _card->sizeHint().height();
    _card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

} // namespace orvex

#include "moc_modal_overlay.cpp"
