#pragma once

#include <thread>

namespace orvex::host {

// Prepares on threads of their own what the main window's first frame reads but does not make
// itself, while the main thread loads the UI program: the session bus connection (the menu bar
// asks it whether the desktop shows menus globally), the image-format plugins (its icon is read
// through them) and the font database (for its titles). Needs the application object; joins
// when it goes.
class FirstFrameWarmUp {
public:
    FirstFrameWarmUp();

private:
    // In the order the menu bar needs them.
    std::jthread _busAndPictures;
    std::jthread _fonts;
};

} // namespace orvex::host
