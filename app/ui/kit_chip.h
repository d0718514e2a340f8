#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QAbstractButton>
#include <QMargins>

namespace orvex {

// How a chip looks; the colours are read when it paints.
struct KitChipLook {
    // The caption's style; a selected chip sets it at `selectedWeight`.
    TextStyle style {11, 500};
    int selectedWeight = 600;
    QMargins padding;
    ColorGetter foreground = &muted;
    ColorGetter selectedFill = &surface;
    ColorGetter selectedForeground = &accent;
    // How far the selected fill stays inside the chip's edge.
    QMarginsF fillInset;
    // An unselected chip that is disabled shows in this colour (its own if none) at this opacity.
    ColorGetter disabledForeground = nullptr;
    qreal disabledOpacity = 0.35;
};

// A pressable caption or glyph of a strip of choices; the selected one sits on a rounded fill.
class ORVEX_APP_EXPORT KitChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit KitChip(const QString &text, const KitChipLook &look = {}, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    void setForeground(ColorGetter color);
    // Shows a glyph of `size` in place of the caption, in at least 22 by 22.
    void setGlyph(char32_t glyph, qreal size);
    // The colour the caption or glyph is painted in now.
    QColor foregroundNow() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    KitChipLook _look;
    char32_t _glyph = 0;
    qreal _glyphSize = 0;
    bool _selected = false;
};

} // namespace orvex
