/*
 * Names the code points used for the page's icons, so callers share one constant for each glyph.
 * They show the intended picture only when drawn with that icon font.
 */
#pragma once

// The Material Icons glyphs of the Panels page.
namespace orvex::panels_icons {

inline constexpr char32_t add = 0xE145;
inline constexpr char32_t archive = 0xE149;
inline constexpr char32_t arrowDropDown = 0xE5C5;
inline constexpr char32_t close = 0xE5CD;
inline constexpr char32_t closeFull = 0xF1CF;
inline constexpr char32_t dashboard = 0xE871;
inline constexpr char32_t deleteForever = 0xE872;
inline constexpr char32_t exportMemo = 0xE2C4;
inline constexpr char32_t more = 0xE5D4;
inline constexpr char32_t openInFull = 0xF1CE;
inline constexpr char32_t panels = 0xE8F1;
inline constexpr char32_t warning = 0xE002;

} // namespace orvex::panels_icons
