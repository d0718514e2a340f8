#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/research/orvex_research_enums.h"

#include <QWidget>

class QVBoxLayout;

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexResearchSnapshotList;

// A column without margins whose items take its whole width, so wrapping texts wrap at it.
ORVEX_APP_EXPORT QVBoxLayout *orvexResearchEvidenceColumn(QWidget *widget, int spacing);

// Receives a safe source address to open.
using OrvexResearchOpenSource = std::function<void(const QString &address)>;

// What the sentence under a cited pointer says, and whether it is drawn as missing.
struct OrvexResearchCitedValueText {
    QString text;
    bool missing = false;
};
ORVEX_APP_EXPORT OrvexResearchCitedValueText orvexResearchCitedValueText(
    const json::Object &snapshot, const QString &pointer);

// One frozen item: when it was captured, its source facts and address, its dates, coverage,
// the cited value and the snapshot's rows.
class ORVEX_APP_EXPORT OrvexResearchEvidenceView : public QWidget {
    Q_OBJECT
public:
    OrvexResearchEvidenceView(std::shared_ptr<const OrvexResearchEvidenceResult> item,
        OrvexResearchInputMode inputMode, std::optional<QString> pointer,
        OrvexResearchOpenSource onOpenSource, QWidget *parent = nullptr);

    OrvexResearchSnapshotList *snapshot() const { return _snapshot; }

private:
    OrvexResearchSnapshotList *_snapshot = nullptr;
};

// The box an item stands in for while it loads or when it cannot be shown; "Try again" where
// another request may help.
class ORVEX_APP_EXPORT OrvexResearchEvidenceStateView : public QWidget {
    Q_OBJECT
public:
    OrvexResearchEvidenceStateView(OrvexResearchEvidenceLoadStatus status,
        std::function<void()> onRetry, QWidget *parent = nullptr);
};

} // namespace orvex
