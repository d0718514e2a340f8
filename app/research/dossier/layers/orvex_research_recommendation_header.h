#pragma once

#include "app/app_export.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"
#include "app/research/orvex_research_artifact.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/report/orvex_research_artifact_lookup.h"
#include "app/research/report/orvex_research_verdict.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orvex {

class OrvexResearchAssessmentController;

// The colour of a verdict's label.
ORVEX_APP_EXPORT ColorGetter orvexResearchVerdictColor(OrvexResearchVerdictTone tone);

// The card above every layer: the run's verdict and five facts; on the Summary layer (not
// compact) also the verdict's meaning and the executive memo. It follows the assessment
// controller, which may change the evidence quality.
class ORVEX_APP_EXPORT OrvexResearchRecommendationHeader : public QWidget {
    Q_OBJECT
public:
    OrvexResearchRecommendationHeader(const OrvexResearchLayerInputs &inputs, bool compact,
        OrvexResearchAssessmentController *assessment, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    // Copies: the header outlives the build it was made in while the assessment changes.
    OrvexResearchRunView _run;
    std::optional<OrvexResearchArtifact> _report;
    std::optional<OrvexResearchArtifactLookupResult> _lookup;
    bool _candidate;
    bool _compact;
    OrvexResearchProseContext _prose;
    QPointer<OrvexResearchAssessmentController> _assessment;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

} // namespace orvex
