#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

class KitButton;
class StyledText;

// The action bar of a run: cancel, recover, start again and export, the outcome of the last
// action, and why a failed run cannot be recovered. It follows the controller's changes; its
// parent makes a new one when the run changes.
class ORVEX_APP_EXPORT OrvexResearchRunActions : public QWidget {
    Q_OBJECT
public:
    using StartAgain = std::function<void(const OrvexResearchCloneDraft &draft)>;

    OrvexResearchRunActions(OrvexResearchRunView run, OrvexResearchLifecycleController &controller,
        bool canStartPaidResearch, QString startBlockedReason, StartAgain onStartAgain,
        QWidget *parent = nullptr, const Clock &clock = Clock::system());

private:
    void refresh();
    // A recover whose unclear result left this run's request remembered: it is sent again as is.
    bool recoverIsRetry() const;
    QCoro::Task<> confirmAndCancel();
    QCoro::Task<> confirmAndRecover(QString recoverWhy);
    QCoro::Task<> runExport();
    QCoro::Task<> runRecover();

    const OrvexResearchRunView _run;
    QPointer<OrvexResearchLifecycleController> _controller;
    const bool _canStartPaidResearch;
    const QString _startBlockedReason;
    const StartAgain _onStartAgain;
    const Clock *_clock;
    KitButton *_cancel;
    KitButton *_recover;
    KitButton *_clone;
    KitButton *_export;
    StyledText *_outcomeText;
    StyledText *_recoverWhy;
};

} // namespace orvex
