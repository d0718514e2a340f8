/*
 * Reads the finished layout of a document and derives the width its widest line needs, margins
 * included.
 */
#include "app/ui/text_heights.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <QtMath>

namespace orvex {

std::optional<int> unwrappedTextWidth(const QTextDocument &document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    qreal widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // A paragraph not laid out yet has no lines, fails the count below and so gives no width.
        const QTextLayout &lines = *block.layout();
        // Without a wrap, a paragraph's lines end at its line breaks.
        if (text.contains(QChar::ObjectReplacementCharacter)
            || lines.lineCount() != text.count(QChar::LineSeparator) + 1)
            return std::nullopt;
        // The line positions cover only the left side, so the right margins are added here.
        const qreal right = block.blockFormat().rightMargin() + document.documentMargin();
        for (int index = 0; index < lines.lineCount(); ++index) {
            const QTextLine line = lines.lineAt(index);
            widest
                = qMax(widest, lines.position().x() + line.x() + line.naturalTextWidth() + right);
        }
    }
    // Rounded up, since a width of 128 would wrap a line that needs 128.3.
    return qCeil(widest);
}

} // namespace orvex
