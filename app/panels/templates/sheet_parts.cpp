/*
 * Builds the pieces shared by the sheets: a checkable choice box, a scroll area without sideways
 * scrolling and a footer row with two buttons. The choice box puts its texts and glyph into a
 * layout as child widgets, answers Qt's size questions from that layout, and paints only its frame
 * and radio mark itself. The checked state is the button's own; toggling it triggers a repaint in
 * the other colours. Callers place the pieces and connect the clicks.
 */
#include "app/panels/templates/sheet_parts.h"

#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/plain_scroll_area.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace orvex {

namespace {

// Used twice: the constructor keeps this much room before the texts and paintEvent draws the mark
// in it.
constexpr int kRadioSize = 14;

QColor accentTint()
{
    QColor tint = accent();
    tint.setAlphaF(0.09);
    return tint;
}

} // namespace

PanelChoiceButton::PanelChoiceButton(
    const QString &title, const QString &description, const Look &look, QWidget *parent)
    : QAbstractButton(parent), _look(look), _column(new QVBoxLayout)
{
    setCheckable(true);
    // The boxes do not uncheck each other, and a click on a checked one unchecks it, unless the
    // owner groups them.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    auto *row
        = new QBoxLayout(look.stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    row->setContentsMargins(10, 8, 10, 8);
    // The texts wrap to the width the sheet gives, so their longest line sets no minimum.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setSpacing(look.stacked ? 4 : 8);
    // Box layouts add no spacing beside a spacer: the gap after the mark is part of it.
    if (look.radio)
        row->addSpacing(kRadioSize + 8);
    else if (look.glyph)
        row->addWidget(new IconGlyph(look.glyph, 18, &accent), 0, Qt::AlignLeft | Qt::AlignTop);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(2);
    auto *titleText = new StyledText(title, {13, 600}, &ink);
    titleText->setMaxLines(2);
    // Presses go to the button beneath, so the whole box is clickable.
    titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the width hint lets a long title wrap instead of widening the box.
    titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _column->addWidget(titleText);
    if (!description.isEmpty()) {
        auto *line = new StyledText(description, {12, 400, 0, 1.3}, &muted);
        line->setMaxLines(3);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        _column->addWidget(line);
    }
    // The stretch gives the texts all remaining width. Nesting the column here also makes them
    // children of the button, which then owns them.
    row->addLayout(_column, 1);
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QSize PanelChoiceButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize PanelChoiceButton::minimumSizeHint() const
{
    // Its texts wrap, so the sheet's width decides and never the longest line.
    return {0, layout()->minimumSize().height()};
}

// Needed with hasHeightForWidth(): a narrower box wraps its texts into more lines and must grow
// taller.
int PanelChoiceButton::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

void PanelChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), isChecked() ? accentTint() : surface(),
        isChecked() ? accent() : line(), 6);
    // A glyph is a child widget and paints itself; only the radio mark is drawn here.
    if (!_look.radio)
        return;
    // The ring spans 10.5 to 23.5 in both directions, starting at the row's left margin of 10;
    // with the gap of 8 the texts begin at 32.
    const QRectF mark(10.5, 10.5, kRadioSize - 1, kRadioSize - 1);
    painter.setPen(QPen(isChecked() ? accent() : lineStrong(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        // Insetting the 13 wide ring by 3.5 on each side leaves a dot 6 wide.
        painter.drawEllipse(mark.adjusted(3.5, 3.5, -3.5, -3.5));
    }
}

QScrollArea *sheetScrollArea(QWidget *content, bool resizable)
{
    QScrollArea *scroll = plainScrollArea(content, resizable);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// The row has no parent yet, so the caller must place it; it owns both buttons, and neither is
// connected here.
SheetFooter sheetFooter(
    const QString &cancelKey, const QString &confirmLabel, const QString &confirmKey)
{
    auto *row = new QWidget;
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new KitButton(KitButton::Kind::outlined, QStringLiteral("Cancel"));
    cancel->setObjectName(cancelKey);
    cancel->setBorderColor(&line);
    auto *confirm = new KitButton(KitButton::Kind::filled, confirmLabel);
    confirm->setObjectName(confirmKey);
    confirm->setAccessibleName(confirmKey);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    return {row, cancel, confirm};
}

} // namespace orvex

#include "moc_sheet_parts.cpp"
