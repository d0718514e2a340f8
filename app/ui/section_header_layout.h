#pragma once

#include "app/app_export.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace orvex {

// Gap after the icon tile, after the title and before the trailing widget.
inline constexpr qreal kHeaderGap = 6;

// Natural sizes of a section header's slots; a slot that is absent has no value.
struct HeaderSlotSizes {
    std::optional<QSizeF> icon; // the tile plus its gap
    QSizeF title; // the whole title slot (title and subtitle when shown)
    std::optional<QSizeF> badge;
    std::optional<QSizeF> trailing;
};

struct HeaderSlotRects {
    QRectF icon;
    QRectF title;
    QRectF badge;
    QRectF trailing;
};

// Places the slots in a header box. The trailing slot gets at most half the width, and at least
// 30 % of it when the measured title leaves less.
ORVEX_APP_EXPORT HeaderSlotRects layoutHeaderSlots(
    const HeaderSlotSizes &sizes, qreal measuredTitleWidth, QSizeF box);

// How the title slot shares its width between the title and the subtitle.
struct TitleSlotLayout {
    qreal titleWidth = 0;
    bool subtitleShown = false;
    qreal subtitleWidth = 0;
};

// The subtitle is dropped first (when nothing is left beside the title), then the title is cut.
ORVEX_APP_EXPORT TitleSlotLayout layoutTitleSlot(
    qreal available, qreal titleWidth, std::optional<qreal> subtitleWidth);

} // namespace orvex
