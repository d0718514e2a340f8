#pragma once

#include "app/app_export.h"
#include "app/shared/page_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QLabel>

#include <functional>

class QBoxLayout;

namespace orvex {

class StyledText;

// Text the user can select and copy, wrapping, in a palette colour read when it paints.
class ORVEX_APP_EXPORT SelectableText : public QLabel {
    Q_OBJECT
public:
    SelectableText(
        const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _color;
};

// The installed icon font's glyph for a code point these views name.
ORVEX_APP_EXPORT char32_t researchIcon(char32_t codePoint);
// A wrapping, read-only text.
ORVEX_APP_EXPORT StyledText *wrappedText(
    const QString &text, const TextStyle &style, ColorGetter color);
// A kit button with a glyph, calling `pressed`.
ORVEX_APP_EXPORT KitButton *researchButton(KitButton::Kind kind, const QString &label,
    char32_t glyph, std::function<void()> pressed, QWidget *context);

} // namespace orvex
