#pragma once

#include "app/app_export.h"
#include "app/stock/transcripts/transcript_blocks.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One search hit: in a turn's label or in the shown text of a block, at an offset of that text.
struct TranscriptSearchMatch {
    int blockIndex = 0;
    bool inSpeakerLabel = false;
    qsizetype offset = 0;

    bool operator==(const TranscriptSearchMatch &) const = default;
};

// The current hit, counted from 1, and the number of hits.
struct MatchPosition {
    int position = 0;
    int total = 0;

    bool operator==(const MatchPosition &) const = default;
};

// Where `query` occurs in `text`, ignoring case, each search resuming after the previous hit.
// Case is compared letter by letter, so offsets are those of `text` even where a lower-case form
// would be longer.
ORVEX_APP_EXPORT QList<qsizetype> findTextHits(const QString &text, const QString &query);

// The hits of a call, in block order and, within a turn, the label before the text.
class ORVEX_APP_EXPORT TranscriptSearch {
public:
    // The shown texts of `blocks` are read once; the blocks need not outlive the search.
    explicit TranscriptSearch(const QList<TranscriptBlock> &blocks = {});

    // Finds the hits of the trimmed query; the first becomes current.
    void setQuery(const QString &query);
    const QString &query() const { return _query; }
    const QList<TranscriptSearchMatch> &matches() const { return _matches; }
    // Index of the current hit, -1 without hits.
    int current() const { return _current; }
    const TranscriptSearchMatch *currentMatch() const;
    MatchPosition position() const;

    // Moves to the next or previous hit, wrapping around; nothing without hits.
    std::optional<MatchPosition> next();
    std::optional<MatchPosition> previous();

private:
    std::optional<MatchPosition> step(int by);

    QStringList _labels;
    QStringList _texts;
    QString _query;
    QList<TranscriptSearchMatch> _matches;
    int _current = -1;
};

} // namespace orvex
