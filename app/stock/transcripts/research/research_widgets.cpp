#include "app/stock/transcripts/research/research_widgets.h"

#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHash>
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

char32_t researchIcon(char32_t codePoint)
{
    // The framework's code points of these views, as icons of the installed font.
    static const QHash<char32_t, char32_t> map {
        {0xE156, 0xE5CA}, // check
        {0xEEAF, 0xE65F}, // auto_awesome
        {0xF045, 0xE8E8}, // fact_check: verified
        {0xE47C, 0xE88B}, // hourglass_empty
        {0xE16A, 0xE5CD}, // close
        {0xE0E1, 0xE14B}, // block
        {0xE402, 0xE836}, // radio_button_unchecked
        {0xE516, 0xE15D}, // not available: remove_circle_outline
        {0xE246, 0xE5CF}, // expand_more
        {0xE15F, 0xE5CC}, // chevron_right
        {0xE5D5, 0xE5DB}, // arrow_downward
        {0xEEA9, 0xE037}, // play_arrow
        {0xEF7F, 0xE14D}, // content_copy
        {0xEFAE, 0xE873}, // description
        {0xE2BC, 0xE244}, // format_quote
        {0xE327, 0xE88B}, // hourglass_empty
        {0xE155, 0xE0B7}, // chat
        {0xE097, 0xE5DB}, // arrow_downward
        {0xE0A0, 0xE163}, // send
        {0xE606, 0xE047}, // stop
        {0xE15A, 0xE86C}, // check_circle
        {0xE159, 0xE86C}, // check_circle
        {0xE556, 0xE8B5}, // schedule
        {0xF02A0, 0xE002}, // warning
        {0xE30B, 0xE8FD}, // help_outline
        {0xF134, 0xE880}, // find_in_page
        {0xE518, 0xE001}, // error_outline
        {0xE061, 0xE39E}, // adjust
        {0xE139, 0xE5C9}, // cancel
    };
    return map.value(codePoint, codePoint);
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
        button->setGlyph(researchIcon(glyph), 14);
    if (pressed)
        QObject::connect(button, &QAbstractButton::clicked, context, std::move(pressed));
    return button;
}

} // namespace orvex

#include "moc_research_widgets.cpp"
