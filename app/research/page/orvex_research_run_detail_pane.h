#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_actions.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class OrvexResearchController;
class OrvexResearchLifecycleController;
class StyledText;
struct OrvexResearchGenerationAvailability;

// What the run controller knows of the selected run: its symbol, status and stage counts, the
// read problem when there is one, and the run's action bar. It follows the run controller.
class ORVEX_APP_EXPORT OrvexResearchRunDetailPane : public QWidget {
    Q_OBJECT
public:
    using Availability = std::function<OrvexResearchGenerationAvailability()>;

    OrvexResearchRunDetailPane(OrvexResearchController &run,
        OrvexResearchLifecycleController &lifecycle, Availability availability,
        OrvexResearchRunActions::StartAgain onStartAgain, QWidget *parent = nullptr);

private:
    void refresh();
    void refreshActions(const std::optional<OrvexResearchRunView> &run);

    QPointer<OrvexResearchController> _run;
    QPointer<OrvexResearchLifecycleController> _lifecycle;
    Availability _availability;
    OrvexResearchRunActions::StartAgain _onStartAgain;
    StyledText *_symbol;
    StyledText *_status;
    StyledText *_stages;
    StyledText *_problem;
    StyledText *_empty;
    QVBoxLayout *_actionsSlot;
    QPointer<OrvexResearchRunActions> _actions;
    // The run and status the action bar was made for.
    std::optional<std::pair<QString, OrvexResearchRunStatus>> _actionsFor;
};

} // namespace orvex
