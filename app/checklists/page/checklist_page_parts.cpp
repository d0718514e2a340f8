/*
 * Building blocks for the checklist widgets: a box that paints its look and reports clicks, makers
 * of text and chips, columns without spacing, and helpers that empty or show a layout. A card or
 * cell is rebuilt by clearing its column and adding new widgets, followed by showChecklistLayout()
 * where they must appear at once. Since a click can start such a rebuild, ChecklistBox treats its
 * clicked() signal as a point after which it may no longer exist.
 */
#include "app/checklists/page/checklist_page_parts.h"

#include "app/ui/box_painting.h"
#include "app/ui/plain_scroll_area.h"
#include "app/ui/styled_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvex {

namespace {

class GrowingColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    void setGeometry(const QRect &rect) override
    {
        // Takes the larger of the needed and the least height. For a scroll area's own widget in a
        // viewport 600 high, content needing 450 gets 600 and content needing 800 gets 800,
        // whatever old height `rect` still carries.
        const int needed
            = hasHeightForWidth() ? heightForWidth(rect.width()) : minimumSize().height();
        QVBoxLayout::setGeometry(
            QRect(rect.topLeft(), QSize(rect.width(), std::max(leastHeight(rect), needed))));
    }

private:
    // A scroll area makes its widget as tall as its viewport at least; a column in a widget that
    // is not a scroll area's keeps the height it is given.
    int leastHeight(const QRect &rect) const
    {
        const QWidget *widget = parentWidget();
        const QWidget *viewport = widget ? widget->parentWidget() : nullptr;
        const auto *scroll
            = viewport ? qobject_cast<const QScrollArea *>(viewport->parentWidget()) : nullptr;
        // QScrollArea keeps its widget inside a viewport, so the area is two parents up. If the
        // area does not resize this very widget, the viewport's height says nothing about the
        // column.
        if (scroll && scroll->widget() == widget && scroll->widgetResizable())
            return viewport->height();
        return rect.height();
    }
};

QVBoxLayout *withoutSpacing(QVBoxLayout *column, QMargins margins)
{
    column->setContentsMargins(margins);
    column->setSpacing(0);
    return column;
}

} // namespace

ChecklistBox::ChecklistBox(Look look, QWidget *parent) : QWidget(parent), _look(look)
{
}

void ChecklistBox::setLook(Look look)
{
    _look = look;
    update();
}

// Replaces whatever cursor and focus policy the box had. With TabFocus the box can be reached by
// keyboard, but a click does not take the focus from another widget.
void ChecklistBox::setTappable(bool tappable)
{
    _tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
}

void ChecklistBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), _look.fill ? _look.fill() : Qt::transparent,
        _look.border ? _look.border() : Qt::transparent, _look.radius, _look.borderWidth);
}

void ChecklistBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the box and let go outside does not count as a click.
    if (_tappable && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint())) {
        // A click often rebuilds the list this box is in, deleting it.
        const QPointer<ChecklistBox> self(this);
        Q_EMIT clicked();
        if (!self)
            return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ChecklistBox::keyPressEvent(QKeyEvent *event)
{
    // Nothing follows the signal in this branch, so a box deleted by its own click is not touched
    // again.
    if (_tappable && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return))
        Q_EMIT clicked();
    else
        QWidget::keyPressEvent(event);
}

StyledText *checklistText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent)
{
    auto *label = new StyledText(text, style, color, parent);
    label->setMaxLines(400);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

ChecklistBox *checklistChip(const QString &text, const TextStyle &style, ColorGetter foreground,
    ChecklistBox::Look look, QMargins padding)
{
    auto *chip = new ChecklistBox(look);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(padding);
    row->addWidget(new StyledText(text, style, foreground));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QVBoxLayout *checklistColumn(QWidget *widget, QMargins margins)
{
    return withoutSpacing(new QVBoxLayout(widget), margins);
}

QVBoxLayout *checklistGrowingColumn(QWidget *widget, QMargins margins)
{
    return withoutSpacing(new GrowingColumn(widget), margins);
}

QWidget *checklistScrolled(QWidget *content)
{
    return plainScrollArea(content);
}

void clearChecklistLayout(QBoxLayout *layout)
{
    // Each item is taken out before its widget is deleted, so the layout holds no entry for a dead
    // widget. Deletion is immediate: pointers the caller kept to these widgets are invalid on
    // return.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        if (auto *nested = qobject_cast<QBoxLayout *>(item->layout()))
            clearChecklistLayout(nested);
        delete item;
    }
}

void showChecklistLayout(QBoxLayout *layout)
{
    // Each widget shown lays out its parent and every layout above it at once, the run's column
    // of cards among them: the layout is held while its widgets are shown, then laid out once.
    layout->setEnabled(false);
    for (int index = 0; index < layout->count(); ++index) {
        QWidget *widget = layout->itemAt(index)->widget();
        // Qt sets this attribute once a widget has been shown or hidden by a call, so one hidden
        // on purpose, such as an empty progress line, stays hidden.
        if (widget && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    }
    layout->setEnabled(true);
    // Goes up to the window, or stops at the first parent that is hidden or has no layout.
    for (QWidget *parent = layout->parentWidget();
         parent && parent->isVisible() && parent->layout(); parent = parent->parentWidget()) {
        parent->layout()->activate();
        if (parent->isWindow())
            break;
    }
}

} // namespace orvex

#include "moc_checklist_page_parts.cpp"
