#include "app/stock/transcripts/research/research_widgets.h"

#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QLayout>

namespace orvex {

SelectableText::SelectableText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent)
    : QLabel(text, parent), _color(color)
{
    setFont(textFont(style));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void SelectableText::paintEvent(QPaintEvent *event)
{
    // The display mode may have changed since the last paint.
    const QColor wanted = _color();
    if (palette().color(QPalette::WindowText) != wanted) {
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, wanted);
        colors.setColor(QPalette::Text, wanted);
        setPalette(colors);
    }
    QLabel::paintEvent(event);
}

StyledText *wrappedText(const QString &text, const TextStyle &style, ColorGetter color)
{
    auto *label = new StyledText(text, style, color);
    label->setMaxLines(1000);
    return label;
}

KitButton *researchButton(KitButton::Kind kind, const QString &label, char32_t glyph,
    std::function<void()> pressed, QWidget *context)
{
    auto *button = new KitButton(kind, label);
    if (glyph != 0)
        button->setGlyph(glyph, 14);
    if (pressed)
        QObject::connect(button, &QAbstractButton::clicked, context, std::move(pressed));
    return button;
}

void discardLater(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discardLater(widget);
        else if (QLayout *nested = item->layout())
            clearLayout(nested);
        delete item;
    }
}

} // namespace orvex
