/*
 * Turns parsed transcript blocks into a text document and marks search hits in it. Building
 * returns one span per block, saying where its label and text start; the highlighter uses these
 * spans to turn a match's block and offset into a document position. Hits are laid over the text
 * as layout formats, so the document's own content and formats stay as built and marks can be
 * removed without a rebuild.
 */
#include "app/stock/transcripts/transcript_document.h"

#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <limits>

namespace orvex {

namespace {

constexpr qreal kBodySize = 13.5;

// Only what differs from the document's body font and the view's text colour: a format with few
// properties is cheap to look up at every insert.
QTextCharFormat sized(qreal pixelSize, int weight)
{
    QTextCharFormat format;
    // Fonts here are set in points: 0.75 is 72 / 96, so 15 pixels at 96 dpi become 11.25 points.
    format.setFontPointSize(pixelSize * 0.75);
    format.setFontWeight(weight);
    return format;
}

QTextCharFormat weighted(int weight)
{
    QTextCharFormat format;
    format.setFontWeight(weight);
    return format;
}

QTextCharFormat slanted()
{
    QTextCharFormat format;
    format.setFontItalic(true);
    return format;
}

QTextBlockFormat blockFormat(qreal top, qreal bottom, qreal lineHeight)
{
    QTextBlockFormat format;
    format.setTopMargin(top);
    format.setBottomMargin(bottom);
    // Proportional height is given in percent, so 1.55 becomes 155.
    format.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    return format;
}

// The formats of one build, made once.
struct Looks {
    // Serves both h1 and h2, which differ only in their block margins.
    QTextCharFormat heading1 = sized(15, 700);
    QTextCharFormat heading3 = sized(14, 600);
    // Left empty on purpose of inheritance: such text takes the document's default font and the
    // view's colour.
    QTextCharFormat body;
    QTextCharFormat bold = weighted(700);
    QTextCharFormat italic = slanted();
    QTextCharFormat label = speakerLabelFormat(false);
    QTextBlockFormat heading1Block = blockFormat(10, 8, 1.3);
    QTextBlockFormat heading2Block = blockFormat(10, 14, 1.3);
    QTextBlockFormat heading3Block = blockFormat(14, 6, 1.3);
    QTextBlockFormat turnBlock = blockFormat(16, 6, 1.55);
    QTextBlockFormat paragraphBlock = blockFormat(0, 10, 1.55);
};

// Appends blocks and text through one cursor. The edit block opened in the constructor closes in
// the destructor, so the document settles when the builder goes out of scope.
class Builder {
public:
    // One edit: the cursor does not lay a block out after each insert.
    explicit Builder(QTextDocument &document) : _cursor(&document) { _cursor.beginEditBlock(); }
    ~Builder() { _cursor.endEditBlock(); }
    Q_DISABLE_COPY_MOVE(Builder)

    void start(const QTextBlockFormat &block, const QTextCharFormat &chars)
    {
        // A cleared document still has one empty block. The first start formats that one;
        // inserting another would leave a blank paragraph at the top.
        if (_fresh) {
            _cursor.setBlockFormat(block);
            _cursor.setBlockCharFormat(chars);
            _fresh = false;
        } else {
            _cursor.insertBlock(block, chars);
        }
    }

    void text(const QString &text, const QTextCharFormat &format)
    {
        _cursor.insertText(text, format);
    }

    void runs(const QString &text, const Looks &looks)
    {
        // Bold wins when a run is both bold and italic.
        for (const InlineRun &run : inlineRuns(text))
            _cursor.insertText(
                run.text, run.bold ? looks.bold : (run.italic ? looks.italic : looks.body));
    }

    int position() const { return _cursor.position(); }

private:
    QTextCursor _cursor;
    bool _fresh = true;
};

// The current hit differs from the others in fill and in weight. Weight can change the width of
// the text, so blocks with hits need a new layout.
QTextCharFormat hitFormat(bool current)
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::black));
    format.setBackground(QColor::fromRgba(current ? kCurrentHitFill : kOtherHitFill));
    format.setFontWeight(current ? 800 : 700);
    return format;
}

} // namespace

// Flashing swaps the accent text colour for ink and raises the tint behind the label from 0.08 to
// 0.15.
QTextCharFormat speakerLabelFormat(bool flashed)
{
    QTextCharFormat format = sized(13, 700);
    format.setForeground(flashed ? ink() : accent());
    QColor fill = accent();
    fill.setAlphaF(flashed ? 0.15f : 0.08f);
    format.setBackground(fill);
    return format;
}

