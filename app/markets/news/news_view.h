#pragma once

#include "app/app_export.h"
#include "app/markets/news_quote.h"

#include <QString>

#include <optional>

namespace orvex {

// The two feeds of the news page, in tab order.
enum class NewsTab { stock, market };

ORVEX_APP_EXPORT QString newsTabName(NewsTab tab);
ORVEX_APP_EXPORT QString newsTabLabel(NewsTab tab);

// Card columns for a content width: each column needs 400 and a 16 gap, the last gap virtual.
ORVEX_APP_EXPORT int newsColumnsFor(int width);

// A ticker chip's fill by the sign of its change percent.
enum class NewsChipTone { plain, up, down };
ORVEX_APP_EXPORT NewsChipTone newsChipTone(const std::optional<NewsQuote> &quote);

// What an empty feed says and offers.
struct NewsEmptyText {
    QString title;
    QString message;
    // "Load older news" when older pages remain, else "Refresh".
    bool offersOlder = false;
};
ORVEX_APP_EXPORT NewsEmptyText newsEmptyText(NewsTab tab, bool hasMore);

// The footer under the cards, first matching state wins.
enum class NewsFooter { expired, moreFailed, loadingMore, end, none };
ORVEX_APP_EXPORT NewsFooter newsFooter(
    bool expired, bool moreFailed, bool loadingMore, bool hasMore);

} // namespace orvex
