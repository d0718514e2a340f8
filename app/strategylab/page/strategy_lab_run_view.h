#pragma once

#include "app/app_export.h"
#include "app/strategylab/page/strategy_lab_run_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <tuple>

class QVBoxLayout;

namespace orvex {

class KitButton;
class OrvexApi;
class StrategyLabPlanController;
class StrategyLabReportView;

// One confirmed run inside the page: its status card with progress and actions while it moves,
// the report with the trading plan once it has succeeded, and the back button.
class ORVEX_APP_EXPORT StrategyLabRunView : public QWidget {
    Q_OBJECT
public:
    StrategyLabRunView(OrvexApi &api, const QString &runId, std::function<void()> onBack,
        bool active, StrategyLabSaveCsv saveCsv, QWidget *parent = nullptr);

    StrategyLabRunController &controller() const { return *_controller; }
    void setActive(bool active);

private:
    void refresh();
    void rebuild();
    void refreshNotices();
    QWidget *buildWithoutDetail();
    QWidget *buildStatusCard(const StrategyLabRun &run);
    QWidget *buildReport();

    OrvexApi &_api;
    std::function<void()> _onBack;
    StrategyLabRunController *_controller;
    StrategyLabPlanController *_plan = nullptr;
    QVBoxLayout *_slot;
    QPointer<QWidget> _content;
    QVBoxLayout *_noticeSlot = nullptr;
    QPointer<QWidget> _notices;
    QList<QPointer<KitButton>> _downloadButtons;
    QPointer<KitButton> _cancelButton;
    // What the built content shows: a detail of this revision, a load failure, the spinner.
    std::tuple<bool, int, int, bool> _built {false, -1, -1, false};
};

} // namespace orvex
