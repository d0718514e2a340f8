#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_view.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/report/orvex_research_artifact_lookup.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace orvex {

class OrvexResearchEvidenceDetail;

// The report's Evidence layer: the coverage of source families and the frozen items the run's
// evidence manifest lists; choosing an item shows it below. The loader follows this run.
class ORVEX_APP_EXPORT OrvexResearchEvidenceLayer : public QWidget {
    Q_OBJECT
public:
    OrvexResearchEvidenceLayer(OrvexResearchEvidenceLoader &loader,
        OrvexResearchOpenSource onOpenSource, QWidget *parent = nullptr);

    // Shows `run` as read now; a different run clears the selection.
    void setRun(const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages,
        const OrvexResearchArtifactMap &artifacts);
    void select(const QString &evidenceId);
    const std::optional<QString> &selected() const { return _selected; }
    OrvexResearchEvidenceDetail *selectedDetail() const { return _detail; }

private:
    void rebuild();
    void refreshRows();
    void showSelected();
    bool boundToRun() const;

    QPointer<OrvexResearchEvidenceLoader> _loader;
    OrvexResearchOpenSource _onOpenSource;
    QString _runId;
    OrvexResearchInputMode _inputMode = OrvexResearchInputMode::refresh;
    QList<OrvexResearchStageView> _stages;
    OrvexResearchArtifactMap _artifacts;
    std::optional<QString> _selected;
    QVBoxLayout *_column;
    QWidget *_body = nullptr;
    QVBoxLayout *_selectedSlot = nullptr;
    OrvexResearchEvidenceDetail *_detail = nullptr;
    QList<QPair<QString, QAbstractButton *>> _rows;
};

} // namespace orvex
