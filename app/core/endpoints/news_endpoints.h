#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/markets/news_page.h"
#include "app/markets/news_quote.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// The home news feeds and the quotes of their tickers.
namespace orvex::endpoints {

// The cursor is the previous page's; it is sent only when non-empty.
ORVEX_APP_EXPORT QCoro::Task<NewsPage> homeMarketNews(
    OrvexApi &api, std::optional<QString> cursor, qint64 limit, qint64 offset);
ORVEX_APP_EXPORT QCoro::Task<NewsPage> homeStockNews(
    OrvexApi &api, std::optional<QString> cursor, qint64 limit, qint64 offset);
// No request for no symbols.
ORVEX_APP_EXPORT QCoro::Task<NewsQuotes> homeNewsQuotes(OrvexApi &api, QStringList symbols);

} // namespace orvex::endpoints
