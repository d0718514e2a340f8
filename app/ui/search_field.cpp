#include "app/ui/search_field.h"

#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace orvex {

namespace {

constexpr char32_t kSearchIcon = 0xE8B6;

} // namespace

SearchField::SearchField(const SearchFieldLook &look, QWidget *parent)
    : QWidget(parent), _look(look), _edit(new QLineEdit), _row(new QHBoxLayout(this))
{
    setFixedHeight(look.height);
    _edit->setFrame(false);
    _edit->setFont(textFont(look.text));
    applyTextColours();
    _edit->installEventFilter(this);
    _row->setContentsMargins(12, 0, 8, 0);
    _row->setSpacing(8);
    auto *icon = new IconGlyph(kSearchIcon, look.iconSize, &muted);
    icon->setObjectName(QStringLiteral("search-field-icon"));
    _row->addWidget(icon);
    _row->addWidget(_edit, 1);
}

// The edit writes in the current mode's ink on the field's own fill, whatever palette the window
// it sits in has (a dialog's overlay is outside the themed content).
void SearchField::applyTextColours()
{
    QPalette colours = _edit->palette();
    colours.setColor(QPalette::Text, ink());
    colours.setColor(QPalette::PlaceholderText, muted());
    colours.setColor(QPalette::Base, Qt::transparent);
    _edit->setPalette(colours);
}

void SearchField::changeEvent(QEvent *event)
{
    // The display mode changed: the theme's palette reaches every widget under it.
    if (event->type() == QEvent::PaletteChange)
        applyTextColours();
    QWidget::changeEvent(event);
}

void SearchField::addTrailing(QWidget *widget)
{
    _row->addWidget(widget);
}

bool SearchField::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return false;
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = _edit->hasFocus();
    const qreal width = focused ? 1.5 : 1.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2),
        _look.radius, _look.radius);
    painter.fillPath(path, canvas());
    painter.setPen(QPen(focused ? accent() : line(), width));
    painter.drawPath(path);
}

} // namespace orvex

#include "moc_search_field.cpp"
