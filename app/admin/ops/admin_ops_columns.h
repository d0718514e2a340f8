#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/kit/admin_data_table.h"
#include "app/app_export.h"

#include <functional>
#include <optional>

namespace orvex {

template<typename Row>
using AdminRowAt = std::function<const Row &(int index)>;

// A column of a fixed width, and one of at least `width` that shares out spare width.
ORVEX_APP_EXPORT AdminColumnSize adminFixedWidth(qreal width);
ORVEX_APP_EXPORT AdminColumnSize adminAtLeast(qreal width);

// The six columns of the cache table, and `extra` as a seventh when given.
ORVEX_APP_EXPORT QList<AdminColumn> adminCacheColumns(
    AdminRowAt<AdminCacheStat> row, std::optional<AdminColumn> extra = std::nullopt);
// When, actor, action and target; with `full` also the IP and the metadata (with its tooltip).
ORVEX_APP_EXPORT QList<AdminColumn> adminAuditColumns(AdminRowAt<AdminAuditEntry> row, bool full);

// Labelled values as 190 px tiles that wrap, 12 px apart.
ORVEX_APP_EXPORT QWidget *adminTileGroup(const QList<QPair<QString, QString>> &tiles);
// The Host card's content: the six tiles of the newest sample, or the sampler's absence.
ORVEX_APP_EXPORT QWidget *adminHostLatestContent(const std::optional<AdminHostLatest> &latest);
// A table that is not loading, in a box as high as its rows (230 px when empty).
ORVEX_APP_EXPORT QWidget *adminCardTable(QList<AdminColumn> columns, int rows, char32_t emptyIcon,
    const QString &emptyTitle, const QString &emptyMessage, int height);

} // namespace orvex
