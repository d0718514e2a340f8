/*
 * Divides a header's width among its slots using numbers only, without touching widgets. Icon and
 * badge are served first, then the trailing slot within its limits, and the title takes at most
 * what remains. The title slot is divided in a second step.
 */
#include "app/ui/section_header_layout.h"

#include <algorithm>

namespace orvex {

namespace {

// An absent slot has width 0, and so does one whose limit has fallen below zero.
qreal widthWithin(const std::optional<QSizeF> &size, qreal limit)
{
    return size ? std::clamp(size->width(), qreal(0), std::max(limit, qreal(0))) : 0;
}

QRectF centred(qreal x, qreal width, qreal height, qreal boxHeight)
{
    const qreal h = std::min(height, boxHeight);
    return {x, (boxHeight - h) / 2, width, h};
}

} // namespace

HeaderSlotRects layoutHeaderSlots(
    const HeaderSlotSizes &sizes, qreal measuredTitleWidth, QSizeF box)
{
    const qreal W = box.width();
    const qreal H = box.height();
    HeaderSlotRects rects;

    const qreal icon = widthWithin(sizes.icon, W);
    const qreal badge = widthWithin(sizes.badge, W - icon - kHeaderGap);
    qreal used = sizes.badge ? icon + badge + kHeaderGap : icon;

    // With a width of 300, 26 used and a title of 100, 168 is left and the cap makes it 150. A
    // title of 200 leaves 68, which is raised to 90.
    const qreal trailingLimit
        = std::min(std::max(W - used - measuredTitleWidth - kHeaderGap, 0.3 * W), W / 2);
    const qreal trailing = widthWithin(sizes.trailing, trailingLimit);
    if (sizes.trailing)
        used += trailing + kHeaderGap;

    const qreal title = std::min(sizes.title.width(), std::max(W - used, qreal(0)));

    if (sizes.icon)
        rects.icon = {0, (H - 20) / 2, icon, 20};
    // No gap is added here because the icon's width already includes it.
    rects.title = centred(icon, title, sizes.title.height(), H);
    if (sizes.badge)
        rects.badge = centred(icon + title + kHeaderGap, badge, sizes.badge->height(), H);
    if (sizes.trailing)
        rects.trailing = centred(W - trailing, trailing, sizes.trailing->height(), H);
    return rects;
}

TitleSlotLayout layoutTitleSlot(
    qreal available, qreal titleWidth, std::optional<qreal> subtitleWidth)
{
    TitleSlotLayout layout;
    layout.titleWidth = std::min(titleWidth, std::max(available, qreal(0)));
    const qreal left = available - titleWidth - kHeaderGap;
    if (subtitleWidth && *subtitleWidth > 0 && left > 0) {
        layout.subtitleShown = true;
        layout.subtitleWidth = std::min(*subtitleWidth, left);
    }
    return layout;
}

} // namespace orvex
