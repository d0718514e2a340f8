#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// How wide an admin table column is: fixed, or a base width plus a share of the spare width.
struct AdminColumnSize {
    int flex = 1;
    std::optional<qreal> width;
    std::optional<qreal> minWidth;
};

// Final widths for `available` pixels: flexible columns share what the bases leave by flex;
// nothing ever shrinks below its base (the table then scrolls sideways).
ORVEX_APP_EXPORT QList<qreal> adminColumnWidths(
    const QList<AdminColumnSize> &columns, qreal available);
// Whether a table of `tableWidth` needs a sideways scroller in `available`.
ORVEX_APP_EXPORT bool adminTableScrolls(qreal tableWidth, qreal available);

// One page of rows out of `total`.
struct ORVEX_APP_EXPORT AdminPagination {
    qint64 page = 1; // from 1
    qint64 pageSize = 25;
    qint64 total = 0;
    QList<qint64> pageSizes;

    qint64 lastRow() const;
    qint64 pageCount() const;
    bool hasNext() const { return page < pageCount(); }
    // "0 rows" or "26–50 of 101".
    QString rangeText() const;
    // "Page 2 of 5".
    QString pageText() const;
};

} // namespace orvex
