#include "app/markets/commodities/lane_labels.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace orvex {

namespace {

constexpr double kLabelGap = 4;

struct Span {
    double start;
    double end;
};

bool fitsBeside(const std::vector<Span> &row, const Span &span)
{
    return std::all_of(row.begin(), row.end(), [&span](const Span &placed) {
        return span.start >= placed.end + kLabelGap || span.end <= placed.start - kLabelGap;
    });
}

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
    std::vector<std::vector<Span>> rows;
    for (const qsizetype i : order) {
        const Span span {placements[i].left, placements[i].left + widths[i]};
        std::size_t row = 0;
        while (row < rows.size() && !fitsBeside(rows[row], span))
            ++row;
        if (row == rows.size())
            rows.emplace_back();
        rows[row].push_back(span);
        placements[i].row = int(row);
    }
    return placements;
}

double laneTrackTop(int rows)
{
    return 60 + 14 * std::max(0, (rows + 1) / 2 - 2);
}

} // namespace orvex
