/*
 * Works out from which position a rewritten text block may need new lines. A snapshot taken before
 * the edit is compared with the block as it stands, first by formats of the whole block, then by
 * text, then by run formats, and the result steps back to a word's start. The snapshot has to be
 * taken while the block still holds its old content.
 */
#include "app/ui/research_markdown_change.h"

#include "app/ui/long_run_breaker.h"

#include <algorithm>

namespace orvex {

namespace {

// The character format at `position`, of runs sorted by their starts.
int formatAt(const QList<std::pair<int, int>> &runs, int position)
{
    const auto after = std::upper_bound(runs.cbegin(), runs.cend(), position,
        [](int at, const std::pair<int, int> &run) { return at < run.first; });
    return after == runs.cbegin() ? -1 : (after - 1)->second;
}

bool breaksWords(QChar character)
{
    return character.isSpace() || character == LongRunBreaker::kBreak;
}

} // namespace

TextBlockContent::TextBlockContent(const QTextBlock &block)
    : text(block.text()), blockFormat(block.blockFormatIndex()), charFormat(block.charFormatIndex())
{
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.append({it.fragment().position() - block.position(), it.fragment().charFormatIndex()});
}

int firstChangedWord(const QTextBlock &block, const TextBlockContent &before)
{
    const TextBlockContent after(block);
    if (after.blockFormat != before.blockFormat || after.charFormat != before.charFormat)
        return 0;
    int same = 0;
    const int length = int(qMin(after.text.size(), before.text.size()));
    while (same < length && after.text[same] == before.text[same])
        ++same;
    // Formats change only where a run of either starts.
    QList<int> starts;
    for (const auto &[start, format] : after.runs + before.runs)
        starts.append(start);
    std::sort(starts.begin(), starts.end());
    // A format change counts only ahead of the first differing character: if the texts agree up to
    // 10 and a run turns bold at 6, `same` becomes 6.
    for (const int start : starts) {
        if (start >= same)
            break;
        if (formatAt(after.runs, start) != formatAt(before.runs, start)) {
            same = start;
            break;
        }
    }
    while (same > 0 && !breaksWords(after.text[same - 1]))
        --same;
    return same;
}

} // namespace orvex
