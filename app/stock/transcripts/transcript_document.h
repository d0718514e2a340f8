#pragma once

#include "app/app_export.h"
#include "app/stock/transcripts/transcript_blocks.h"
#include "app/stock/transcripts/transcript_search.h"

#include <QList>
#include <QTextCharFormat>

class QTextDocument;

namespace orvex {

// Where each block's label and text start in the document; -1 for a block without a label.
struct TranscriptBlockSpan {
    int labelStart = -1;
    int textStart = 0;
};

// The hit colours: the current hit stands out from the others.
inline constexpr QRgb kCurrentHitFill = 0xFFFF9800;
inline constexpr QRgb kOtherHitFill = 0xFFFEF08A;

// Fills `document` with the blocks, as plain characters in formats: markup left in the text
// shows as written and loads nothing. Colours are the current palette's.
ORVEX_APP_EXPORT QList<TranscriptBlockSpan> buildTranscriptDocument(
    QTextDocument &document, const QList<TranscriptBlock> &blocks);

// The character format of a turn's label, emphasised while flashed.
ORVEX_APP_EXPORT QTextCharFormat speakerLabelFormat(bool flashed);

// Paints search hits over a built document by changing character formats, and puts back the
// formats it changed before painting the next set.
class ORVEX_APP_EXPORT TranscriptHighlighter {
public:
    TranscriptHighlighter(QTextDocument &document, QList<TranscriptBlockSpan> spans);

    // Shows `matches` of a query `length` long, `current` (an index, or -1) standing out.
    void show(const QList<TranscriptSearchMatch> &matches, int current, qsizetype length);
    // The document position where a hit starts.
    int positionOf(const TranscriptSearchMatch &match) const;
    // Puts back every format the hits changed.
    void clear();
    const QList<TranscriptBlockSpan> &spans() const { return _spans; }

private:
    struct Saved {
        int position;
        int length;
        QTextCharFormat format;
    };
    void paint(int position, int length, bool current);

    QTextDocument &_document;
    QList<TranscriptBlockSpan> _spans;
    QList<Saved> _saved;
};

} // namespace orvex
