/*
 * Works out, from plain numbers and ids, which section is active at a scroll position, where a
 * step or a key press leads and how many tabs fit in a width. Nothing here touches widgets; the
 * caller measures first and applies the result.
 */
#include "app/stock/page/section_navigation.h"

#include <algorithm>

namespace orvex::sections {

double spyAnchor(std::optional<double> viewportHeight)
{
    return std::clamp(viewportHeight.value_or(700) * 0.32, 140.0, 320.0);
}

std::optional<QString> spiedSection(
    const ScrollMetrics &metrics, const QList<MeasuredSection> &sections)
{
    if (sections.isEmpty())
        return std::nullopt;
    if (metrics.offset <= kSpyTopZone)
        return sections.first().id;
    if (metrics.maxExtent > 0 && metrics.offset >= metrics.maxExtent - kSpyBottomZone)
        return sections.last().id;
    const double anchor = spyAnchor(metrics.viewportHeight);
    std::optional<QString> candidate;
    double candidateTop = 0;
    // Picks the lowest card whose top has reached the anchor. A later card must be more than 1 px
    // lower to win, so of cards side by side the first in tab order is chosen.
    for (const MeasuredSection &section : sections) {
        if (!section.top || *section.top > anchor)
            continue;
        if (!candidate || *section.top > candidateTop + 1) {
            candidate = section.id;
            candidateTop = *section.top;
        }
    }
    return candidate ? candidate : sections.first().id;
}

std::optional<QString> steppedSection(const QStringList &order, const QString &active, bool forward)
{
    const qsizetype index = order.indexOf(active);
    if (index < 0)
        return std::nullopt;
    const qsizetype next = forward ? index + 1 : index - 1;
    if (next < 0 || next >= order.size())
        return std::nullopt;
    return order[next];
}

TabBarFit fitTabs(
    const QList<double> &tabWidths, double moreWidth, double hintWidth, double available)
{
    double total = 0;
    for (qsizetype i = 0; i < tabWidths.size(); ++i)
        total += tabWidths[i] + (i > 0 ? kTabGap : 0);
    if (total <= available)
        return {int(tabWidths.size()), false, total + kHintGap + hintWidth <= available};
    // Each tab must leave room for the More tab and its gap. With tabs of 50, 60 and 70, More at
    // 40 and 160 available, two tabs need 112 + 2 + 40 = 154 and fit; the third would need 226.
    int visible = 0;
    double used = 0;
    for (qsizetype i = 0; i < tabWidths.size(); ++i) {
        const double withTab = used + (i > 0 ? kTabGap : 0) + tabWidths[i];
        if (withTab + kTabGap + moreWidth > available)
            break;
        used = withTab;
        visible = int(i + 1);
    }
    return {visible, true, false};
}

double keyboardScrollTarget(
    double offset, double minExtent, double maxExtent, double viewport, bool page, bool down)
{
    const double step = page ? viewport * 0.8 : 50;
    return std::clamp(down ? offset + step : offset - step, minExtent, maxExtent);
}

} // namespace orvex::sections
