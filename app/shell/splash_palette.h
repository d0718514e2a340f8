#pragma once

#include "engine/launch_surface.h"

#include <QColor>

#include <algorithm>

namespace orvex::splash_palette {

// The splash's warm colours.
inline constexpr QRgb kNight
    = engine::kLaunchSurface; // the splash surface, fog, text on heat cells
inline constexpr QRgb kPanel = 0xFF1C1009; // panel background, sky horizon
inline constexpr QRgb kWave = 0xFF3A2414;
inline constexpr QRgb kAmber = 0xFFF2B24C;
inline constexpr QRgb kOrange = 0xFFFF7A3D;
inline constexpr QRgb kTeal = 0xFF3DBBA6; // rising values, connected
inline constexpr QRgb kRed = 0xFFF27470; // falling values
inline constexpr QRgb kWordmark = 0xFFF6E7C8;

inline QColor withOpacity(QRgb colour, double opacity)
{
    QColor result = QColor::fromRgba(colour);
    result.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

} // namespace orvex::splash_palette
