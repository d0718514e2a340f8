/*
 * Holds the news page's display decisions as plain functions of their arguments, with no widgets
 * or stored state: tab texts, column count, chip tone, empty text and footer.
 */
#include "app/markets/news/news_view.h"

#include <algorithm>

namespace orvex {

QString newsTabName(NewsTab tab)
{
    return tab == NewsTab::stock ? QStringLiteral("stock") : QStringLiteral("market");
}

QString newsTabLabel(NewsTab tab)
{
    return tab == NewsTab::stock ? QStringLiteral("Stock News") : QStringLiteral("Market News");
}

int newsColumnsFor(int width)
{
    // Width 816 gives 832 / 416 = 2 columns, 815 still gives 1, and 1232 is the first to give 3.
    // The clamp keeps one column even at width 0.
    return std::clamp((width + 16) / 416, 1, 3);
}

NewsChipTone newsChipTone(const std::optional<NewsQuote> &quote)
{
    // A missing change percent stays plain, while a change of exactly zero is up.
    if (!quote || !quote->changePercent)
        return NewsChipTone::plain;
    return *quote->changePercent < 0 ? NewsChipTone::down : NewsChipTone::up;
}

NewsEmptyText newsEmptyText(NewsTab tab, bool hasMore)
{
    if (hasMore)
        return {QStringLiteral("No matching stories on this page"),
            QStringLiteral("Older stories may still be available."), true};
    return {tab == NewsTab::stock ? QStringLiteral("No stock news yet")
                                  : QStringLiteral("No market news yet"),
        QStringLiteral("New stories show up here as they are published."), false};
}

NewsFooter newsFooter(bool expired, bool moreFailed, bool loadingMore, bool hasMore)
{
    if (expired)
        return NewsFooter::expired;
    if (moreFailed)
        return NewsFooter::moreFailed;
    if (loadingMore)
        return NewsFooter::loadingMore;
    // The end is announced only when nothing expired, failed or is loading and no older stories
    // remain.
    return hasMore ? NewsFooter::none : NewsFooter::end;
}

} // namespace orvex
