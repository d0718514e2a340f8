/*
 * Finds a query in the labels and shown texts of a call's blocks and keeps one hit as the current
 * one. The texts are taken at construction, setQuery rebuilds the hit list from them, and next and
 * previous move the current index round that list.
 */
#include "app/stock/transcripts/transcript_search.h"

namespace orvex {

QList<qsizetype> findTextHits(const QString &text, const QString &query)
{
    QList<qsizetype> hits;
    // An empty query would match without moving `from` on, and the loop would not end.
    if (query.isEmpty())
        return hits;
    qsizetype from = 0;
    while ((from = text.indexOf(query, from, Qt::CaseInsensitive)) >= 0) {
        hits.append(from);
        from += query.size();
    }
    return hits;
}

TranscriptSearch::TranscriptSearch(const QList<TranscriptBlock> &blocks)
{
    _labels.reserve(blocks.size());
    _texts.reserve(blocks.size());
    for (const TranscriptBlock &block : blocks) {
        const bool labelled
            = block.type == TranscriptBlockType::speaker && !block.speaker.isEmpty();
        // An unlabelled block gets an empty entry, so both lists share the block's index.
        _labels.append(labelled ? speakerLabel(block) : QString());
        _texts.append(shownText(block));
    }
}

void TranscriptSearch::setQuery(const QString &query)
{
    _query = query.trimmed();
    _matches.clear();
    _current = -1;
    if (_query.isEmpty())
        return;
    for (int i = 0; i < _texts.size(); ++i) {
        for (const qsizetype offset : findTextHits(_labels.at(i), _query))
            _matches.append({i, true, offset});
        for (const qsizetype offset : findTextHits(_texts.at(i), _query))
            _matches.append({i, false, offset});
    }
    if (!_matches.isEmpty())
        _current = 0;
}

const TranscriptSearchMatch *TranscriptSearch::currentMatch() const
{
    return _current >= 0 && _current < _matches.size() ? &_matches.at(_current) : nullptr;
}

MatchPosition TranscriptSearch::position() const
{
    return {_matches.isEmpty() ? 0 : _current + 1, int(_matches.size())};
}

std::optional<MatchPosition> TranscriptSearch::next()
{
    return step(1);
}

std::optional<MatchPosition> TranscriptSearch::previous()
{
    return step(-1);
}

std::optional<MatchPosition> TranscriptSearch::step(int by)
{
    const int count = int(_matches.size());
    if (count == 0)
        return std::nullopt;
    // Adding count keeps the remainder from going negative: back from hit 0 of 5 is (0 - 1 + 5) %
    // 5 = 4.
    _current = (_current + by + count) % count;
    return position();
}

} // namespace orvex
