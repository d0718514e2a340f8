#include "app/stock/transcripts/transcript_document.h"

#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace orvex {

namespace {

constexpr qreal kBodySize = 13.5;

QTextCharFormat charFormat(const TextStyle &style, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(textFont(style), QTextCharFormat::FontPropertiesAll);
    format.setForeground(color);
    return format;
}

QTextBlockFormat blockFormat(qreal top, qreal bottom, qreal lineHeight)
{
    QTextBlockFormat format;
    format.setTopMargin(top);
    format.setBottomMargin(bottom);
    format.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    return format;
}

// The formats of one build, made once: a format made afresh costs a lookup at every insert.
struct Looks {
    QTextCharFormat heading1 = charFormat({15, 700}, ink());
    QTextCharFormat heading3 = charFormat({14, 600}, ink());
    QTextCharFormat body = charFormat({kBodySize, 400}, ink());
    QTextCharFormat bold = charFormat({kBodySize, 700}, ink());
    QTextCharFormat italic = charFormat({kBodySize, 400, 0, 0, true}, ink());
    QTextCharFormat label = speakerLabelFormat(false);
    QTextBlockFormat heading1Block = blockFormat(10, 8, 1.3);
    QTextBlockFormat heading2Block = blockFormat(10, 14, 1.3);
    QTextBlockFormat heading3Block = blockFormat(14, 6, 1.3);
    QTextBlockFormat labelBlock = blockFormat(16, 6, 1.3);
    QTextBlockFormat turnBlock = blockFormat(0, 6, 1.55);
    QTextBlockFormat paragraphBlock = blockFormat(0, 10, 1.55);
};

class Builder {
public:
    explicit Builder(QTextDocument &document) : _cursor(&document) { }

    void start(const QTextBlockFormat &block, const QTextCharFormat &chars)
    {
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
        for (const InlineRun &run : inlineRuns(text))
            _cursor.insertText(
                run.text, run.bold ? looks.bold : (run.italic ? looks.italic : looks.body));
    }

    int position() const { return _cursor.position(); }

private:
    QTextCursor _cursor;
    bool _fresh = true;
};

} // namespace

QTextCharFormat speakerLabelFormat(bool flashed)
{
    QTextCharFormat format = charFormat({13, 700}, flashed ? ink() : accent());
    QColor fill = accent();
    fill.setAlphaF(flashed ? 0.15 : 0.08);
    format.setBackground(fill);
    return format;
}

QList<TranscriptBlockSpan> buildTranscriptDocument(
    QTextDocument &document, const QList<TranscriptBlock> &blocks)
{
    document.clear();
    document.setUndoRedoEnabled(false);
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
            build.start(looks.labelBlock, looks.label);
            span.labelStart = build.position();
            build.text(speakerLabel(block), looks.label);
            if (!block.text.isEmpty()) {
                build.start(looks.turnBlock, looks.body);
                span.textStart = build.position();
                build.runs(block.text, looks);
            } else {
                span.textStart = build.position();
            }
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

TranscriptHighlighter::TranscriptHighlighter(
    QTextDocument &document, QList<TranscriptBlockSpan> spans)
    : _document(document), _spans(std::move(spans))
{
}

int TranscriptHighlighter::positionOf(const TranscriptSearchMatch &match) const
{
    const TranscriptBlockSpan &span = _spans.at(match.blockIndex);
    return int((match.inSpeakerLabel ? span.labelStart : span.textStart) + match.offset);
}

void TranscriptHighlighter::show(
    const QList<TranscriptSearchMatch> &matches, int current, qsizetype length)
{
    clear();
    for (int i = 0; i < matches.size(); ++i)
        paint(positionOf(matches.at(i)), int(length), i == current);
}

void TranscriptHighlighter::clear()
{
    QTextCursor cursor(&_document);
    for (const Saved &saved : std::as_const(_saved)) {
        cursor.setPosition(saved.position);
        cursor.setPosition(saved.position + saved.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(saved.format);
    }
    _saved.clear();
}

void TranscriptHighlighter::paint(int position, int length, bool current)
{
    // A hit may cross runs of different formats (a bold word); each keeps its own. The pieces
    // are read before any is changed, as changing one splits the block's fragments.
    const qsizetype first = _saved.size();
    const QTextBlock block = _document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = qMax(position, fragment.position());
        const int end = qMin(position + length, fragment.position() + fragment.length());
        if (start < end)
            _saved.append({start, end - start, fragment.charFormat()});
    }
    QTextCursor cursor(&_document);
    for (qsizetype i = first; i < _saved.size(); ++i) {
        const Saved &piece = _saved.at(i);
        QTextCharFormat hit = piece.format;
        hit.setForeground(QColor(Qt::black));
        hit.setBackground(QColor::fromRgba(current ? kCurrentHitFill : kOtherHitFill));
        hit.setFontWeight(current ? 800 : 700);
        cursor.setPosition(piece.position);
        cursor.setPosition(piece.position + piece.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(hit);
    }
}

} // namespace orvex