// Replaces the document's content and returns the spans in the order of the blocks, so that a
// block's index also finds its span.
QList<TranscriptBlockSpan> buildTranscriptDocument(
    QTextDocument &document, const QList<TranscriptBlock> &blocks)
{
    document.clear();
    // The text is filled by code, so no undo history is kept for the inserts.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(textFont({kBodySize, 400}));
    // Made afresh for each build, so the label takes the accent colour in force at that time.
    const Looks looks;
    Builder build(document);
    QList<TranscriptBlockSpan> spans;
    spans.reserve(blocks.size());
    for (const TranscriptBlock &block : blocks) {
        TranscriptBlockSpan span;
        switch (block.type) {
        case TranscriptBlockType::h1:
        case TranscriptBlockType::h2:
        case TranscriptBlockType::h3: {
            const bool small = block.type == TranscriptBlockType::h3;
            const QTextCharFormat &format = small ? looks.heading3 : looks.heading1;
            build.start(block.type == TranscriptBlockType::h1 ? looks.heading1Block
                    : small                                   ? looks.heading3Block
                                                              : looks.heading2Block,
                format);
            span.textStart = build.position();
            build.text(block.text, format);
            break;
        }
        case TranscriptBlockType::speaker:
            // The label is the turn's first line; its words follow on the next.
            build.start(looks.turnBlock, looks.body);
            span.labelStart = build.position();
            build.text(speakerLabel(block), looks.label);
            // A line separator, unlike a new block, keeps label and words in one text block with
            // shared margins. With an 8-character label at 100, the separator is at 108 and the
            // text starts at 109. A turn without words gets no separator, and its text start is
            // simply the end of the label.
            if (!block.text.isEmpty())
                build.text(QString(QChar::LineSeparator), looks.body);
            span.textStart = build.position();
            build.runs(block.text, looks);
            break;
        case TranscriptBlockType::paragraph:
            build.start(looks.paragraphBlock, looks.body);
            span.textStart = build.position();
            build.runs(block.text, looks);
            break;
        }
        spans.append(span);
    }
    return spans;
}

// Keeps a reference to the document, which must outlive the highlighter, and the spans must come
// from the build of that same document.
TranscriptHighlighter::TranscriptHighlighter(
    QTextDocument &document, QList<TranscriptBlockSpan> spans)
    : _document(document), _spans(std::move(spans))
{
}

// With a label at 100 and text at 109, offset 4 means 104 in the label and 113 in the text. The
// match's block index must lie within the spans.
int TranscriptHighlighter::positionOf(const TranscriptSearchMatch &match) const
{
    const TranscriptBlockSpan &span = _spans.at(match.blockIndex);
    return int((match.inSpeakerLabel ? span.labelStart : span.textStart) + match.offset);
}

// Replaces the hits shown before. Matches in the same text block must follow one another, because
// setFormats() replaces a block's whole list and a later return to that block would drop its
// earlier hits. An index outside the list, such as -1, marks no hit as current.
void TranscriptHighlighter::show(
    const QList<TranscriptSearchMatch> &matches, int current, qsizetype length)
{
    static const QTextCharFormat currentHit = hitFormat(true);
    static const QTextCharFormat otherHit = hitFormat(false);
    // Old hits go first, but their blocks join the same touched range as the new ones, so one
    // layout update covers both.
    takeHitsAway();
    QTextBlock block;
    QList<QTextLayout::FormatRange> ranges;
    const auto flush = [&] {
        if (!block.isValid())
            return;
        block.layout()->setFormats(ranges);
        _painted.append(block);
        touch(block);
        ranges.clear();
    };
    for (int i = 0; i < matches.size(); ++i) {
        const int position = positionOf(matches.at(i));
        if (!block.isValid() || !block.contains(position)) {
            // The collected ranges belong to the block being left, so they are stored before
            // moving on.
            flush();
            block = _document.findBlock(position);
        }
        // Layout ranges count from the start of their block: a hit at 113 in a block that begins
        // at 100 starts at 13.
        ranges.append(
            {position - block.position(), int(length), i == current ? currentHit : otherHit});
    }
    // No further match follows to push out the last block. With no matches at all the block is
    // invalid and nothing is stored.
    flush();
    markTouched();
}

void TranscriptHighlighter::clear()
{
    takeHitsAway();
    markTouched();
}

void TranscriptHighlighter::takeHitsAway()
{
    // Visits just the blocks that carry hits, so the cost does not grow with the length of the
    // transcript.
    for (const QTextBlock &block : std::as_const(_painted)) {
        block.layout()->clearFormats();
        touch(block);
    }
    _painted.clear();
}

// Widens one range to take in the block. Touching 100 to 150 and then 300 to 340 gives 100 to 340,
// including the untouched text between.
void TranscriptHighlighter::touch(const QTextBlock &block)
{
    _touchedFrom = qMin(_touchedFrom, block.position());
    _touchedTo = qMax(_touchedTo, block.position() + block.length());
}

void TranscriptHighlighter::markTouched()
{
    // One change over every block whose hits changed: the layout takes them in one pass.
    if (_touchedFrom < _touchedTo)
        _document.markContentsDirty(_touchedFrom, _touchedTo - _touchedFrom);
    // Back to an empty range, with from above to, so the next touch sets both ends and a call
    // without touches marks nothing.
    _touchedFrom = std::numeric_limits<int>::max();
    _touchedTo = 0;
}

// Reads the hit back from the layout of the block at that position. The end is exclusive: a hit of
// length 5 at 113 covers 113 to 117.
std::optional<QTextCharFormat> TranscriptHighlighter::hitAt(int position) const
{
    const QTextBlock block = _document.findBlock(position);
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        const int start = block.position() + range.start;
        if (position >= start && position < start + range.length)
            return range.format;
    }
    return std::nullopt;
}

} // namespace orvex
