#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_frozen_checks_dialog.h"
#include "app/research/orvex_research_artifact.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvex {

class KitButton;
class OrvexResearchAssessmentController;
class OrvexResearchQualityCard;
class StyledText;
class UiPreferences;

// A published report's evidence quality with the state of its frozen-input assessment: the
// reassessment and the frozen source checks. Without a controller it is the report's own quality
// card. It keeps no state of its own and follows the controller.
class ORVEX_APP_EXPORT OrvexResearchAssessmentPanel : public QWidget {
    Q_OBJECT
public:
    OrvexResearchAssessmentPanel(OrvexResearchArtifact report,
        OrvexResearchAssessmentController *assessment, std::function<void()> onOpenInspect,
        UiPreferences &preferences, QWidget *parent = nullptr);

    // Loads the first page of checks again and shows them; the labels only title the dialog.
    QCoro::Task<> openFrozenChecks(QString requirementId = {}, QString memberKey = {});

private:
    static QCoro::Task<> showFrozenChecks(
        QPointer<OrvexResearchAssessmentPanel> self, QString requirementId, QString memberKey);
    void refresh();
    bool recordBindsReport() const;
    void openSource(const QString &address);

    OrvexResearchArtifact _report;
    QPointer<OrvexResearchAssessmentController> _assessment;
    std::function<void()> _onOpenInspect;
    UiPreferences *_preferences;
    OrvexResearchQualityCard *_card;
    StyledText *_reassessed = nullptr;
    KitButton *_inspectChecks = nullptr;
    StyledText *_error = nullptr;
};

} // namespace orvex
