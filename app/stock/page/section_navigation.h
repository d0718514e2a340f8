#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The stock page's movement between sections as pure rules: which tab the scroll position makes
// active, where J and K go, how many tabs fit in the bar.
namespace orvex::sections {

struct MeasuredSection {
    QString id;
    // Top relative to the viewport's top; none while the card is not laid out.
    std::optional<double> top;
};

struct ScrollMetrics {
    double offset = 0;
    double maxExtent = 0;
    // None when the viewport cannot be measured.
    std::optional<double> viewportHeight;
};

inline constexpr double kSpyTopZone = 25;
inline constexpr double kSpyBottomZone = 80;

// The active section for a scroll position; none when there are no sections.
ORVEX_APP_EXPORT std::optional<QString> spiedSection(
    const ScrollMetrics &metrics, const QList<MeasuredSection> &sections);
// 32 % of the viewport height (700 when unknown), kept within 140..320.
ORVEX_APP_EXPORT double spyAnchor(std::optional<double> viewportHeight);

// The section J (forward) or K (back) moves to; none at either end or when `active` is unknown.
ORVEX_APP_EXPORT std::optional<QString> steppedSection(
    const QStringList &order, const QString &active, bool forward);

struct TabBarFit {
    int visibleTabs = 0;
    bool more = false;
    bool hint = false;
};

inline constexpr double kTabGap = 2;
inline constexpr double kHintGap = 16;

// All tabs (and the hint when it fits as well), or the longest prefix of tabs that fits
// beside the More tab.
ORVEX_APP_EXPORT TabBarFit fitTabs(
    const QList<double> &tabWidths, double moreWidth, double hintWidth, double available);

// The keyboard page scroll's target: a page is 80 % of the viewport, a line 50 px.
ORVEX_APP_EXPORT double keyboardScrollTarget(
    double offset, double minExtent, double maxExtent, double viewport, bool page, bool down);

} // namespace orvex::sections
