/*
 * Computes where windows open, from saved frames, screen areas and cascade positions. The
 * functions taking channel values check types first and give none for unusable input, which lets
 * detailWindowFrame() fall back to centring. Only screenNumber() and connectedScreens() read real
 * screens; the rest work on the values passed in, so they give the same result for the same input.
 */
#include "host/placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace orvex::host {

namespace {

constexpr int kCascadeCycle = 8;

// FNV-1a: the same name gives the same number in every launch.
qint64 stableNumber(const QString &name)
{
    // Unsigned 32-bit arithmetic wraps on overflow, as the hash needs, and the widened result is
    // never negative.
    quint32 hash = 2166136261u;
    for (const char byte : name.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return qint64(hash);
}

// The integer part of a number; none for one that no integer holds.
std::optional<qint64> integerValue(std::optional<double> number)
{
    // Just under the qint64 maximum of about 9.22e18, so the cast below stays in range. 12.9 gives
    // 12 and -1.5 gives -1.
    constexpr double kLimit = 9.2e18;
    if (!number || !std::isfinite(*number) || std::abs(*number) >= kLimit)
        return std::nullopt;
    return qint64(std::trunc(*number));
}

} // namespace

std::optional<double> channelNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QRectF> savedFrame(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const auto x = channelNumber(map.value(QStringLiteral("x")));
    const auto y = channelNumber(map.value(QStringLiteral("y")));
    const auto width = channelNumber(map.value(QStringLiteral("width")));
    const auto height = channelNumber(map.value(QStringLiteral("height")));
    // A not-a-number size fails these comparisons too.
    if (!x || !y || !width || !height || !(*width > 0) || !(*height > 0))
        return std::nullopt;
    return QRectF(*x, *y, *width, *height);
}

QRectF centredFrame(const QRectF &visible, QSizeF size, int cascade)
{
    const double width = std::min(visible.width(), size.width());
    const double height = std::min(visible.height(), size.height());
    // Index 3 shifts by 72 and index 9 by 24, since 9 % 8 is 1.
    const double offset = kCascadeStep * (std::max(cascade, 0) % kCascadeCycle);
    const QPointF centre = visible.center();
    return {centre.x() - width / 2 + offset, centre.y() - height / 2 + offset, width, height};
}

std::optional<QRectF> detailWindowFrame(const DetailPlacementInput &input)
{
    const auto centre = [&input](QSizeF size, int cascade) -> std::optional<QRectF> {
        if (!input.centring)
            return std::nullopt;
        return centredFrame(*input.centring, size, cascade);
    };
    const std::optional<QRectF> saved = savedFrame(input.frame);
    if (!saved)
        return centre(input.currentSize, input.cascade);

    const std::optional<qint64> display = integerValue(channelNumber(input.display));
    const ScreenArea *match = nullptr;
    for (const ScreenArea &screen : input.screens) {
        // A saved display number alone decides the screen; without one, the first screen that the
        // frame touches is taken.
        const bool matches = display ? screen.number == display : screen.visible.intersects(*saved);
        if (matches) {
            match = &screen;
            break;
        }
    }
    // A screen matched by number may have moved or shrunk, so the overlap is tested again. Failing
    // that, the saved size is kept and centred in `input.centring`, without a cascade shift.
    if (match && match->visible.intersects(*saved))
        return saved;
    return centre(saved->size(), 0);
}

CascadeStep cascadeTopLeft(const QRect &frame, QPoint from, const QRect &visible)
{
    QPoint topLeft = from.isNull() ? frame.topLeft() : from;
    // Room to move in: the window stays on screen, and one that is larger than the screen still
    // gets one cycle of steps before the cascade starts over.
    const int cycle = kCascadeStep * kCascadeCycle;
    // On a 1920x1080 area at (0, 0), an 800x600 window has limits of 1120 and 480. A `from` of
    // (1128, 300) is past the first, so the window goes to (0, 0) and the next to (24, 24). A 1900
    // wide window would have a limit of 192, not 20.
    const int lastX
        = std::max(visible.left() + cycle, visible.left() + visible.width() - frame.width());
    const int lastY
        = std::max(visible.top() + cycle, visible.top() + visible.height() - frame.height());
    if (!from.isNull() && (from.x() > lastX || from.y() > lastY))
        topLeft = visible.topLeft();
    return {topLeft, topLeft + QPoint(kCascadeStep, kCascadeStep)};
}

std::optional<QRect> usableRememberedFrame(const QRect &frame, const QList<QRect> &visibleAreas)
{
    // A frame without positive width and height is refused before any screen is checked.
    if (frame.isEmpty())
        return std::nullopt;
    const bool onScreen = std::any_of(visibleAreas.begin(), visibleAreas.end(),
        [&frame](const QRect &area) { return area.intersects(frame); });
    return onScreen ? std::optional<QRect>(frame) : std::nullopt;
}

std::optional<qint64> screenNumber(const QScreen *screen)
{
    if (!screen || screen->name().isEmpty())
        return std::nullopt;
    return stableNumber(screen->name());
}

QList<ScreenArea> connectedScreens()
{
    QList<ScreenArea> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({screenNumber(screen), QRectF(screen->availableGeometry())});
    return screens;
}

} // namespace orvex::host
