/*
 * Builds the text, column, disclosure and box pieces shared by the builder's cards, plus a reader
 * for arrays of JSON objects. The free functions configure a widget and return it or wire it up,
 * keeping nothing themselves. `TintedBox` does hold state: its look is stored and turned into
 * colours at each paint.
 */
#include "app/research/builder/orvex_research_card_parts.h"

#include "app/research/orvex_research_json.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "app/ui/wrapped_label.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Enough for every message of these cards; longer texts end in an ellipsis.
constexpr int kWrappedLines = 40;

QColor withOpacity(ColorGetter color, qreal opacity)
{
    // Scales the colour's own alpha instead of replacing it: a colour at 0.5 with opacity 0.5 ends
    // at 0.25.
    QColor result = color();
    result.setAlphaF(result.alphaF() * opacity);
    return result;
}

} // namespace

StyledText *builderText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent)
{
    auto *widget = new StyledText(text, style, color, parent);
    widget->setMaxLines(kWrappedLines);
    return widget;
}

QLabel *selectableBuilderText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent)
{
    auto *label = new WrappedLabel(text, parent);
    // Keeps markup in the text literal, so "<b>" is shown as typed and copied the same way.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(textFont(style));
    QPalette palette = label->palette();
    // The colour is read once, here, so a later palette change does not reach this label.
    palette.setColor(QPalette::WindowText, color());
    label->setPalette(palette);
    return label;
}

QVBoxLayout *builderColumn(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return column;
}

void builderDisclosure(KitButton *toggle, QWidget *content)
{
    toggle->setGlyph(kBuilderExpandMoreGlyph);
    content->hide();
    // `content` is the connection's context, so the connection ends when it is destroyed and the
    // lambda cannot run with a dangling pointer.
    QObject::connect(toggle, &QAbstractButton::clicked, content, [toggle, content] {
        // isHidden, not isVisible: the section may be toggled before its window is shown.
        content->setHidden(!content->isHidden());
        toggle->setGlyph(content->isHidden() ? kBuilderExpandMoreGlyph : kBuilderExpandLessGlyph);
    });
}

std::vector<const json::Object *> builderObjectsIn(const json::Object &object, std::string_view key)
{
    // The pointers refer into `object` and copy nothing, so they hold only while it lives
    // unchanged.
    std::vector<const json::Object *> found;
    const json::Value *value = research::at(object, key);
    if (!value || !value->is_array())
        return found;
    for (const json::Value &element : value->get_array()) {
        // Other elements are skipped without an error: an object, a number and an object give two
        // entries, in their original order.
        if (element.is_object())
            found.push_back(&element.get_object());
    }
    return found;
}

TintedBox::TintedBox(const Look &look, QWidget *parent) : QWidget(parent), _look(look)
{
}

void TintedBox::setLook(const Look &look)
{
    _look = look;
    // Schedules a repaint; without it the old look would stay until something else caused one.
    update();
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), withOpacity(_look.fill, _look.fillOpacity),
        withOpacity(_look.border, _look.borderOpacity), _look.radius);
}

} // namespace orvex

#include "moc_orvex_research_card_parts.cpp"
