#include "app/markets/wall/orvex_wall_scaled_body.h"

#include "app/markets/wall/orvex_wall_view.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>

namespace orvex {

OrvexWallScaledBody::OrvexWallScaledBody(QWidget *content, QWidget *parent)
    : QWidget(parent),
      _content(content),
      _view(new QGraphicsView(this)),
      _scene(new QGraphicsScene(this))
{
    _content->setParent(this);
    _view->setScene(_scene);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _view->setBackgroundBrush(Qt::NoBrush);
    _view->setStyleSheet(QStringLiteral("background: transparent"));
    _view->setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    _view->hide();
}

OrvexWallScaledBody::~OrvexWallScaledBody()
{
    // The proxy owns the columns while they are scaled; it goes with the scene.
    if (_proxy)
        _proxy->setWidget(nullptr);
    delete _content;
}

void OrvexWallScaledBody::resizeEvent(QResizeEvent *)
{
    place();
}

void OrvexWallScaledBody::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &OrvexWallScaledBody::place);
}

void OrvexWallScaledBody::changeEvent(QEvent *event)
{
    // The scene does not inherit the page's palette by itself.
    if (event->type() == QEvent::PaletteChange)
        _scene->setPalette(palette());
    QWidget::changeEvent(event);
}

void OrvexWallScaledBody::place()
{
    // Columns embedded in the graphics view while the body is hidden or still being shown were
    // never painted: they are placed once it is shown.
    if (!isVisible())
        return;
    const qreal scale = orvexWallTextScale(width());
    if (scale != _scale) {
        _scale = scale;
        const bool scaled = _scale > 1;
        setObjectName(scaled ? QStringLiteral("orvexwall-scaled") : QString());
        if (scaled && !_proxy) {
            _scene->setPalette(palette());
            // Only a widget without a parent can be embedded.
            _content->setParent(nullptr);
            // Embedded, it would paint a window's background over the page's.
            QPalette clear = _content->palette();
            clear.setColor(QPalette::Window, Qt::transparent);
            _content->setPalette(clear);
            _proxy = _scene->addWidget(_content);
        } else if (!scaled && _proxy) {
            _proxy->setWidget(nullptr);
            _scene->removeItem(_proxy);
            delete _proxy;
            _proxy = nullptr;
            _content->setParent(this);
        }
        _view->setVisible(scaled);
        _content->show();
        _view->setTransform(QTransform::fromScale(_scale, _scale));
    }
    if (!_proxy) {
        _content->setGeometry(rect());
        return;
    }
    _view->setGeometry(rect());
    const QSizeF box = QSizeF(size()) / _scale;
    _proxy->setGeometry(QRectF(QPointF(0, 0), box));
    _scene->setSceneRect(QRectF(QPointF(0, 0), box));
}

} // namespace orvex

#include "moc_orvex_wall_scaled_body.cpp"
