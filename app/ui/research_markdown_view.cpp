/*
 * Shows a research document in a read-only text edit but paints it itself: boxes first, then the
 * text with its selection, then a tint over selected table rows. Measuring may leave the document
 * at another width, so events that depend on line positions first bring it back to the owner's. A
 * release that counts as a tap is resolved to a link or to a position in the document and handed
 * to the owner. Scroll values link the two coordinate systems: the viewport's, in which events
 * arrive, and the document's, in which the layout answers.
 */
#include "app/ui/research_markdown_view.h"

#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/selection_text.h"
#include "app/ui/sliced_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>

#include <optional>

namespace orvex {

ResearchTextView::ResearchTextView(ResearchMarkdown *owner)
    : QTextEdit(owner), _owner(owner), _layout(new SlicedTextLayout(*document()))
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The owner sets the width the text is laid out at, whether or not the view is shown.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The text is laid out at a set width from the top: a taller view paints only its new
    // part (a new width lays the text out again, which repaints it all).
    setAttribute(Qt::WA_StaticContents);
    viewport()->setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Laid out for no device, text is measured at the application's resolution instead of
    // asking the widget's screen for it at every run of text, which costs more than the run.
    document()->documentLayout()->setPaintDevice(nullptr);
}

void ResearchTextView::layOutAtOwnerWidth()
{
    _layout->setWidth(_owner->width());
}

void ResearchTextView::editFromPosition(const std::function<int()> &edit)
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    int from = 0;
    {
        // Blocks the layout's signals for the edit alone, and all of them: documentSizeChanged is
        // silenced along with the repaint request, so a new height is not reported through it.
        const QSignalBlocker quiet(layout);
        from = edit();
    }
    const QTextBlock block = document()->findBlock(from);
    // A position outside the document or a null page size leaves this at 0, and the view is
    // repainted from the top of the document. A block without a valid line at the position falls
    // back to the block's own top.
    qreal top = 0;
    if (block.isValid() && !document()->pageSize().isNull()) {
        top = layout->blockBoundingRect(block).top();
        const QTextLine line = block.layout()->lineForTextPosition(from - block.position());
        if (line.isValid())
            top += line.y();
    }
    viewport()->update(
        0, int(top) - verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

QMimeData *ResearchTextView::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(selectionCopyText(textCursor()));
    return data;
}

bool ResearchTextView::event(QEvent *event)
{
    // Without a frame the view itself draws nothing: only its viewport paints.
    if (event->type() == QEvent::Paint)
        return true;
    // Must come before the base handler, which works with the lines as it finds them.
    if (usesLayout(event->type()))
        layOutAtOwnerWidth();
    return QTextEdit::event(event);
}

bool ResearchTextView::viewportEvent(QEvent *event)
{
    if (usesLayout(event->type()))
        layOutAtOwnerWidth();
    return QTextEdit::viewportEvent(event);
}

void ResearchTextView::resizeEvent(QResizeEvent *event)
{
    // A change from 400 by 300 to 500 by 320 is passed on as one from 500 by 300, so the base
    // class sees only the height change.
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QTextEdit::resizeEvent(&sameWidth);
}

void ResearchTextView::mousePressEvent(QMouseEvent *event)
{
    _pressAt = event->position();
    QTextEdit::mousePressEvent(event);
}

void ResearchTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes its own handling first, because a tap may rebuild the document, for
    // example when it requests a picture.
    QTextEdit::mouseReleaseEvent(event);
    // A move of 2 across and 2 down sums to 4 and is still a tap; 3 and 2 make 5 and are not.
    if (event->button() != Qt::LeftButton || (event->position() - _pressAt).manhattanLength() > 4)
        return;
    const QString href = anchorAt(event->position().toPoint());
    if (!href.isEmpty()) {
        _owner->tapLink(href);
        return;
    }
    // `anchorAt` takes viewport coordinates, but the layout's hit test and `tapTableAt` work in
    // document coordinates, so the scroll values are added.
    const QPointF point
        = event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    // A hit test returns a position between characters. On the right half of an object at 7 it
    // gives 8, so the position before is tried as well. The first object found takes the tap.
    for (const int candidate : {position, position - 1}) {
        const auto format = researchObjectAt(document(), candidate);
        if (!format)
            continue;
        if (ResearchObject(format->intProperty(researchObjectProperty)) == ResearchObject::tableRow)
            _owner->tapTableAt(candidate, point);
        else
            _owner->tapObjectAt(candidate);
        return;
    }
}

void ResearchTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // From here on the painter, the clip and the layout share document coordinates.
    painter.translate(-offset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, ink());
    context.clip = QRectF(event->rect()).translated(offset);
    painter.setClipRect(context.clip);
    // Boxes and rows below the painted area are not asked where they are: that would lay out
    // the text down to them. A box starts its padding above its first block. Where that is, is
    // asked only of a text with boxes or a selection: finding it walks the text's lines.
    std::optional<int> end;
    // Worked out at most once per paint and shared by both passes. A clip ending at 500 asks at
    // 510. The hit is fuzzy so that a point below or beside the text still gives the nearest
    // position; an exact miss would give -1 and stop the box pass at its first box.
    const auto paintedEnd = [&] {
        if (!end)
            end = document()->documentLayout()->hitTest(
                QPointF(0, context.clip.bottom() + kBoxPadding), Qt::FuzzyHit);
        return *end;
    };
    paintBoxes(painter, paintedEnd);
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
    paintSelectedRows(painter, context.clip, paintedEnd);
}

// Events not listed are handled at whatever width the text was last measured, so a new kind of
// input that hit-tests the text needs a case here.
bool ResearchTextView::usesLayout(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

void ResearchTextView::paintSelectedRows(
    QPainter &painter, const QRectF &clip, const std::function<int()> &end)
{
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return;
    QColor highlight = palette().color(QPalette::Highlight);
    // Half transparent, because it is painted over the row and its cells must stay readable.
    highlight.setAlphaF(0.5f);
    // The first block may begin before the selection does. For a selection from 12 to 20, a row at
    // 10 is skipped, one at 12 is tinted and one at 20 ends the loop. `end()` is tested last, so
    // the hit test is made only for a block within the selection.
    for (QTextBlock block = document()->findBlock(selection.selectionStart()); block.isValid()
         && block.position() < selection.selectionEnd() && block.position() <= end();
         block = block.next()) {
        const auto format = researchObjectAt(document(), block.position());
        if (block.position() < selection.selectionStart() || !format
            || ResearchObject(format->intProperty(researchObjectProperty))
                != ResearchObject::tableRow)
            continue;
        const QRectF row = researchObjectRect(*document(), block.position());
        if (row.intersects(clip))
            painter.fillRect(row, highlight);
    }
}

// Neighbouring blocks with the same non-zero box id are merged into one rectangle, which `flush`
// paints once the id changes. Ids 0, 3, 3, 5 give one box around the two middle blocks and another
// for the last. The walk starts at the top of the document because a box may begin above the
// painted area.
void ResearchTextView::paintBoxes(QPainter &painter, const std::function<int()> &end)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    QRectF box;
    int boxId = 0;
    ResearchBox kind = ResearchBox::quote;
    const auto flush = [&] {
        if (!boxId)
            return;
        const bool quote = kind == ResearchBox::quote;
        // A quote whose blocks start at 30 gets an area from 17: a bar 3 wide, then 10 of padding.
        // Other boxes reach out 11 on each side, the extra 1 being their border.
        const QRectF area = box.adjusted(-kBoxPadding - (quote ? 3 : 1), -kBoxPadding,
            kBoxPadding + (quote ? 0 : 1), kBoxPadding);
        if (quote) {
            painter.fillRect(area, paper());
            painter.fillRect(QRectF(area.left(), area.top(), 3, area.height()), accent());
        } else {
            painter.setPen(QPen(line(), 1));
            painter.setBrush(paper());
            // The half-pixel inset centres the 1-pixel pen on whole pixels, which keeps the
            // straight edges sharp.
            painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        boxId = 0;
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const int id = format.intProperty(researchBoxProperty);
        if (id != boxId) {
            flush();
            // Tested only where the id changes: a box that has begun is followed through to its
            // last block even below the painted area, since its border needs the full height.
            if (block.position() > end())
                break;
        }
        if (!id)
            continue;
        QRectF rect = layout->blockBoundingRect(block);
        // Stretched to the full text width, so a box is equally wide whatever the length of its
        // lines.
        rect.setRight(document()->textWidth() - format.rightMargin());
        rect.setLeft(rect.left() + format.leftMargin());
        box = boxId ? box.united(rect) : rect;
        boxId = id;
        kind = ResearchBox(format.intProperty(researchBoxKindProperty));
    }
    // Paints a box that runs to the end of the document; after the `break` above no box is open
    // and this does nothing.
    flush();
    painter.restore();
}

} // namespace orvex
