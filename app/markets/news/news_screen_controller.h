#pragma once

#include "app/app_export.h"
#include "app/markets/news/news_feed_controller.h"
#include "app/markets/news/news_view.h"
#include "base/clock.h"

#include <QHash>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;

// The news page's state without its widgets: both feeds, the story open in the list reader or
// the directly opened article, the quote polling of the stock tab and the reader's paging.
class ORVEX_APP_EXPORT NewsScreenController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kOpenQuoteInterval {5000};
    static constexpr Millis kClosedQuoteInterval {60000};
    static constexpr qsizetype kMaxQuoteSymbols = 100;

    struct Reading {
        NewsTab tab;
        qsizetype index;
        bool operator==(const Reading &) const = default;
    };

    NewsScreenController(OrvexApi &api, MarketStatusSource &marketStatus, bool timersAllowed,
        QObject *parent = nullptr);
    ~NewsScreenController() override;

    NewsFeedController &feed(NewsTab tab) const;
    NewsTab currentTab() const { return _tab; }
    bool active() const { return _active; }
    const std::optional<Reading> &reading() const { return _reading; }
    const std::optional<NewsArticle> &direct() const { return _direct; }
    bool advancing() const { return _advancing; }
    bool polling() const;
    // What the next quote poll asks for.
    QStringList quoteSymbols() const;

    void setActive(bool active);
    void selectTab(NewsTab tab);
    // The header's refresh of the current tab.
    QCoro::Task<> refreshCurrent();
    void openStory(NewsTab tab, qsizetype index);
    void previous();
    QCoro::Task<> next();
    void closeReader();
    // A story another page asked to show; acted on once per request number.
    void showDirect(const NewsArticle &article, int requestNumber);
    void closeDirect();
    void cardBuilt(const NewsArticle &story);
    void cardGone(const NewsArticle &story);
    void pollQuotes();

Q_SIGNALS:
    void changed();
    // A sentence for the snack bar.
    void message(const QString &text);
    void directClosed();

private:
    QCoro::Task<> runQuotePoll(QStringList symbols);
    void syncPoller();

    OrvexApi &_api;
    bool _timersAllowed;
    std::unique_ptr<NewsFeedController> _stockFeed;
    std::unique_ptr<NewsFeedController> _marketFeed;
    std::unique_ptr<MarketAwarePoller> _poller;
    // Story url to the tickers of its built card, in the order cards were built.
    QHash<QString, QStringList> _builtTickers;
    QStringList _builtOrder;
    NewsTab _tab = NewsTab::stock;
    bool _active = false;
    std::optional<Reading> _reading;
    std::optional<NewsArticle> _direct;
    std::optional<int> _lastDirectRequest;
    bool _advancing = false;
    bool _quotesInFlight = false;
};

} // namespace orvex
