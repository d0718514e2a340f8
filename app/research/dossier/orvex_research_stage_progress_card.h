#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_observation_state.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"

#include <QList>
#include <QWidget>

#include <chrono>
#include <optional>

namespace orvex {

// Where the run stands in one sentence, its stages counted by state and one coloured cell per
// stage, and whether live updates arrive.
class ORVEX_APP_EXPORT OrvexResearchStageProgressCard : public QWidget {
    Q_OBJECT
public:
    OrvexResearchStageProgressCard(const OrvexResearchRunView &run,
        const QList<OrvexResearchStageView> &stages,
        std::optional<std::chrono::milliseconds> elapsed, OrvexResearchConnectionMode connection,
        const std::optional<QString> &notice, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
