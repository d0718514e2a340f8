#pragma once

#include <QEvent>
#include <QPointF>
#include <QTextEdit>

#include <functional>

class QMimeData;
class QPainter;

namespace orvex {

class ResearchMarkdown;
class SlicedTextLayout;

// The read-only text the reader selects with the mouse; taps on links and objects go to the
// widget, only when the press did not start a selection.
class ResearchTextView : public QTextEdit {
public:
    explicit ResearchTextView(ResearchMarkdown *owner);

    // The text's width is set on the document by its layout, never by the view: the view would
    // lay out all the text it is tall enough to show at once.
    SlicedTextLayout &layout() const { return *_layout; }

    // Lays the text out at the owner's width when a height asked for at another width left it
    // there.
    void layOutAtOwnerWidth();

    // Makes an edit that changes the text from the position `edit` returns on, and paints the
    // text again only from that line down: the layout's own repaint after an edit covers all of
    // the text on screen, which a stream at the bottom of a long text does not touch.
    void editFromPosition(const std::function<int()> &edit);

protected:
    // Copies keep paragraph breaks, list markers and chip symbols.
    QMimeData *createMimeDataFromSelection() const override;

    // Painting and input (hit tests, keys that move through lines) need the text at the owner's
    // width; resizes and moves while a page's layouts settle do not.
    bool event(QEvent *event) override;

    bool viewportEvent(QEvent *event) override;

    // The owner sets the width the text is laid out at: a new size only moves the scroll range,
    // instead of laying the whole text out again at the width it already has.
    void resizeEvent(QResizeEvent *event) override;

    void mousePressEvent(QMouseEvent *event) override;

    void mouseReleaseEvent(QMouseEvent *event) override;

    // One painter draws the boxes and then the text (a second painter on the viewport breaks
    // rendering into another device).
    void paintEvent(QPaintEvent *event) override;

private:
    static bool usesLayout(QEvent::Type type);

    // Table rows are objects, which the layout does not highlight: a selected row is covered with
    // the highlight.
    void paintSelectedRows(QPainter &painter, const QRectF &clip, const std::function<int()> &end);

    // Quotes, formulas and code blocks sit in boxes drawn behind their text.
    void paintBoxes(QPainter &painter, const std::function<int()> &end);

    // How far a painted box reaches around its blocks.
    static constexpr int kBoxPadding = 10;

    ResearchMarkdown *_owner;
    SlicedTextLayout *_layout;
    QPointF _pressAt;
};

} // namespace orvex
