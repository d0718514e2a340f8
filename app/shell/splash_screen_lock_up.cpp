#include "app/shell/splash_screen_lock_up.h"

#include "app/shell/splash_palette.h"
#include "app/shell/splash_screen_geometry.h"
#include "app/ui/brand_mark.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

using namespace splash_palette;

constexpr double kHalo = 260;
constexpr double kLogo = 168;
constexpr double kGap = 10;

QFont pixelFont(double size, int weight, double letterSpacing = 0)
{
    QFont font
        = textFont(TextStyle {.size = size, .weight = weight, .letterSpacing = letterSpacing});
    font.setPixelSize(int(size));
    return font;
}

const QString kProductName = QStringLiteral("OrvexTolvin");

// How far the text rises into place.
constexpr double kRise = 10;

// Where the lock-up stands in `area`: the halo on top, the wordmark and the status line under it,
// all centred.
struct LockUpLayout {
    explicit LockUpLayout(const QRectF &area)
        : top(area.center().y() - (kHalo + textHeight) / 2), centreX(area.center().x())
    {
    }

    QFont wordmarkFont = pixelFont(34, 300, 0.6);
    QFont statusFont = pixelFont(13, 400);
    QFontMetricsF wordmarkMetrics {wordmarkFont};
    QFontMetricsF statusMetrics {statusFont};
    double textHeight = wordmarkMetrics.height() + kGap + statusMetrics.height();
    double top;
    double centreX;
};

// The halo at full strength, at the painting device's `scale`: made once, then copied.
const QImage &haloImage(qreal scale)
{
    static QImage halo;
    if (!halo.isNull() && halo.devicePixelRatio() == scale)
        return halo;
    const int side = qCeil(kHalo * scale);
    halo = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    QRadialGradient gradient(QPointF(side, side) / 2, side / 2.0);
    gradient.setColorAt(0.0, withOpacity(kAmber, 0.42));
    gradient.setColorAt(0.55, withOpacity(kOrange, 0.12));
    gradient.setColorAt(1.0, withOpacity(kOrange, 0));
    QPainter painter(&halo);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(halo.rect(), gradient);
    painter.end();
    halo.setDevicePixelRatio(scale);
    return halo;
}

// Centred on the painter's origin. At full size it goes on whole pixels, unfiltered: a plain copy.
void drawHalo(QPainter &painter)
{
    const QImage &halo = haloImage(painter.device()->devicePixelRatioF());
    const QRectF area(-kHalo / 2, -kHalo / 2, kHalo, kHalo);
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.drawImage(area, halo);
        return;
    }
    const QPointF topLeft = painter.worldTransform().map(area.topLeft());
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), halo);
    painter.restore();
}

} // namespace

QString splashStatusLine(bool connected)
{
    return connected ? QStringLiteral("Connected") : QStringLiteral("Connecting to the server…");
}

void paintSplashLockUp(
    QPainter &painter, const QRectF &area, double seconds, bool connected, LockUpBackdrop backdrop)
{
    const SplashLockUpProgress progress = splashLockUpProgress(seconds);
    // Before it arrives nothing of it shows: no picture is decoded and no font loaded for it.
    if (progress.fade <= 0 && progress.textIn <= 0)
        return;
    painter.save();
    painter.setRenderHints(
        QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    // Dims the tunnel behind the lock-up as it arrives.
    if (backdrop == LockUpBackdrop::tunnel) {
        QRadialGradient dimming(area.center(), 0.55 * std::min(area.width(), area.height()));
        dimming.setColorAt(0, withOpacity(kNight, 0.88 * progress.fade));
        dimming.setColorAt(1, withOpacity(kNight, 0));
        painter.fillRect(area, dimming);
    }

    const LockUpLayout layout(area);
    const QString status = splashStatusLine(connected);
    const double centreX = layout.centreX;

    // The logo in its halo, growing from half size with a slight overshoot.
    painter.save();
    painter.setOpacity(painter.opacity() * progress.fade);
    const QPointF logoCentre(centreX, layout.top + kHalo / 2);
    painter.translate(logoCentre);
    painter.scale(0.5 + 0.5 * progress.logoIn, 0.5 + 0.5 * progress.logoIn);
    const double logoOpacity = painter.opacity();
    painter.setOpacity(logoOpacity * progress.pulse);
    drawHalo(painter);
    painter.setOpacity(logoOpacity);
    painter.drawImage(QRectF(-kLogo / 2, -kLogo / 2, kLogo, kLogo), brandMark());
    painter.restore();

    // The wordmark and the status line, rising into place.
    painter.save();
    painter.setOpacity(painter.opacity() * progress.textIn);
    double y = layout.top + kHalo + (1 - progress.textIn) * kRise;
    const QFontMetricsF &wordmarkMetrics = layout.wordmarkMetrics;
    painter.setFont(layout.wordmarkFont);
    painter.setPen(QColor::fromRgba(kWordmark));
    painter.drawText(QPointF(centreX - wordmarkMetrics.horizontalAdvance(kProductName) / 2,
                         y + wordmarkMetrics.ascent()),
        kProductName);
    y += wordmarkMetrics.height() + kGap;
    const QFontMetricsF &statusMetrics = layout.statusMetrics;
    painter.setFont(layout.statusFont);
    painter.setPen(withOpacity(connected ? kTeal : kAmber, 0.85));
    painter.drawText(
        QPointF(centreX - statusMetrics.horizontalAdvance(status) / 2, y + statusMetrics.ascent()),
        status);
    painter.restore();

    painter.restore();
}

QRectF splashLockUpBounds(const QRectF &area, bool connected)
{
    const LockUpLayout layout(area);
    const double width = std::max({kHalo, layout.wordmarkMetrics.horizontalAdvance(kProductName),
        layout.statusMetrics.horizontalAdvance(splashStatusLine(connected))});
    // Room for the halo's overshoot as it grows in and for antialiased edges.
    const double margin = 0.1 * kHalo;
    return QRectF(layout.centreX - width / 2, layout.top, width, kHalo + layout.textHeight + kRise)
        .adjusted(-margin, -margin, margin, margin);
}

} // namespace orvex
