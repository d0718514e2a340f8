#include "app/shell/splash_screen_lock_up.h"

#include "app/shell/splash_palette.h"
#include "app/shell/splash_screen_geometry.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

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

} // namespace

QString splashStatusLine(bool connected)
{
    return connected ? QStringLiteral("Connected") : QStringLiteral("Connecting to the server…");
}

const QImage &splashLogo()
{
    static const QImage logo(QStringLiteral(":/assets/brand/logo.png"));
    return logo;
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

    const QFont wordmarkFont = pixelFont(34, 300, 0.6);
    const QFont statusFont = pixelFont(13, 400);
    const QString wordmark = QStringLiteral("OrvexTolvin");
    const QString status = splashStatusLine(connected);
    const QFontMetricsF wordmarkMetrics(wordmarkFont);
    const QFontMetricsF statusMetrics(statusFont);
    const double textHeight = wordmarkMetrics.height() + kGap + statusMetrics.height();
    const double top = area.center().y() - (kHalo + textHeight) / 2;
    const double centreX = area.center().x();

    // The logo in its halo, growing from half size with a slight overshoot.
    painter.save();
    painter.setOpacity(painter.opacity() * progress.fade);
    const QPointF logoCentre(centreX, top + kHalo / 2);
    painter.translate(logoCentre);
    painter.scale(0.5 + 0.5 * progress.logoIn, 0.5 + 0.5 * progress.logoIn);
    QRadialGradient halo(QPointF(0, 0), kHalo / 2);
    halo.setColorAt(0.0, withOpacity(kAmber, 0.42 * progress.pulse));
    halo.setColorAt(0.55, withOpacity(kOrange, 0.12 * progress.pulse));
    halo.setColorAt(1.0, withOpacity(kOrange, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(0, 0), kHalo / 2, kHalo / 2);
    painter.drawImage(QRectF(-kLogo / 2, -kLogo / 2, kLogo, kLogo), splashLogo());
    painter.restore();

    // The wordmark and the status line, rising into place.
    painter.save();
    painter.setOpacity(painter.opacity() * progress.textIn);
    double y = top + kHalo + (1 - progress.textIn) * 10;
    painter.setFont(wordmarkFont);
    painter.setPen(QColor::fromRgba(kWordmark));
    painter.drawText(QPointF(centreX - wordmarkMetrics.horizontalAdvance(wordmark) / 2,
                         y + wordmarkMetrics.ascent()),
        wordmark);
    y += wordmarkMetrics.height() + kGap;
    painter.setFont(statusFont);
    painter.setPen(withOpacity(connected ? kTeal : kAmber, 0.85));
    painter.drawText(
        QPointF(centreX - statusMetrics.horizontalAdvance(status) / 2, y + statusMetrics.ascent()),
        status);
    painter.restore();

    painter.restore();
}

} // namespace orvex
