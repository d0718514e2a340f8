#include "app/markets/commodities/lane_labels.h"

#include <algorithm>
#include <numeric>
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
    const qsizetype count = std::min(centres.size(), widths.size());
    QList<LaneLabelPlacement> placements(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double room = trackWidth - widths[i];
        placements[i].left = room <= 0 ? 0 : std::clamp(centres[i] - widths[i] / 2, 0.0, room);
    }
    std::vector<qsizetype> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&placements](qsizetype a, qsizetype b) {
        return placements[a].left < placements[b].left;
    });
    // Labels come in order of their left edges, so a label clears every span of a row exactly
    // when it starts 4 px after the row's furthest end.
    std::vector<double> rowEnds;
    for (const qsizetype i : order) {
        const double left = placements[i].left;
        std::size_t row = 0;
        while (row < rowEnds.size() && left < rowEnds[row] + kLabelGap)
            ++row;
        if (row == rowEnds.size())
            rowEnds.push_back(left + widths[i]);
        else
            rowEnds[row] = std::max(rowEnds[row], left + widths[i]);
        placements[i].row = int(row);
    }
    return placements;
}

double laneTrackTop(int rows)
{
    return 60 + 14 * std::max(0, (rows + 1) / 2 - 2);
}

} // namespace orvex
