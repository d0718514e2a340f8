#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>

namespace orvex {

enum class TranscriptBlockType { h1, h2, h3, speaker, paragraph };

// One piece of a call's text: a heading, a speaker's turn or a paragraph.
struct TranscriptBlock {
    TranscriptBlockType type = TranscriptBlockType::paragraph;
    // The heading, the words of the turn or the paragraph, still with its inline markers.
    QString text;
    // The speaker's name of a turn, else empty.
    QString speaker;

    bool operator==(const TranscriptBlock &) const = default;
};

// A run of shown text and how it is emphasised.
struct InlineRun {
    QString text;
    bool bold = false;
    bool italic = false;

    bool operator==(const InlineRun &) const = default;
};

// Cuts the backend's Markdown-with-HTML text into blocks, one per non-empty line; a speaker-name
// span always starts a line of its own.
ORVEX_APP_EXPORT QList<TranscriptBlock> parseTranscriptBlocks(const QString &content);

// "**x**" in bold and "*x*" in italics, the markers dropped; everything else as written.
ORVEX_APP_EXPORT QList<InlineRun> inlineRuns(const QString &text);

// The text a block shows: headings as written, turns and paragraphs without inline markers.
// Search hits are counted in this text.
ORVEX_APP_EXPORT QString shownText(const TranscriptBlock &block);

// The label a turn shows, "<speaker>:".
ORVEX_APP_EXPORT QString speakerLabel(const TranscriptBlock &block);

} // namespace orvex
