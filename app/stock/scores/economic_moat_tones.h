#pragma once

#include "app/app_export.h"
#include "app/shared/card_tone.h"
#include "app/stock/scores/economic_moat_controller.h"
#include "app/ui/compact_table.h"
#include "app/ui/palette.h"

namespace orvex {

// A tag's label and colours; a tone without a border draws none.
struct MoatTone {
    QString label;
    CardTone tone;
};

ORVEX_APP_EXPORT MoatTone trajectoryTone(const QString &trajectory);
ORVEX_APP_EXPORT MoatTone pillarStatusTone(const QString &status);

struct RatingBadge {
    QString stars;
    QString title;
    ColorGetter starColor;
    ColorGetter background;
    ColorGetter border;
    ColorGetter titleColor;
};
ORVEX_APP_EXPORT RatingBadge ratingBadge(const QString &rating, const QString &label);
// "4.2% SPREAD" from "4.2%"; kept when it already says SPREAD.
ORVEX_APP_EXPORT QString spreadLine(const QString &display);

struct MoatStatus {
    char32_t icon;
    ColorGetter color;
    QString text;
};
// The line the card shows without a usable analysis.
ORVEX_APP_EXPORT MoatStatus moatStatus(const EconomicMoatController &moat);

ORVEX_APP_EXPORT QColor threatIcon();
ORVEX_APP_EXPORT QColor threatText();

CompactTableRow pillarRow(const EconomicMoatData &data, const MoatPillar &pillar, bool scored);

} // namespace orvex
