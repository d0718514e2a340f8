#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/markets/news_article.h"
#include "app/markets/news_quote.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One page of a home news feed as the backend returns it. Reading never fails.
class ORVEX_APP_EXPORT NewsPage {
public:
    struct Fields {
        QList<NewsArticle> news;
        NewsQuotes quotes;
        bool hasMore = false;
        // 0 when the server sent none.
        qint64 nextOffset = 0;
        // The server hid law firms' investor solicitations for this user.
        bool filterLawFirmNews = false;
        // Opaque; echoed on the next request.
        std::optional<QString> cursor;
        bool operator==(const Fields &) const = default;
    };

    explicit NewsPage(Fields fields);
    static NewsPage fromJson(const json::Object &answer);

    const QList<NewsArticle> &news() const & { return _fields.news; }
    // A page about to go gives its stories up instead of copying them.
    QList<NewsArticle> news() && { return std::move(_fields.news); }
    const NewsQuotes &quotes() const { return _fields.quotes; }
    bool hasMore() const { return _fields.hasMore; }
    qint64 nextOffset() const { return _fields.nextOffset; }
    bool filterLawFirmNews() const { return _fields.filterLawFirmNews; }
    const std::optional<QString> &cursor() const { return _fields.cursor; }

    bool operator==(const NewsPage &) const = default;

private:
    Fields _fields;
};

} // namespace orvex
