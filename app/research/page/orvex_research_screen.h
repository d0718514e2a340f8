#pragma once

#include "app/app_export.h"
#include "app/research/page/orvex_research_workspace.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class FlowLayout;
class KitButton;
class OrvexResearchController;
class OrvexResearchHistoryController;
class StyledText;

// The research page's usual face: the title with the compare and new-research actions over the
// workspace. It starts the history's first load when nobody has.
class ORVEX_APP_EXPORT OrvexResearchScreen : public QWidget {
    Q_OBJECT
public:
    using Callbacks = OrvexResearchWorkspace::Callbacks;

    OrvexResearchScreen(OrvexResearchHistoryController &history, OrvexResearchController &run,
        OrvexResearchGenerationAvailability availability, Callbacks callbacks, QWidget *detail,
        QWidget *parent = nullptr);

    void setAvailability(OrvexResearchGenerationAvailability availability);
    OrvexResearchWorkspace &workspace() const { return *_workspace; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    void refreshActions();
    void scheduleInitialLoad();

    QPointer<OrvexResearchHistoryController> _history;
    OrvexResearchGenerationAvailability _availability;
    Callbacks _callbacks;
    KitButton *_compare;
    KitButton *_newResearch;
    QWidget *_unavailable;
    StyledText *_unavailableTitle;
    OrvexResearchWorkspace *_workspace;
    bool _shownOnce = false;
};

} // namespace orvex
