/*
 * Turns text styles into fonts and line advances, and text roles into styles. Font and advance
 * lookups share one cache per thread, which is searched linearly and never emptied, so it suits a
 * small, fixed set of styles.
 */
#include "app/ui/text_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <deque>

namespace orvex {

// Chosen on the first call and kept for the whole run. The font database needs the GUI application
// object to exist by then.
QString uiFontFamily()
{
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Helvetica Neue"))
        ? QStringLiteral("Helvetica Neue")
        : QStringLiteral("Liberation Sans");
    return family;
}

namespace {

QFont makeTextFont(const TextStyle &style)
{
    QFont font(uiFontFamily());
    font.setStyleHint(QFont::SansSerif);
    // Sizes are logical pixels; points are 3/4 of them at the 96 dpi logical resolution.
    font.setPointSizeF(style.size * 0.75);
    font.setWeight(QFont::Weight(style.weight));
    font.setKerning(true);
    font.setItalic(style.italic);
    // Without spacing the font keeps its default, so no absolute spacing of 0 is set.
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

struct StyledFont {
    TextStyle style;
    QFont font;
    qreal lineAdvance;
};

// Pages make hundreds of texts in a handful of styles: each style's font and metrics are made once.
const StyledFont &styledFont(const TextStyle &style)
{
    // A deque keeps its elements in place when it grows at the end, so references returned earlier
    // stay valid; a vector would move them. Being per thread, it needs no lock.
    thread_local std::deque<StyledFont> made;
    const auto found = std::find_if(
        made.cbegin(), made.cend(), [&](const StyledFont &entry) { return entry.style == style; });
    if (found != made.cend())
        return *found;
    QFont font = makeTextFont(style);
    // A line height is a factor of the size: 12 at 1.3 gives 15.6. Without one, the font's own
    // height is used, rounded up.
    const qreal advance = style.lineHeight > 0 ? style.size * style.lineHeight
                                               : std::ceil(QFontMetricsF(font).height());
    // The font is moved only now, after it was measured.
    return made.emplace_back(StyledFont {style, std::move(font), advance});
}

} // namespace

QFont textFont(const TextStyle &style)
{
    return styledFont(style).font;
}

qreal lineAdvance(const TextStyle &style)
{
    return styledFont(style).lineAdvance;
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
        // The factor 4/3 makes the line advance exactly 16 at size 12, where 1.3 would give 15.6.
        return {12, 400, 0, 4.0 / 3.0};
    case TextRole::bodySmall:
        return {11, 400, 0, kLine};
    case TextRole::labelLarge:
        return {12, 600, 0, kLine};
    case TextRole::labelMedium:
        return {11, 500, 0, kLine};
    case TextRole::labelSmall:
        return {10, 500, 0, kLine};
    // Roles without a case of their own share this largest style.
    default:
        return {15, 600, 0, kLine};
    }
}

} // namespace orvex
