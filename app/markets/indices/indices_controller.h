#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_metrics.h"
#include "base/clock.h"

#include <QObject>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class MarketStatus;
class MarketStatusSource;
class OrvexApi;

// The categories of the answer, in order, without those that list no index. Throws when
// "categories" or one of its entries is not what it should be.
ORVEX_APP_EXPORT QList<MarketIndexCategory> parseIndexCategories(const boost::json::object &answer);

struct IndicesPolling {
    Millis open {1000};
    Millis closed {60000};
    // False keeps the poller from ever starting (tests step the controller themselves).
    bool timersAllowed = true;
};

// The index snapshot of the indices page or of a torn-out index card: one foreground load, polls
// at the market's pace while active, and the market status the session chips read.
class ORVEX_APP_EXPORT IndicesController : public QObject {
    Q_OBJECT
public:
    IndicesController(OrvexApi &api, MarketStatusSource &marketStatus, IndicesPolling polling,
        QObject *parent = nullptr);
    ~IndicesController() override;

    // Shared so that cards built from one snapshot keep it while a poll brings the next.
    const std::shared_ptr<const IndexBook> &book() const { return _book; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    bool hasCategories() const { return !_book->categories().isEmpty(); }
    const std::optional<MarketStatus> &marketStatus() const;
    bool polling() const;

    void setActive(bool active);
    // The foreground load: the loading view, then the answer or the failure.
    void load();
    // A background refresh; skipped while inactive, loading or already polling.
    void poll();

Q_SIGNALS:
    // Loading, failure or the snapshot changed.
    void changed();
    // The market opened or closed: chips change, nothing is fetched.
    void marketStatusChanged();

private:
    QCoro::Task<> runLoad(int generation);
    QCoro::Task<> runPoll();

    OrvexApi &_api;
    MarketStatusSource &_marketStatus;
    bool _timersAllowed;
    std::unique_ptr<MarketAwarePoller> _poller;
    std::shared_ptr<const IndexBook> _book;
    bool _loading = true;
    std::optional<QString> _error;
    bool _polling = false;
    bool _active = false;
    int _generation = 0;
    // The text of the snapshot on screen: a poll that brings the same is not drawn again.
    std::string _shownText;
};

} // namespace orvex
