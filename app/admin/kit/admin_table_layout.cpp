/*
 * Holds the arithmetic behind the admin table: column widths, the need to scroll sideways, and the
 * paging texts. Pages count from 1.
 */
#include "app/admin/kit/admin_table_layout.h"

#include "app/admin/admin_operations.h"

#include <algorithm>

namespace orvex {

namespace {

constexpr qreal kDefaultBase = 96;

qreal baseWidth(const AdminColumnSize &column)
{
    return column.width.value_or(column.minWidth.value_or(kDefaultBase));
}

} // namespace

QList<qreal> adminColumnWidths(const QList<AdminColumnSize> &columns, qreal available)
{
    qreal bases = 0;
    int totalFlex = 0;
    for (const AdminColumnSize &column : columns) {
        bases += baseWidth(column);
        if (!column.width)
            totalFlex += column.flex;
    }
    // With 600 px for a fixed 100, a minimum of 120 at flex 1 and a default 96 at flex 3, 284 px
    // are spare, giving 100, 191 and 309.
    const qreal spare = std::max<qreal>(0, available - bases);
    QList<qreal> widths;
    for (const AdminColumnSize &column : columns) {
        if (column.width)
            widths.append(*column.width);
        else
            widths.append(
                baseWidth(column) + (totalFlex > 0 ? spare * column.flex / totalFlex : 0));
    }
    return widths;
}

bool adminTableScrolls(qreal tableWidth, qreal available)
{
    // The half pixel absorbs rounding in the shared widths.
    return tableWidth > available + 0.5;
}

qint64 AdminPagination::lastRow() const
{
    return total == 0 ? 0 : std::clamp<qint64>(page * pageSize, 0, total);
}

qint64 AdminPagination::pageCount() const
{
    // Rounds up, so 45 rows at 20 a page make 3 pages, the last reading "41–45 of 45"; an empty
    // table still counts one.
    return total <= 0 || pageSize <= 0 ? 1 : (total + pageSize - 1) / pageSize;
}

QString AdminPagination::rangeText() const
{
    if (total == 0)
        return QStringLiteral("0 rows");
    return QStringLiteral("%1–%2 of %3")
        .arg(adminCount((page - 1) * pageSize + 1), adminCount(lastRow()), adminCount(total));
}

QString AdminPagination::pageText() const
{
    return QStringLiteral("Page %1 of %2").arg(adminCount(page), adminCount(pageCount()));
}

} // namespace orvex
