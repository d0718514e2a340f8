/*
 * Builds a feed page from the backend's answer, handing stories and quotes to their own readers
 * and falling back to defaults where paging values are missing.
 */
#include "app/markets/news_page.h"

#include "app/models/reading_rules.h"

namespace orvex {

NewsPage::NewsPage(Fields fields) : _fields(std::move(fields))
{
}

NewsPage NewsPage::fromJson(const json::Object &answer)
{
    Fields fields;
    fields.news = json::recordsOf<NewsArticle>(answer, "news");
    fields.quotes = parseNewsQuotes(json::find(answer, "stock_quotes"));
    fields.hasMore = json::isTrue(answer, "has_more");
    fields.nextOffset = endpoints::count(json::find(answer, "next_offset")).value_or(0);
    fields.filterLawFirmNews = json::isTrue(answer, "filter_law_firm_news");
    // An empty cursor is stored as none, so a page that has one always holds text.
    if (const json::Value *cursor = json::find(answer, "cursor");
        cursor && cursor->is_string() && !cursor->get_string().empty())
        fields.cursor = json::toQString(cursor->get_string());
    return NewsPage(std::move(fields));
}

} // namespace orvex
