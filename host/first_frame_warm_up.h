#pragma once

#include <thread>

class QWidget;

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

// Prepares on threads of their own what the menu bar and the host's bridges read soon after start
// but do not make themselves, while the main thread makes and paints the window: the session bus
// connection, the image-format plugins (the bar's icon is read through them) and the font
// database (for its titles), on top of `fontConfig`. On a first launch the bar is in the first
// frame and reads them then. Needs the application object; joins when it goes.
class FirstFrameWarmUp {
public:
    explicit FirstFrameWarmUp(FontConfigWarmUp &fontConfig);

private:
    // In the order the menu bar needs them.
    std::jthread _busAndPictures;
    std::jthread _fonts;
};

// Sizes the shown `window`'s backing store as its first paint will, and faults its pages in on a
// thread of its own while the main thread gets to that paint: on a virtual machine every first
// touch of a page traps, and the first frame would otherwise take one trap per page as it fills
// the window. Writes nothing into the pixels. Joins when it goes.
class BackingStoreWarmUp {
public:
    explicit BackingStoreWarmUp(QWidget &window);

private:
    std::jthread _faulting;
};

} // namespace orvex::host
