/*
 * Gives icon code points names by role, so that callers ask for a purpose and not a number. The
 * values lie in Unicode's Private Use Area and therefore mean something only in the icon font they
 * were chosen for; drawn in another font they give a wrong or empty glyph.
 */
#pragma once

// The glyphs of the lab's cards, notices and buttons (Material Icons code points).
namespace orvex::strategylabicons {

inline constexpr char32_t kActivityIcon = 0xE8E5;
inline constexpr char32_t kBackIcon = 0xE5C4;
inline constexpr char32_t kBlockIcon = 0xE14B;
inline constexpr char32_t kBoltIcon = 0xEA0B;
inline constexpr char32_t kCancelIcon = 0xE5C9;
// Same glyph as kCancelIcon; the separate name lets either be changed alone.
inline constexpr char32_t kCancelledIcon = 0xE5C9;
inline constexpr char32_t kCaveatsIcon = 0xE002;
inline constexpr char32_t kCheckIcon = 0xE86C;
inline constexpr char32_t kCloudOffIcon = 0xE2C1;
inline constexpr char32_t kCurveIcon = 0xE922;
inline constexpr char32_t kDisclosuresIcon = 0xE8FD;
// Shares its glyph with kCheckIcon and kRulesIcon.
inline constexpr char32_t kDoneIcon = 0xE86C;
inline constexpr char32_t kDownloadIcon = 0xE2C4;
inline constexpr char32_t kEditIcon = 0xE3C9;
inline constexpr char32_t kErrorIcon = 0xE000;
inline constexpr char32_t kHistoryIcon = 0xE889;
inline constexpr char32_t kInfoIcon = 0xE88E;
inline constexpr char32_t kLabIcon = 0xE6E1;
inline constexpr char32_t kLockIcon = 0xE897;
// Same glyph as kLabIcon.
inline constexpr char32_t kMetricsIcon = 0xE6E1;
inline constexpr char32_t kPeriodsIcon = 0xE916;
inline constexpr char32_t kPlanIcon = 0xE85D;
inline constexpr char32_t kPlayIcon = 0xE037;
inline constexpr char32_t kRefreshIcon = 0xE5D5;
inline constexpr char32_t kReportIcon = 0xE873;
inline constexpr char32_t kRulesIcon = 0xE86C;
inline constexpr char32_t kRunningIcon = 0xE863;
inline constexpr char32_t kScheduleIcon = 0xE8B5;
inline constexpr char32_t kSearchOffIcon = 0xEA76;

} // namespace orvex::strategylabicons
