#pragma once

#include <thread>

namespace orvex::host {

// Reads the system's font configuration on a thread of its own from the start of the process,
// while the application object is made: it is most of what the font database costs, and needs
// no application object.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();

    // Returns once the configuration is read; for one other thread.
    void wait();

private:
    std::jthread _loading;
};

// Prepares on threads of their own what the main window's first frame reads but does not make
// itself, while the main thread loads the UI program: the session bus connection (the menu bar
// asks it whether the desktop shows menus globally), the image-format plugins (its icon is read
// through them) and the font database (for its titles), on top of `fontConfig`. Needs the
// application object; joins when it goes.
class FirstFrameWarmUp {
public:
    explicit FirstFrameWarmUp(FontConfigWarmUp &fontConfig);

private:
    // In the order the menu bar needs them.
    std::jthread _busAndPictures;
    std::jthread _fonts;
};

} // namespace orvex::host
