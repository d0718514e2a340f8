#pragma once

#include "app/app_export.h"
#include "app/markets/news_page.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

// One endless, paged news feed: the stories loaded so far without repeats, the quotes of their
// tickers and the paging position. It never retries by itself.
class ORVEX_APP_EXPORT NewsFeedController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 20;

    using PageLoader = std::function<QCoro::Task<NewsPage>(
        qint64 offset, qint64 limit, std::optional<QString> cursor)>;

    explicit NewsFeedController(PageLoader loader, QObject *parent = nullptr);
    ~NewsFeedController() override;

    const QList<NewsArticle> &stories() const { return _stories; }
    qsizetype count() const { return _stories.size(); }
    const NewsArticle &at(qsizetype index) const { return _stories.at(index); }
    const NewsQuotes &quotes() const { return _quotes; }
    // Changes whenever the quotes do: a view compares it instead of the quotes themselves.
    quint64 quotesVersion() const { return _quotesVersion; }
    // Distinct symbols of the loaded stories in order of first appearance.
    QStringList tickers() const;

    bool started() const { return _started; }
    bool loading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    bool filterLawFirmNews() const { return _filterLawFirmNews; }
    // A replacing load failed with nothing on screen.
    std::exception_ptr error() const { return _error; }
    std::exception_ptr moreError() const { return _moreError; }
    // A replacing load failed while stories stayed on screen.
    std::exception_ptr refreshError() const { return _refreshError; }
    // The server's snapshot behind the cursor changed (409): only refresh leaves this.
    bool feedExpired() const;
    bool loadingFirst() const;
    bool loadingMore() const;

    QCoro::Task<> ensureStarted();
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();
    QCoro::Task<> retryMore();
    // Incoming fields win where present; true (and a notification) when anything changed.
    bool mergeQuotes(const NewsQuotes &incoming);
    // No notification and no state change after this.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(bool reset);
    // The merge without a notification, for a load that notifies once at its end.
    bool absorbQuotes(const NewsQuotes &incoming);
    void notify();

    PageLoader _loader;
    QList<NewsArticle> _stories;
    QSet<QString> _seenKeys;
    NewsQuotes _quotes;
    quint64 _quotesVersion = 0;
    bool _started = false;
    bool _loading = false;
    bool _resetting = false;
    bool _hasMore = true;
    qint64 _nextOffset = 0;
    bool _filterLawFirmNews = false;
    std::optional<QString> _cursor;
    std::exception_ptr _error;
    std::exception_ptr _moreError;
    std::exception_ptr _refreshError;
    quint64 _generation = 0;
    bool _disposed = false;
};

// What makes two stories the same: the link, else the title of a story without one.
ORVEX_APP_EXPORT QString newsStoryKey(const NewsArticle &story);

// HTTP 409 from the backend.
ORVEX_APP_EXPORT bool isConflictFailure(std::exception_ptr failure);

} // namespace orvex
