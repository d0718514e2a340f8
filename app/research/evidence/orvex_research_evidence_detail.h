#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_view.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

// One evidence item as the loader has it: the item's view once loaded, else the box of its
// status. It asks the loader for an item it has no entry for, and rebuilds when the entry
// changes.
class ORVEX_APP_EXPORT OrvexResearchEvidenceDetail : public QWidget {
    Q_OBJECT
public:
    OrvexResearchEvidenceDetail(OrvexResearchEvidenceLoader &loader, QString evidenceId,
        std::optional<QString> pointer, OrvexResearchInputMode inputMode,
        OrvexResearchOpenSource onOpenSource, QWidget *parent = nullptr);

    // The item's view while one is shown.
    OrvexResearchEvidenceView *view() const { return _view; }

Q_SIGNALS:
    // The shown content was replaced.
    void contentChanged();

private:
    void rebuild();
    void requestLoad(bool retry);

    QPointer<OrvexResearchEvidenceLoader> _loader;
    QString _evidenceId;
    std::optional<QString> _pointer;
    OrvexResearchInputMode _inputMode;
    OrvexResearchOpenSource _onOpenSource;
    QWidget *_content = nullptr;
    OrvexResearchEvidenceView *_view = nullptr;
    std::optional<OrvexResearchEvidenceLoadStatus> _shownStatus;
    const OrvexResearchEvidenceResult *_shownItem = nullptr;
    bool _loadPending = false;
};

} // namespace orvex
