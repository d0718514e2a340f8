#pragma once

#include "app/app_export.h"

#include <QList>

#include <optional>

namespace orvex {

struct CompactColumn {
    QString label;
    std::optional<int> width; // fixed; without it the column shares the rest by `flex`
    int flex = 1;
    bool numeric = false;
};

// Cell widths of a line of `width` (inside its padding), cells 8 apart: fixed widths first, the
// rest shared by flex.
ORVEX_APP_EXPORT QList<int> compactCellWidths(const QList<CompactColumn> &columns, int width);

// How wide the table is laid out in `available`, and whether it must scroll sideways.
struct CompactTableFit {
    int width;
    bool scrolls;
};
ORVEX_APP_EXPORT CompactTableFit compactTableFit(int available, std::optional<int> minWidth);

} // namespace orvex
