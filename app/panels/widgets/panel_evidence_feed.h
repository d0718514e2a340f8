#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QObject>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class PanelsVisibility;

// Loads one widget's evidence while the Panels page shows and the application is active: at once
// on showing, then every interval. Hiding drops the load in flight. `changed` fires only when
// the evidence really changed or the failure text did.
class ORVEX_APP_EXPORT PanelEvidenceFeed : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<boost::json::object>()>;

    PanelEvidenceFeed(PanelsVisibility &visibility, Clock &clock, Loader loader, Millis interval,
        QObject *parent = nullptr);
    ~PanelEvidenceFeed() override;

    // Starts following the visibility and applies the current one at once.
    void attach();
    // Loads now; never fails. Does nothing while hidden, loading or disposed.
    QCoro::Task<> refresh();
    // Final: the feed never loads again and answers in flight are dropped.
    void dispose();

    const std::optional<boost::json::object> &evidence() const { return _evidence; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }

Q_SIGNALS:
    void changed();

private:
    void visibilityChanged();

    PanelsVisibility &_visibility;
    Clock &_clock;
    Loader _loader;
    Millis _interval;
    std::optional<boost::json::object> _evidence;
    std::optional<QString> _error;
    bool _loading = false;
    bool _disposed = false;
    quint64 _generation = 0;
    std::unique_ptr<ClockTimer> _timer;
    QMetaObject::Connection _following;
};

} // namespace orvex
