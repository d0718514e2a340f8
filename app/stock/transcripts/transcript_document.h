#pragma once

#include "app/app_export.h"
#include "app/stock/transcripts/transcript_blocks.h"
#include "app/stock/transcripts/transcript_search.h"

#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>

#include <limits>
#include <optional>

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

// Paints search hits over a built document as formats of the blocks' layouts: the document's
// text and character formats stay as built, so nothing is rebuilt and a selection copies plain
// text.
class ORVEX_APP_EXPORT TranscriptHighlighter {
public:
    TranscriptHighlighter(QTextDocument &document, QList<TranscriptBlockSpan> spans);

    // Shows `matches` of a query `length` long, `current` (an index, or -1) standing out.
    void show(const QList<TranscriptSearchMatch> &matches, int current, qsizetype length);
    // Takes every hit away.
    void clear();
    // The document position where a hit starts.
    int positionOf(const TranscriptSearchMatch &match) const;
    // The hit's format over a document position, if a hit covers it.
    std::optional<QTextCharFormat> hitAt(int position) const;
    const QList<TranscriptBlockSpan> &spans() const { return _spans; }

private:
    void takeHitsAway();
    void touch(const QTextBlock &block);
    void markTouched();

    QTextDocument &_document;
    QList<TranscriptBlockSpan> _spans;
    QList<QTextBlock> _painted;
    int _touchedFrom = std::numeric_limits<int>::max();
    int _touchedTo = 0;
};

} // namespace orvex
