/*
 * Makes the fonts and formats of a research text and draws its inline objects: chips, markers,
 * image buttons and table rows. A character format carries an object's kind, value and label; the
 * document layout passes that format back to the registered painter, first for a size and later
 * for the drawing. The painter keeps the font metrics and the tables, which rows refer to by
 * index. Document and painter therefore have to be cleared together before a fresh build.
 */
#include "app/ui/research_markdown_objects.h"

#include "app/ui/palette.h"
#include "app/ui/selection_text.h"
#include "app/ui/text_style.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>

namespace orvex {

namespace {

// The same number has to go into the formats and the handler registration, or the layout finds no
// painter for the objects.
constexpr int kObjectType = QTextFormat::UserObject + 0x5f;
// The "image" glyph of the Material Icons font.
constexpr char16_t kImageIcon = 0xE3F4;

} // namespace

QFont researchFont(int pixelSize, int weight, bool monospace)
{
    if (!monospace)
        return textFont({.size = qreal(pixelSize), .weight = weight});
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QTextCharFormat researchTextFormat(int pixelSize, int weight, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(researchFont(pixelSize, weight));
    format.setForeground(color);
    return format;
}

// Clearing the painter along with the text restarts table indices at 0, so no row of the new text
// can reach a table of the old one.
void prepareResearchDocument(QTextDocument &document)
{
    document.clear();
    // Nothing here is edited: keeping undo steps would only cost time and memory.
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    document.setDefaultFont(researchFont(13));
    ResearchObjectPainter::of(document).clear();
}

std::optional<QTextCharFormat> researchObjectAt(QTextDocument *document, int position)
{
    // The character count includes the final paragraph separator, which is never an object, so the
    // last position accepted is the count minus 2.
    if (position < 0 || position >= document->characterCount() - 1)
        return std::nullopt;
    QTextCursor cursor(document);
    // A cursor normally reports the format of the character before it, so the object at position 0
    // is read from position 1.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    if (!format.hasProperty(researchObjectProperty))
        return std::nullopt;
    return format;
}

// The format only marks a character as an object; Qt's layout treats it as one when the character
// is U+FFFC, the object replacement character.
QTextCharFormat researchObjectFormat(
    ResearchObject kind, const QString &value, const QString &label, const QString &copyAs)
{
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setProperty(researchObjectProperty, int(kind));
    format.setProperty(researchObjectValueProperty, value);
    format.setProperty(researchObjectLabelProperty, label);
    format.setProperty(selectionCopyAsProperty, copyAs);
    return format;
}

// The painter is found again as a child of the document, so creation and registration happen once.
// The registration belongs to the layout in place at that moment: a layout set later would not
// know the handler.
ResearchObjectPainter &ResearchObjectPainter::of(QTextDocument &document)
{
    if (auto *painter = document.findChild<ResearchObjectPainter *>())
        return *painter;
    auto *painter = new ResearchObjectPainter(&document);
    document.documentLayout()->registerHandler(kObjectType, painter);
    return *painter;
}

// Ends the life of the tables, so pointers obtained from table() must not be kept across this
// call.
void ResearchObjectPainter::clear()
{
    _tables.clear();
    _metrics.clear();
}

const QFontMetricsF &ResearchObjectPainter::metrics(int pixelSize, int weight)
{
    // Size and weight share one key, distinct while weights stay below 1000: size 12 at weight 600
    // gives 12600.
    const int key = pixelSize * 1000 + weight;
    auto it = _metrics.find(key);
    if (it == _metrics.end())
        it = _metrics.emplace(key, QFontMetricsF(researchFont(pixelSize, weight))).first;
    return it->second;
}

// Takes ownership and returns the index that the table's row formats must carry in
// researchTableProperty.
int ResearchObjectPainter::addTable(std::unique_ptr<ResearchTable> table)
{
    _tables.push_back(std::move(table));
    return int(_tables.size()) - 1;
}

// Removes the tail only, so rows of the remaining tables keep valid indices: index 2 of four
// tables leaves 0 and 1. An index out of range changes nothing.
void ResearchObjectPainter::dropTablesFrom(int index)
{
    if (index >= 0 && index < int(_tables.size()))
        _tables.erase(_tables.begin() + index, _tables.end());
}

ResearchTable *ResearchObjectPainter::table(int index) const
{
    return index >= 0 && index < int(_tables.size()) ? _tables[index].get() : nullptr;
}

// Measures with the same font sizes and weights that drawObject paints with; changing one without
// the other would clip or misplace labels.
QSizeF ResearchObjectPainter::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QString label = format.stringProperty(researchObjectLabelProperty);
    switch (ResearchObject(format.intProperty(researchObjectProperty))) {
    case ResearchObject::stockChip: {
        const QFontMetricsF &chip = metrics(11);
        // The label is drawn centred, so the extra 14 and 6 become 7 pixels at each side and 3
        // above and below.
        return {chip.horizontalAdvance(label) + 14, chip.height() + 6};
    }
    case ResearchObject::listMarker:
    case ResearchObject::taskMarker:
        return {kResearchMarkerWidth, metrics(13).height()};
    case ResearchObject::imageButton:
        // Padding of 10 at both ends, a 16 pixel icon and a gap of 6: a label 50 wide makes a
        // button 92 wide.
        return {metrics(12, 600).horizontalAdvance(label) + 20 + 16 + 6, 26};
    case ResearchObject::tableRow:
        if (ResearchTable *rows = table(format.intProperty(researchTableProperty)))
            return rows->rowSize(format.intProperty(researchTableRowProperty),
                document->textWidth() - 2 * document->documentMargin());
        break;
    }
    return {};
}

void ResearchObjectPainter::drawObject(
    QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const QString label = format.stringProperty(researchObjectLabelProperty);
    // Rows are painted by their table, before the painter state is saved here; a row whose table
    // is gone draws nothing.
    if (ResearchObject(format.intProperty(researchObjectProperty)) == ResearchObject::tableRow) {
        if (ResearchTable *rows = table(format.intProperty(researchTableProperty)))
            rows->paintRow(*painter, rect, format.intProperty(researchTableRowProperty));
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (ResearchObject(format.intProperty(researchObjectProperty))) {
    case ResearchObject::stockChip:
        painter->setPen(QPen(line(), 1));
        painter->setBrush(surface());
        // The half pixel inset centres the one pixel outline on whole pixels, which keeps it sharp
        // under antialiasing.
        painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->setFont(researchFont(11));
        painter->setPen(format.boolProperty(researchObjectDisabledProperty) ? muted() : ink());
        painter->drawText(rect, Qt::AlignCenter, label);
        break;
    case ResearchObject::listMarker: {
        // A bullet is centred, while other labels are right-aligned 6 pixels short of the edge, so
        // that numbers such as 9. and 10. line up at their ends.
        const bool ordered = label != u"•";
        painter->setFont(researchFont(13));
        painter->setPen(ink());
        painter->drawText(rect.adjusted(0, 0, ordered ? -6 : 0, 0),
            Qt::AlignVCenter | (ordered ? Qt::AlignRight : Qt::AlignHCenter), label);
        break;
    }
    case ResearchObject::taskMarker: {
        const QRectF box(rect.center().x() - 6, rect.center().y() - 6, 12, 12);
        const bool checked = format.stringProperty(researchObjectValueProperty) == u"x";
        painter->setPen(QPen(checked ? accent() : muted(), 1));
        painter->setBrush(checked ? accent() : Qt::transparent);
        painter->drawRoundedRect(box, 2, 2);
        if (checked) {
            painter->setPen(QPen(onAccent(), 1.6));
            // The tick's three points are offsets inside the 12 pixel box, so they have to be
            // scaled along with it.
            painter->drawPolyline(QList<QPointF> {box.topLeft() + QPointF(2.8, 6.2),
                box.topLeft() + QPointF(5.2, 8.6), box.topLeft() + QPointF(9.4, 3.6)});
        }
        break;
    }
    case ResearchObject::imageButton: {
        painter->setPen(QPen(lineStrong(), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        QFont icons(QStringLiteral("Material Icons"));
        icons.setPixelSize(16);
        painter->setFont(icons);
        painter->setPen(accent());
        const QRectF iconRect(rect.left() + 10, rect.center().y() - 8, 16, 16);
        painter->drawText(iconRect, Qt::AlignCenter, QString(QChar(kImageIcon)));
        painter->setFont(researchFont(12, 600));
        // The label starts 32 pixels in, past padding, icon and gap, matching the width
        // intrinsicSize reserved.
        painter->drawText(rect.adjusted(10 + 16 + 6, 0, -10, 0), Qt::AlignVCenter, label);
        break;
    }
    case ResearchObject::tableRow:
        break;
    }
    // Pen, brush, font and antialiasing go back to what they were, so they don't leak into what
    // the layout paints next.
    painter->restore();
}

} // namespace orvex

#include "moc_research_markdown_objects.cpp"
