#pragma once

#include <QRgb>

namespace orvex::engine {

// The main window's colour from its first frame until the UI program draws its own: the colour
// the program's launch splash starts from, so that no other colour shows in between.
inline constexpr QRgb kLaunchSurface = 0xFF0E0704;

} // namespace orvex::engine
