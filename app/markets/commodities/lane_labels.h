#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>

// Where the labels of one 52-week lane go: labels of close contracts are stacked into rows that
// alternate above (even rows) and below (odd rows) the track. Pure geometry.
namespace orvex {

struct LaneLabelPlacement {
    double left = 0; // px within the track
    int row = 0;
    bool operator==(const LaneLabelPlacement &) const = default;
    QString toString() const;
};

// One placement per label, in input order; `centres` and `widths` are index-aligned.
ORVEX_APP_EXPORT QList<LaneLabelPlacement> placeLaneLabels(
    const QList<double> &centres, const QList<double> &widths, double trackWidth);
// The track's y in a lane whose labels use `rows` rows: room for two rows above it, 14 px more
// for every further pair.
ORVEX_APP_EXPORT double laneTrackTop(int rows);

} // namespace orvex
