#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QVariant>

#include <optional>

class QScreen;

namespace orvex::host {

// Window placement as pure arithmetic, in the window system's global coordinates here: origin
// at the top-left corner of the primary screen, y growing downwards. Frames are the window's
// position and its content size.

// One step of a cascade of new windows: right and down by this much.
inline constexpr int kCascadeStep = 24;

// A connected screen as placement sees it.
struct ScreenArea {
    std::optional<qint64> number; // none when the screen has no name
    QRectF visible; // without panels and docks
};

// A number held by a channel value (integer or double); none for anything else.
std::optional<double> channelNumber(const QVariant &value);

// A saved frame map: numbers under "x", "y", "width" and "height", with a positive size.
std::optional<QRectF> savedFrame(const QVariant &value);

// `size` centred on `visible` and clamped to it, moved one cascade step right and down per index
// (a negative index counts as 0; the ninth window starts over).
QRectF centredFrame(const QRectF &visible, QSizeF size, int cascade);

// Where a detail window goes. `centring` is the visible area of the main window's screen (or the
// main screen); none lets the window system centre the window itself.
struct DetailPlacementInput {
    QVariant frame; // the spec's "frame"
    QVariant display; // the spec's "display"
    QSizeF currentSize;
    int cascade = 0; // the number of other open detail windows
    QList<ScreenArea> screens; // in the system's order
    std::optional<QRectF> centring;
};
std::optional<QRectF> detailWindowFrame(const DetailPlacementInput &input);

// Places a window's top-left corner at `from` (or leaves it where it is when `from` is (0, 0)),
// starting again at the top-left of `visible` when the window would leave it there (a window
// larger than the screen gets one cycle of steps first), and gives the point for the next window
// of the cascade.
struct CascadeStep {
    QPoint topLeft;
    QPoint next;
};
CascadeStep cascadeTopLeft(const QRect &frame, QPoint from, const QRect &visible);

// A remembered frame is used as it is while it meets one of the screens; otherwise none.
std::optional<QRect> usableRememberedFrame(const QRect &frame, const QList<QRect> &visibleAreas);

// The windows to order front when `key` becomes the key window: the rest of `group` in group
// order, then `key` once more so that it stays on top; nothing when `key` is not in the group.
template<typename Window>
QList<Window *> groupRaiseOrder(const QList<Window *> &group, Window *key)
{
    if (!group.contains(key))
        return {};
    QList<Window *> order;
    for (Window *window : group) {
        if (window != key)
            order << window;
    }
    order << key;
    return order;
}

// A stable number for a screen across launches (from its name); none for a nameless screen.
std::optional<qint64> screenNumber(const QScreen *screen);
QList<ScreenArea> connectedScreens();

} // namespace orvex::host
