/*
 * Turns a JSON object keyed by ticker into a map of quotes, skipping entries that are not objects.
 */
#include "app/markets/news_quote.h"

namespace orvex {

NewsQuotes parseNewsQuotes(const json::Value *value)
{
    NewsQuotes quotes;
    if (!value || !value->is_object())
        return quotes;
    for (const auto &entry : value->get_object()) {
        const json::Object *quote = entry.value().if_object();
        if (!quote)
            continue;
        // Upper case is also how stories keep their tickers, so the two can be matched.
        quotes.insert(json::toQString(entry.key()).toUpper(),
            NewsQuote {json::number(*quote, "price"), json::number(*quote, "change"),
                json::number(*quote, "change_percent")});
    }
    return quotes;
}

} // namespace orvex
