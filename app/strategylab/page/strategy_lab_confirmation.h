#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_run.h"
#include "app/strategylab/strategy_lab_spec_sections.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;

// The review of one compiled run: confirm it, cancel it, or learn why neither is possible any
// more. A confirmed or cancelled run is handed to the page.
class ORVEX_APP_EXPORT StrategyLabConfirmation : public QObject {
    Q_OBJECT
public:
    enum class Action { confirm, cancel };
    using RunHandler = std::function<void(const StrategyLabRun &run)>;

    StrategyLabConfirmation(OrvexApi &api, const StrategyLabCompiled &compiled,
        RunHandler onConfirmed, RunHandler onCancelled, QObject *parent = nullptr);

    const StrategyLabRun &run() const { return _run; }
    const QString &echo() const { return _echo; }
    const QList<StrategyLabSpecSection> &sections() const { return _sections; }
    const std::optional<Action> &pending() const { return _pending; }
    const std::optional<QString> &error() const { return _error; }
    bool gone() const { return _gone; }
    bool actionable() const { return _run.awaitingConfirmation() && !_gone; }

    void act(Action action);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> perform(Action action);
    QCoro::Task<> reread();

    OrvexApi &_api;
    StrategyLabRun _run;
    QString _echo;
    QList<StrategyLabSpecSection> _sections;
    RunHandler _onConfirmed;
    RunHandler _onCancelled;
    std::optional<Action> _pending;
    std::optional<QString> _error;
    bool _gone = false;
};

} // namespace orvex
