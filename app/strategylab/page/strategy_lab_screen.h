#pragma once

#include "app/app_export.h"
#include "app/shared/page_host.h"
#include "app/strategylab/page/strategy_lab_run_controller.h"
#include "app/strategylab/page/strategy_lab_run_view.h"
#include "app/strategylab/page/strategy_lab_screen_controller.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace orvex {

class KitButton;
class KitTextField;
struct PageContext;
class ProgressRing;
class StyledText;

// The Strategy Lab page: a trading idea written in plain English, compiled for review and only
// then run; the open run in place of the prompt; the recent runs on the right.
class ORVEX_APP_EXPORT StrategyLabScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    StrategyLabScreen(
        const PageContext &context, StrategyLabSaveCsv saveCsv, QWidget *parent = nullptr);

    StrategyLabScreenController &controller() const { return *_controller; }
    StrategyLabRunView *runView() const { return _runView; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

private:
    enum class Shown { nothing, spinner, failure, gated, unavailable, lab };

    void refresh();
    Shown shownState() const;
    QWidget *buildState(Shown shown);
    QWidget *buildLab();
    QWidget *buildPromptCard();
    void refreshLab();
    void refreshRunView();
    void refreshRecentRuns();
    void refreshResult();
    void refreshPromptRow();

    StrategyLabScreenController *_controller;
    StrategyLabSaveCsv _saveCsv;
    QVBoxLayout *_slot;
    QPointer<QWidget> _content;
    Shown _shown = Shown::nothing;
    // Parts of the lab, while it shows.
    QPointer<QVBoxLayout> _mainSlot;
    QPointer<QWidget> _promptArea;
    QPointer<QVBoxLayout> _noticeSlot;
    QPointer<QWidget> _notice;
    QPointer<KitTextField> _prompt;
    QPointer<KitButton> _compile;
    QPointer<QWidget> _compilingHint;
    QPointer<QVBoxLayout> _resultSlot;
    QPointer<QWidget> _result;
    QPointer<QVBoxLayout> _recentSlot;
    QPointer<QWidget> _recent;
    QPointer<StrategyLabRunView> _runView;
    QStringList _recentShown;
    QList<QVariant> _resultShown;
};

ORVEX_APP_EXPORT PageHost *makeStrategyLabPage(const PageContext &context);

} // namespace orvex
