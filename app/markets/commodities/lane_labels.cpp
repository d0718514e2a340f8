/*
 * Lays out labels along a horizontal track. Each label is centred on its point and clamped to the
 * track, then takes the first row where it clears the labels already there. The work runs in order
 * of left edges, but results return in input order.
 */
#include "app/markets/commodities/lane_labels.h"

#include <algorithm>
#include <vector>

namespace orvex {

namespace {

constexpr double kLabelGap = 4;

} // namespace

QString LaneLabelPlacement::toString() const
{
    return QStringLiteral("LaneLabelPlacement(left: %1, row: %2)").arg(left).arg(row);
}

QList<LaneLabelPlacement> placeLaneLabels(
    const QList<double> &centres, const QList<double> &widths, double trackWidth)
{
    const std::size_t count = std::size_t(std::min(centres.size(), widths.size()));
    std::vector<double> lefts(count);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double width = widths[qsizetype(i)];
        const double room = trackWidth - width;
        // A label wider than the track starts at 0, since std::clamp needs an upper bound not
        // below the lower. Track 100, width 30, centre 95: 80 becomes 70.
        lefts[i] = room <= 0 ? 0 : std::clamp(centres[qsizetype(i)] - width / 2, 0.0, room);
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
        [&lefts](std::size_t a, std::size_t b) { return lefts[a] < lefts[b]; });
    // Labels come in order of their left edges, so a label clears every span of a row exactly
    // when it starts 4 px after the row's furthest end.
    std::vector<double> rowEnds;
    std::vector<int> rows(count);
    for (const std::size_t i : order) {
        std::size_t row = 0;
        while (row < rowEnds.size() && lefts[i] < rowEnds[row] + kLabelGap)
            ++row;
        const double end = lefts[i] + widths[qsizetype(i)];
        if (row == rowEnds.size())
            rowEnds.push_back(end);
        else
            rowEnds[row] = std::max(rowEnds[row], end);
        rows[i] = int(row);
    }
    QList<LaneLabelPlacement> placements;
    placements.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        placements.append({lefts[i], rows[i]});
    return placements;
}

double laneTrackTop(int rows)
{
    // Half of the rows, rounded up, lie above: 5 rows give 3, so 74.
    return 60 + 14 * std::max(0, (rows + 1) / 2 - 2);
}

} // namespace orvex
