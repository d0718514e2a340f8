#pragma once

namespace orvex::table_glyphs {

// Material Icons code points of the table widgets.
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t exportFile = 0xf090;
inline constexpr char32_t add = 0xe145;
inline constexpr char32_t arrowForward = 0xe5c8;
inline constexpr char32_t arrowUp = 0xe5d8;
inline constexpr char32_t arrowDown = 0xe5db;
inline constexpr char32_t moreVert = 0xe5d4;
inline constexpr char32_t search = 0xe8b6;

} // namespace orvex::table_glyphs
