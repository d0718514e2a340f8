#pragma once

#include "app/app_export.h"
#include "app/stock/scores/economic_moat_data.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// The moat analysis of one company: loaded, built on the server once per load when it can be,
// then polled until it is usable or the poll budget is spent.
class ORVEX_APP_EXPORT EconomicMoatController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPollInterval {5000};
    static constexpr int kMaxPolls = 36;

    // `pollsAllowed` is asked before each poll is scheduled; by default the application's
    // polling switch.
    EconomicMoatController(OrvexApi &api, QString symbol, std::function<bool()> pollsAllowed = {},
        QObject *parent = nullptr);
    ~EconomicMoatController() override;

    const QString &symbol() const { return _symbol; }
    void setSymbol(const QString &symbol);
    void load();

    bool loading() const { return _loading; }
    bool generating() const { return _generating; }
    bool stalled() const { return _stalled; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<EconomicMoatData> &data() const { return _data; }
    int pollCount() const { return _pollCount; }
    bool pollScheduled() const { return _pollTimer != nullptr; }
    bool ensureRequested() const { return _ensureRequested; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runLoad(quint64 generation);
    QCoro::Task<> poll(quint64 generation);
    void schedulePoll();
    // Static: a late answer must not touch a controller that is already gone.
    static bool current(const QPointer<EconomicMoatController> &self, quint64 generation);

    QPointer<OrvexApi> _api;
    QString _symbol;
    std::function<bool()> _pollsAllowed;
    bool _loading = true;
    bool _generating = false;
    bool _stalled = false;
    bool _ensureRequested = false;
    std::optional<QString> _error;
    std::optional<EconomicMoatData> _data;
    std::unique_ptr<ClockTimer> _pollTimer;
    int _pollCount = 0;
    quint64 _generation = 0;
};

} // namespace orvex
