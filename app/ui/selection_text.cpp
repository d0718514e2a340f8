/*
 * Turns a cursor's selection into plain text that keeps the spacing of the blocks it covers.
 * selectionCopyText walks the document's blocks from the one holding the selection's start, clips
 * each to the selection, lets blockText produce its characters and puts the result of
 * separatorBetween between neighbours. Format properties on the blocks and characters steer both
 * helpers, so the code that fills a document decides how it is copied.
 */
#include "app/ui/selection_text.h"

#include <QTextBlock>
#include <QTextDocument>

namespace orvex {

namespace {

QString separatorBetween(const QTextBlock &previous, const QTextBlock &next)
{
    const QTextBlockFormat before = previous.blockFormat();
    const QTextBlockFormat after = next.blockFormat();
    // Two blocks without a group would compare equal here, so an invalid value is tested first and
    // gives a blank line.
    const QVariant group = before.property(selectionGroupProperty);
    if (!group.isValid() || group != after.property(selectionGroupProperty))
        return QStringLiteral("\n\n");
    return QStringLiteral("\n");
}

// The characters of `block` between `from` and `to` (document positions).
QString blockText(const QTextBlock &block, int from, int to)
{
    QString text;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = qMax(from, fragment.position());
        const int end = qMin(to, fragment.position() + fragment.length());
        if (start >= end)
            continue;
        // A replacement is copied whole, even when the selection covers only part of its fragment.
        const QVariant copyAs = fragment.charFormat().property(selectionCopyAsProperty);
        text += copyAs.isValid() ? copyAs.toString()
                                 : fragment.text().mid(start - fragment.position(), end - start);
    }
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

} // namespace

QString selectionCopyText(const QTextCursor &selection)
{
    if (!selection.hasSelection())
        return {};
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString text;
    QTextBlock previous;
    for (QTextBlock block = selection.document()->findBlock(start);
         block.isValid() && block.position() < end; block = block.next()) {
        const int from = qMax(start, block.position());
        // A block's length counts its closing separator, which is left out here.
        const int to = qMin(end, block.position() + block.length() - 1);
        // Empty blocks outside any group only hold layout (rules, room around tables).
        if (block.length() == 1 && !block.blockFormat().hasProperty(selectionGroupProperty))
            continue;
        if (previous.isValid())
            text += separatorBetween(previous, block);
        text += blockText(block, from, to);
        // Skipped blocks never become `previous`, so they add no separator of their own.
        previous = block;
    }
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace orvex
