#pragma once

#include "app/app_export.h"
#include "app/palette/palette_input.h"

#include <vector>

namespace orvex {

// The rows a plain-text query can list, lower-cased once, so that filtering and ranking on each
// keystroke only compares text and fills buffers it keeps.
class ORVEX_APP_EXPORT PaletteIndex {
public:
    // `searchText` is what the query must be found in; the title decides the rank.
    void add(PaletteResult row, const QString &searchText);
    qsizetype size() const { return qsizetype(_rows.size()); }

    // The rows whose search text contains `lowerQuery` (all for an empty one), stably ordered by
    // rank; ties keep the order they were added in.
    QList<PaletteResult> results(const QString &lowerQuery);

private:
    struct Entry {
        PaletteResult row;
        QString lowerTitle;
        QString lowerSearchText;
    };
    std::vector<Entry> _rows;
    std::vector<int> _byRank[3];
};

} // namespace orvex
