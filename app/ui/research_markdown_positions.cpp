/*
 * Maps positions in a laid out document to places on screen and back to table content. The
 * rectangle of an inline object comes from its text line, and a point within a table row is made
 * relative to that rectangle before the table looks up the run there.
 */
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_objects.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>

namespace orvex {

QRectF researchObjectRect(QTextDocument &document, int position)
{
    // Asking for the size makes the layout finish, so that the block's lines exist.
    document.documentLayout()->documentSize();
    const QTextBlock block = document.findBlock(position);
    const QTextLayout *layout = block.layout();
    if (!block.isValid() || !layout)
        return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const qreal left = line.cursorToX(inBlock);
    return QRectF(layout->position() + QPointF(left, line.y()),
        QSizeF(line.cursorToX(inBlock + 1) - left, line.height()));
}

std::optional<MarkdownInline> researchTableRunAt(
    QTextDocument &document, int position, QPointF point)
{
    QTextCursor cursor(&document);
    // A cursor reports the format of the character before it, so it has to stand just after the
    // object.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    if (ResearchObject(format.intProperty(researchObjectProperty)) != ResearchObject::tableRow)
        return std::nullopt;
    ResearchTable *table
        = ResearchObjectPainter::of(document).table(format.intProperty(researchTableProperty));
    if (!table)
        return std::nullopt;
    return table->runAt(format.intProperty(researchTableRowProperty),
        point - researchObjectRect(document, position).topLeft());
}

} // namespace orvex
