/*
 * Builds what the admin pages fill with data: column lists for the cache and audit tables,
 * wrapping tiles, and a ready-made table in a box of set height. The column lists hold no rows.
 * Each cell builder calls the page's row accessor with an index when a cell is wanted, so whatever
 * the accessor reads must outlive the columns. Tiles work the other way and take finished texts.
 */
#include "app/admin/ops/admin_ops_columns.h"

#include "app/admin/ops/admin_ops_frame.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/ui/flow_layout.h"
#include "app/ui/metric_tile.h"
#include "app/ui/styled_text.h"

namespace orvex {

namespace {

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

AdminColumnSize adminFixedWidth(qreal width)
{
    // Flex 0 keeps the column out of the sharing of spare width.
    return {0, width, std::nullopt};
}

AdminColumnSize adminAtLeast(qreal width)
{
    // Equal flex means equal shares: bases of 200 and 210 in 450 px split the spare 40 px into 220
    // and 230.
    return {1, std::nullopt, width};
}

QList<AdminColumn> adminCacheColumns(
    AdminRowAt<AdminCacheStat> row, std::optional<AdminColumn> extra)
{
    // Each builder copies `row`, because the columns live on after this call. The six bases add up
    // to 860 px.
    QList<AdminColumn> columns {
        {QStringLiteral("Type"), adminAtLeast(200),
            [row](int i) { return adminMonoCell(row(i).cacheType); }},
        {QStringLiteral("Total"), adminFixedWidth(80),
            [row](int i) { return adminCell(adminCount(row(i).count)); }, kRight},
        {QStringLiteral("Active"), adminFixedWidth(80),
            [row](int i) { return adminCell(adminCount(row(i).activeCount)); }, kRight},
        {QStringLiteral("Expired"), adminFixedWidth(80),
            [row](int i) { return adminCell(adminCount(row(i).expiredCount)); }, kRight},
        {QStringLiteral("Oldest"), adminAtLeast(210),
            [row](int i) { return adminMonoCell(adminTime(row(i).oldest)); }},
        {QStringLiteral("Newest"), adminAtLeast(210),
            [row](int i) { return adminMonoCell(adminTime(row(i).newest)); }},
    };
    if (extra)
        columns.append(*extra);
    return columns;
}

QList<AdminColumn> adminAuditColumns(AdminRowAt<AdminAuditEntry> row, bool full)
{
    QList<AdminColumn> columns {
        {QStringLiteral("When"), adminFixedWidth(230),
            [row](int i) { return adminMonoCell(adminTime(row(i).createdAt, true)); }},
        {QStringLiteral("Actor"), adminAtLeast(240),
            [row](int i) { return adminCell(adminActorName(row(i))); }},
        {QStringLiteral("Action"), adminAtLeast(190),
            [row](int i) { return adminMonoCell(row(i).action); }},
        {QStringLiteral("Target"), adminAtLeast(330),
            [row](int i) { return adminMonoCell(row(i).target()); }},
    };
    // The four columns so far need 990 px; the two below raise that to 1380.
    if (!full)
        return columns;
    columns.append({QStringLiteral("IP"), adminFixedWidth(130),
        [row](int i) { return adminMonoCell(row(i).ip.value_or(QString())); }});
    columns.append({QStringLiteral("Metadata"), adminAtLeast(260), [row](int i) {
                        const QString text = row(i).metadataText();
                        QWidget *cell = adminMonoCell(text, &muted);
                        // The cell cuts long text with an ellipsis, so the tooltip carries the
                        // whole of it.
                        cell->setToolTip(text);
                        return cell;
                    }});
    return columns;
}

namespace {

// Wrapping tiles that ask for the height their runs take at the width they are given.
class AdminTileGroup : public QWidget {
protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The height follows from the width: six 190 px tiles with 12 px gaps take two runs at 594
        // px but three at 593. Without this minimum a parent layout could squeeze the lower runs.
        // Raising the height resizes again, but at the same width the result is the same and it
        // settles.
        setMinimumHeight(layout()->heightForWidth(width()));
    }
};

} // namespace

QWidget *adminTileGroup(const QList<QPair<QString, QString>> &tiles)
{
    auto *group = new AdminTileGroup;
    // The layout has to be in place before the first resize, which asks it for the height.
    auto *flow = new FlowLayout(group, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[name, value] : tiles) {
        auto *tile = new MetricTile(name, value);
        tile->setFixedWidth(190);
        flow->addWidget(tile);
    }
    return group;
}

QWidget *adminHostLatestContent(const std::optional<AdminHostLatest> &latest)
{
    if (!latest) {
        QWidget *none = label(QStringLiteral("No host metrics yet. The sampler has not run."));
        none->setObjectName(QStringLiteral("admin-host-none"));
        return none;
    }
    return adminTileGroup(adminHostTileTexts(*latest));
}

QWidget *adminCardTable(QList<AdminColumn> columns, int rows, char32_t emptyIcon,
    const QString &emptyTitle, const QString &emptyMessage, int height)
{
    // The row height of 44 has to match the factor in adminCardTableHeight, or a `height` taken
    // from there no longer fits the rows.
    auto *table = new AdminDataTable(std::move(columns),
        {.rowHeight = 44,
            .emptyIcon = emptyIcon,
            .emptyTitle = emptyTitle,
            .emptyMessage = emptyMessage});
    table->setState({.rowCount = rows});
    table->setFixedHeight(height);
    return table;
}

} // namespace orvex
