#pragma once

#include "app/app_export.h"
#include "app/stock/transcripts/transcript_blocks.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// Whether two spellings name one speaker: equal ignoring case, the same last name with one
// first name an initial of the other ("J. Smith", "John Smith"), or one containing the other.
ORVEX_APP_EXPORT bool isSpeakerMatch(const QString &a, const QString &b);

// A speaker's turn to show: its block, which of the speaker's turns it is (from 1), of how many.
struct SpeakerTurn {
    int blockIndex = 0;
    int occurrence = 0;
    int total = 0;

    bool operator==(const SpeakerTurn &) const = default;
};

// Walks through one speaker's turns, one further each time the same speaker is asked for, and
// back to the first when another speaker is asked for.
class ORVEX_APP_EXPORT SpeakerCycle {
public:
    std::optional<SpeakerTurn> next(const QList<TranscriptBlock> &blocks, const QString &name);
    void reset();

private:
    std::optional<QString> _lastSpeaker;
    int _index = -1;
};

} // namespace orvex
