#include "app/ui/long_run_breaker.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/selection_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace orvex {

namespace {

// Plain text is cut into blocks of about this many characters, at line breaks.
constexpr qsizetype kPlainBlockLength = 4000;
// In a fresh text, a paragraph break ends a block once it has this many: every block costs the
// layout of a whole text, short paragraphs stay together.
constexpr qsizetype kPlainParagraphBlockLength = 600;

// How many characters the text ends with since its last break opportunity, up to the limit.
qsizetype trailingRun(const QTextDocument &document)
{
    const QString last = document.lastBlock().text();
    qsizetype run = 0;
    for (qsizetype i = last.size() - 1; i >= 0 && run <= LongRunBreaker::kLongRunLimit; --i) {
        if (last[i].isSpace() || last[i] == LongRunBreaker::kBreak)
            break;
        ++run;
    }
    return run;
}

void appendPlainText(QTextDocument &document, QString text, qsizetype paragraphBlockLength)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // A streamed text is painted after every few words: its lines keep their shaped glyphs
    // instead of being shaped again for each paint. Set before the edit's layout, which would
    // otherwise drop them.
    const auto keepGlyphs = [&cursor] { cursor.block().layout()->setCacheEnabled(true); };
    keepGlyphs();
    const QTextCharFormat format = researchTextFormat(13);
    QTextCharFormat gap = format;
    gap.setProperty(selectionCopyAsProperty, QString());
    const QTextBlockFormat blockFormat = cursor.blockFormat();
    LongRunBreaker breaker;
    breaker.reset(trailingRun(document));
    QString pending;
    const auto flush = [&] {
        cursor.insertText(pending, format);
        pending.clear();
    };
    // Line separators inside a block lay out far faster than a block per line, but one block
    // of the whole text costs the layout more than blocks of a few thousand characters.
    qsizetype blockLength = cursor.block().length();
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.data() != text.constData()) {
            const qsizetype length = blockLength + pending.size();
            if (length > kPlainBlockLength || (line.isEmpty() && length > paragraphBlockLength)) {
                flush();
                cursor.insertBlock(blockFormat, format);
                keepGlyphs();
                blockLength = 0;
            } else {
                pending += QChar::LineSeparator;
            }
        }
        breaker.feed(
            line, [&](QStringView piece) { pending += piece; },
            [&] {
                blockLength += pending.size();
                flush();
                cursor.insertText(QString(LongRunBreaker::kBreak), gap);
            });
    }
    flush();
    cursor.endEditBlock();
}

} // namespace

void buildPlainResearchDocument(QTextDocument &document, const QString &text)
{
    prepareResearchDocument(document);
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    format.setLineHeight(165, QTextBlockFormat::ProportionalHeight);
    format.setProperty(selectionGroupProperty, 1);
    cursor.setBlockFormat(format);
    appendPlainText(document, text, kPlainParagraphBlockLength);
}

void appendPlainResearchText(QTextDocument &document, QString text)
{
    // Streamed in, each paragraph is a block of its own: a refresh lays out only the paragraph it
    // grew again.
    appendPlainText(document, std::move(text), 0);
}

} // namespace orvex
