/*
 * Gives the blog widgets shared names for private-use code points, which show the intended icon
 * only in a font that maps them.
 */
#pragma once

// The icon code points of the blog pages.
namespace orvex::blog_glyphs {

inline constexpr char32_t kAdminGlyph = 0xEE53;
inline constexpr char32_t kBackGlyph = 0xE092;
inline constexpr char32_t kEmptyGlyph = 0xEEAF;
inline constexpr char32_t kErrorGlyph = 0xF712;
inline constexpr char32_t kForwardGlyph = 0xF79E;
inline constexpr char32_t kLikeGlyph = 0xF737;
inline constexpr char32_t kLikedGlyph = 0xF738;
// Same code point as kNarrationGlyph, so the article card and the narration bar show one icon.
inline constexpr char32_t kListenGlyph = 0xF7DA;
inline constexpr char32_t kNarrationGlyph = 0xF7DA;
// Values above 0xFFFF, such as this one, do not fit a single UTF-16 unit, hence char32_t for the
// constants.
inline constexpr char32_t kPauseGlyph = 0xF0052;
inline constexpr char32_t kPlayGlyph = 0xF00A1;
inline constexpr char32_t kPublishedGlyph = 0xF5FE;
inline constexpr char32_t kReadArrowGlyph = 0xF57A;
inline constexpr char32_t kReadGlyph = 0xF012B;
inline constexpr char32_t kRefreshGlyph = 0xF00E9;
inline constexpr char32_t kRetryGlyph = 0xE514;
inline constexpr char32_t kRewindGlyph = 0xF00F8;
inline constexpr char32_t kStandInGlyph = 0xEE93;
inline constexpr char32_t kBannerSubscribeGlyph = 0xF89B;
inline constexpr char32_t kFeedSubscribeGlyph = 0xF1B5;
inline constexpr char32_t kBannerSubscribedGlyph = 0xF8A7;
inline constexpr char32_t kFeedSubscribedGlyph = 0xF634;

} // namespace orvex::blog_glyphs
