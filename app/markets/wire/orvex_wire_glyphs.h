/*
 * Names the glyph values once for the briefings pages, typed char32_t because values above 0xFFFF,
 * such as 0xF012B, do not fit one 16-bit unit.
 */
#pragma once

// The icon code points of the briefings pages.
namespace orvex::wire_glyphs {

inline constexpr char32_t kArchiveGlyph = 0xEE82;
inline constexpr char32_t kArchivedGlyph = 0xF134;
inline constexpr char32_t kBackGlyph = 0xE092;
inline constexpr char32_t kClockGlyph = 0xF012B;
inline constexpr char32_t kDismissGlyph = 0xF647;
inline constexpr char32_t kEmptyGlyph = 0xF1B5;
inline constexpr char32_t kErrorGlyph = 0xF712;
inline constexpr char32_t kGenerateGlyph = 0xEEA9;
inline constexpr char32_t kRefreshGlyph = 0xF00E9;

} // namespace orvex::wire_glyphs
