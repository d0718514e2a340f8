/*
 * Keeps rows with their lower-cased texts and answers a query by sorting row indexes into three
 * rank buckets, then copying the rows out bucket by bucket.
 */
#include "app/palette/palette_ranking.h"

namespace orvex {

void PaletteIndex::add(PaletteResult row, const QString &searchText)
{
    // Taken before the row is moved from, which may leave its title empty.
    QString lowerTitle = row.title.toLower();
    _rows.push_back({std::move(row), std::move(lowerTitle), searchText.toLower()});
}

QList<PaletteResult> PaletteIndex::results(const QString &lowerQuery)
{
    for (auto &bucket : _byRank)
        bucket.clear();
    // Ascending indexes keep ties in added order.
    for (int i = 0; i < int(_rows.size()); ++i) {
        const Entry &entry = _rows[std::size_t(i)];
        if (lowerQuery.isEmpty() || entry.lowerSearchText.contains(lowerQuery))
            _byRank[paletteRank(entry.lowerTitle, lowerQuery)].push_back(i);
    }
    QList<PaletteResult> rows;
    rows.reserve(qsizetype(_byRank[0].size() + _byRank[1].size() + _byRank[2].size()));
    for (const auto &bucket : _byRank) {
        for (int i : bucket)
            rows.append(_rows[std::size_t(i)].row);
    }
    return rows;
}

} // namespace orvex
