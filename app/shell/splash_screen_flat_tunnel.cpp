/*
 * Draws the tunnel with QPainter from a list of panel pictures. The widget asks for the pictures
 * when it is constructed, keeps them once they are delivered, and then paints each frame at
 * whatever time its callback returns, so it holds no clock of its own.
 */
#include "app/shell/splash_screen_flat_tunnel.h"

#include "app/shell/splash_panels.h"
#include "app/shell/splash_screen_geometry.h"

#include <QPainter>

namespace orvex {

void paintFlatTunnel(QPainter &painter, QSizeF size, double t, const QList<QImage> &images)
{
    // Panel image indices run from 0 to 5, so a shorter list would be indexed out of range below.
    if (images.size() < kFlatTunnelImages)
        return;
    // Low filter quality, as on the GPU tunnel's far rings: bilinear, no mipmaps.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const FlatTunnelPanel &panel : flatTunnelFrame(size, t)) {
        painter.save();
        painter.setOpacity(panel.opacity);
        // Move first, then turn: the target rectangle is centred on the origin, so each panel
        // spins about its own centre.
        painter.translate(panel.centre);
        painter.rotate(qRadiansToDegrees(panel.rotation));
        const QRectF target(QPointF(-panel.size.width() / 2, -panel.size.height() / 2), panel.size);
        painter.drawImage(target, images[panel.image]);
        painter.restore();
    }
}

SplashFlatTunnel::SplashFlatTunnel(std::function<double()> time, QWidget *parent)
    : QWidget(parent), _time(std::move(time))
{
    setObjectName(QStringLiteral("splash-flat-tunnel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    load();
}

void SplashFlatTunnel::load()
{
    // Without all six pictures the tunnel stays empty: the dark surface and the lock-up show.
    deliverSplashPanels(kFlatTunnelImages, false, this, [this](const QList<QImage> &images) {
        // An empty list means failure; paintEvent then keeps drawing nothing.
        if (images.isEmpty())
            return;
        _images = images;
        update();
    });
}

void SplashFlatTunnel::paintEvent(QPaintEvent *)
{
    if (_images.isEmpty())
        return;
    QPainter painter(this);
    paintFlatTunnel(painter, size(), _time(), _images);
}

} // namespace orvex

#include "moc_splash_screen_flat_tunnel.cpp"
