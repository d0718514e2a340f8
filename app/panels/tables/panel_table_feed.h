#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/table_rows.h"
#include "base/clock.h"

#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class PanelsVisibility;

struct PanelTableFeedError {
    TableDataMode mode;
    QString message;
};

// Keeps one table or metric grid's data fresh while the Panels page shows and the application
// is active: a full load at once and every `fullInterval`, the quote columns every 15 s, and a
// full load every 15 s while an ownership figure is pending. An answer lands only while its
// generation (raised by every change of the query key) is current.
class ORVEX_APP_EXPORT PanelTableFeed : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kQuoteInterval {15 * 1000};

    struct Options {
        Millis fullInterval;
        QString queryKey;
        QStringList quoteColumnIds;
        // Without it the request names no mode and only the full timer runs.
        bool sendMode = true;
        std::function<void()> onFullLoaded;
    };

    PanelTableFeed(OrvexApi &api, Clock &clock, QString tabId, QString widgetId,
        PanelsVisibility &visibility, Options options, QObject *parent = nullptr);
    ~PanelTableFeed() override;

    // Follows the visibility and applies it at once: a shown page sends the first full request
    // before this returns.
    void attach();
    void update(const QString &queryKey, const QStringList &quoteColumnIds);
    void refresh() { fetch(TableDataMode::full); }
    void fetch(TableDataMode mode);
    void dispose();

    const std::optional<PanelTableData> &data() const { return _data; }
    const std::optional<PanelTableFeedError> &error() const { return _error; }
    bool loading() const { return _loading; }
    bool running() const { return _running; }
    bool ownershipPending() const { return _ownershipPending; }
    bool isCurrent() const { return _data && _loadedKey == _options.queryKey; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> request(TableDataMode mode);
    void visibilityChanged();
    void arm();

    OrvexApi &_api;
    Clock &_clock;
    QString _tabId;
    QString _widgetId;
    PanelsVisibility &_visibility;
    Options _options;
    std::optional<PanelTableData> _data;
    std::optional<QString> _loadedKey;
    std::optional<PanelTableFeedError> _error;
    bool _loading = false;
    bool _running = false;
    bool _disposed = false;
    bool _ownershipPending = false;
    quint64 _generation = 0;
    // Full and quotes: one request of each mode at a time.
    std::array<bool, 2> _inFlight {};
    std::unique_ptr<ClockTimer> _fullTimer;
    std::unique_ptr<ClockTimer> _quoteTimer;
    std::unique_ptr<ClockTimer> _pendingTimer;
    QMetaObject::Connection _following;
};

} // namespace orvex
