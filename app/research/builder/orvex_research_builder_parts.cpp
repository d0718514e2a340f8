/*
 * Provides the shared building blocks of the builder's form: a titled step card, a choice chip and
 * a selectable card. The step lays out its title and optional subtitle, then leaves an empty body
 * layout for subclasses to fill. The pick card hands out its column in the same way and derives
 * its height from what is placed there. Both cards paint their own box and read the palette on
 * each paint.
 */
#include "app/research/builder/orvex_research_builder_parts.h"

#include "app/ui/box_painting.h"
#include "app/ui/styled_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

OrvexResearchBuilderStep::OrvexResearchBuilderStep(
    const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), _body(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    column->addWidget(new StyledText(title, {13, 600}, &ink));
    // Without a subtitle no label is added, so the body moves up and leaves no gap.
    if (!subtitle.isEmpty()) {
        auto *note = new StyledText(subtitle, {11}, &muted);
        note->setMaxLines(3);
        column->addWidget(note);
    }
    _body->setContentsMargins(0, 6, 0, 0);
    _body->setSpacing(0);
    column->addLayout(_body);
}

void OrvexResearchBuilderStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), paper(), line(), 4);
}

KitChip *orvexResearchChoiceChip(const QString &text, const QString &key)
{
    KitChipLook look;
    look.style = {12, 500};
    look.padding = QMargins(10, 5, 10, 5);
    look.foreground = &ink;
    look.selectedFill = &faintTeal;
    look.selectedForeground = &accent;
    look.disabledForeground = &muted;
    auto *chip = new KitChip(text, look);
    chip->setObjectName(key);
    return chip;
}

OrvexResearchPickCard::OrvexResearchPickCard(
    int minimumWidth, int preferredWidth, int maximumWidth, QWidget *parent)
    : QAbstractButton(parent), _column(new QVBoxLayout(this)), _preferredWidth(preferredWidth)
{
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setCursor(Qt::PointingHandCursor);
    _column->setContentsMargins(10, 10, 10, 10);
    _column->setSpacing(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapped text makes a card taller as it gets narrower, so layouts have to ask heightForWidth
    // instead of using a fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OrvexResearchPickCard::setSelected(
    bool selected, ColorGetter selectedBorder, qreal selectedBorderWidth)
{
    if (selected == _selected && selectedBorder == _selectedBorder)
        return;
    _selected = selected;
    _selectedBorder = selectedBorder;
    _selectedBorderWidth = selectedBorderWidth;
    update();
}

QSize OrvexResearchPickCard::sizeHint() const
{
    // The height belongs to the preferred width: a card preferring 200 pixels reports the height
    // its content needs at 200.
    return {_preferredWidth, heightForWidth(_preferredWidth)};
}

int OrvexResearchPickCard::heightForWidth(int width) const
{
    return _column->totalHeightForWidth(width);
}

void OrvexResearchPickCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border colour is a getter called here, so a repaint picks up the colour it returns at
    // that time.
    if (_selected)
        paintBox(painter, QRectF(rect()), faintTeal(), _selectedBorder(), 4, _selectedBorderWidth);
    else
        paintBox(painter, QRectF(rect()), surface(), line(), 4);
}

} // namespace orvex

#include "moc_orvex_research_builder_parts.cpp"
