/*
 * Works out column widths and the table's layout width by plain arithmetic, without widgets or
 * stored state.
 */
#include "app/ui/compact_table_layout.h"

#include <QString>

namespace orvex {

namespace {
constexpr int kCellGap = 8;
}

QList<int> compactCellWidths(const QList<CompactColumn> &columns, int width)
{
    int fixed = kCellGap * qMax<int>(0, int(columns.size()) - 1);
    int flexTotal = 0;
    for (const auto &column : columns) {
        if (column.width)
            fixed += *column.width;
        else
            flexTotal += qMax(1, column.flex);
    }
    // Fixed columns are never shrunk; when they use up the line, flexible ones get 0.
    int rest = qMax(0, width - fixed);
    QList<int> widths;
    int flexSeen = 0;
    int restGiven = 0;
    for (const auto &column : columns) {
        if (column.width) {
            widths << *column.width;
            continue;
        }
        // Hand out the rounding remainder so the shares add up to the rest exactly.
        flexSeen += qMax(1, column.flex);
        // Rounds running totals, not single shares: 100 over three flex-1 columns gives 33, 66,
        // 100, so widths 33, 33, 34.
        const int upTo = flexTotal ? rest * flexSeen / flexTotal : 0;
        widths << upTo - restGiven;
        restGiven = upTo;
    }
    return widths;
}

CompactTableFit compactTableFit(int available, std::optional<int> minWidth)
{
    // An exact fit does not scroll.
    if (!minWidth || available >= *minWidth)
        return {available, false};
    return {*minWidth, true};
}

} // namespace orvex
