#pragma once

#include "app/alerts/inbox_models.h"
#include "app/app_export.h"
#include "app/core/endpoints/inbox_endpoints.h"
#include "base/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// The one owner of the signed-in account's alerts inbox: the loaded alerts, the unread count
// and the read marks, made locally first and rolled back when the server refuses. It follows
// the client's sign-in by itself; everything of a previous account is dropped on sign-out.
class ORVEX_APP_EXPORT AlertsController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPollInterval {60 * 1000};

    explicit AlertsController(OrvexApi &api, QObject *parent = nullptr);
    ~AlertsController() override;

    const QList<InboxAlert> &items() const { return _items; }
    qint64 unreadCount() const { return _unreadCount; }
    qint64 newestId() const { return _newestId; }
    // The count as last answered; none until an answer came.
    std::optional<qint64> knownUnreadCount() const;
    bool countLoaded() const { return _countLoaded; }
    bool countFailed() const { return _countFailed; }
    bool pageLoaded() const { return _pageLoaded; }
    bool loading() const { return _loading; }
    bool loadingMore() const { return _loadingMore; }
    const std::optional<QString> &error() const { return _error; }
    // The first page failed with 503: this server has no alerts set up.
    bool notSetUp() const { return _error && _errorStatus == 503; }
    const std::optional<QString> &loadMoreError() const { return _loadMoreError; }
    bool hasMore() const { return _nextBefore.has_value(); }
    Clock &clock() const { return _clock; }

    // None of these fail; failures land in the state.
    QCoro::Task<> refreshCount();
    QCoro::Task<> loadFirstPage(bool quiet = false);
    QCoro::Task<> loadMore();
    // True when the alert is (or already was) read on the server.
    QCoro::Task<bool> markRead(InboxAlert alert);
    // True when there was nothing to do or the server agreed.
    QCoro::Task<bool> markAllRead();
    void onAppResumed();

Q_SIGNALS:
    void changed();

private:
    void sessionChanged();
    void clear();
    void startPolling();
    // Fire-and-forget forms for timers and follow-ups.
    void spawnRefreshCount();
    void spawnQuietReload();
    // Sends read marks made locally; a refusal runs `rollBack` (while this account lasts).
    QCoro::Task<bool> sendMarks(endpoints::InboxReadMarks marks, std::function<void()> rollBack);

    QPointer<OrvexApi> _api;
    Clock &_clock;
    QList<InboxAlert> _items;
    qint64 _unreadCount = 0;
    qint64 _newestId = 0;
    bool _countLoaded = false;
    bool _countFailed = false;
    bool _pageLoaded = false;
    bool _loading = false;
    bool _loadingMore = false;
    std::optional<QString> _error;
    std::optional<int> _errorStatus;
    std::optional<QString> _loadMoreError;
    std::optional<qint64> _nextBefore;
    bool _signedIn = false;
    int _generation = 0;
    int _pendingMarks = 0;
    std::unique_ptr<ClockTimer> _pollTimer;
};

} // namespace orvex
