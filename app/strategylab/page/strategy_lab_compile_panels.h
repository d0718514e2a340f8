#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_run.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class StrategyLabConfirmation;

// "Compiled strategy": the rules as sentences for review, with confirm, cancel and revise while
// the run awaits confirmation, else why it cannot be confirmed.
class ORVEX_APP_EXPORT StrategyLabConfirmationPanel : public QWidget {
    Q_OBJECT
public:
    StrategyLabConfirmationPanel(StrategyLabConfirmation &confirmation,
        std::function<void(const QString &runId)> onOpenRun, std::function<void()> onRevise,
        QWidget *parent = nullptr);

private:
    void refresh();
    QWidget *buildActions();

    StrategyLabConfirmation &_confirmation;
    std::function<void(const QString &)> _onOpenRun;
    std::function<void()> _onRevise;
    QVBoxLayout *_slot;
    QWidget *_lower = nullptr;
};

struct StrategyLabRefusalActions {
    std::function<void(const QString &prompt)> usePrompt;
    std::function<void(const QString &refusedRunId)> runClosest;
};

// "Strategy not supported": the reason, the closest supported prompt and strategy, and "Run
// this instead" when the refusal names a run and a spec.
class ORVEX_APP_EXPORT StrategyLabRefusalPanel : public QWidget {
    Q_OBJECT
public:
    StrategyLabRefusalPanel(const StrategyLabRefused &refused, StrategyLabRefusalActions actions,
        bool preparing, const std::optional<QString> &error, bool final, QWidget *parent = nullptr);
};

} // namespace orvex
