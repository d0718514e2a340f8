#include "app/ui/text_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

namespace orvex {

QString uiFontFamily()
{
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Helvetica Neue"))
        ? QStringLiteral("Helvetica Neue")
        : QStringLiteral("Liberation Sans");
    return family;
}

QFont textFont(const TextStyle &style)
{
    QFont font(uiFontFamily());
    font.setStyleHint(QFont::SansSerif);
    // Sizes are logical pixels; points are 3/4 of them at the 96 dpi logical resolution.
    font.setPointSizeF(style.size * 0.75);
    font.setWeight(QFont::Weight(style.weight));
    font.setKerning(true);
    font.setItalic(style.italic);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

qreal lineAdvance(const TextStyle &style)
{
    if (style.lineHeight > 0)
        return style.size * style.lineHeight;
    return std::ceil(QFontMetricsF(textFont(style)).height());
}

TextStyle textRoleStyle(TextRole role)
{
    constexpr qreal kLine = 1.3;
    switch (role) {
    case TextRole::titleMedium:
        return {13, 600, 0, kLine};
    case TextRole::titleSmall:
        return {12, 600, 0, kLine};
    case TextRole::bodyLarge:
        return {13, 400, 0, kLine};
    case TextRole::bodyMedium:
        return {12, 400, 0, 4.0 / 3.0};
    case TextRole::bodySmall:
        return {11, 400, 0, kLine};
    case TextRole::labelLarge:
        return {12, 600, 0, kLine};
    case TextRole::labelMedium:
        return {11, 500, 0, kLine};
    case TextRole::labelSmall:
        return {10, 500, 0, kLine};
    default:
        return {15, 600, 0, kLine};
    }
}

} // namespace orvex
