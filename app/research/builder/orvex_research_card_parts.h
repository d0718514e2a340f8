#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

// Small pieces the builder's preflight and preparation cards are made of.
namespace orvex {

class KitButton;
class StyledText;

// The glyphs of the builder's disclosure controls.
inline constexpr char32_t kBuilderExpandMoreGlyph = 0xE5CF;
inline constexpr char32_t kBuilderExpandLessGlyph = 0xE5CE;

// A text that wraps onto as many lines as it needs.
ORVEX_APP_EXPORT StyledText *builderText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent = nullptr);
// A wrapping plain text the user can select and copy.
ORVEX_APP_EXPORT QLabel *selectableBuilderText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent = nullptr);
// A column without margins, its items at the top left.
ORVEX_APP_EXPORT QVBoxLayout *builderColumn(QWidget *widget, int spacing);
// Hides `content` and lets `toggle` show and hide it, its glyph pointing the way it will go.
ORVEX_APP_EXPORT void builderDisclosure(KitButton *toggle, QWidget *content);

// The object elements of the array under `key`; anything else there reads as none.
ORVEX_APP_EXPORT std::vector<const json::Object *> builderObjectsIn(
    const json::Object &object, std::string_view key);

// A rounded box filled and bordered with palette colours at their own opacities; the colours are
// read when it paints.
class ORVEX_APP_EXPORT TintedBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        ColorGetter fill = &surface;
        qreal fillOpacity = 1;
        ColorGetter border = &line;
        qreal borderOpacity = 1;
        qreal radius = 6;
    };

    explicit TintedBox(const Look &look, QWidget *parent = nullptr);
    void setLook(const Look &look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look _look;
};

} // namespace orvex
