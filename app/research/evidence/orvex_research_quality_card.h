#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_quality.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

// What the quality card's buttons call; each may be left empty.
struct OrvexResearchQualityCardActions {
    // Receives the reason whose "Inspect frozen check" was pressed.
    std::function<void(const OrvexResearchEvidenceReason &)> onInspectReason;
    // Called by "Inspect frozen check" when there is no onInspectReason.
    std::function<void()> onInspect;
    // Without it the card offers no reassessment.
    std::function<void()> onReassess;
};

// One evidence quality: its grade, counts and dimensions, the check results grouped by source
// family (the first five until the reader asks for all), the assessment's identity, and the
// reassessment button.
class ORVEX_APP_EXPORT OrvexResearchQualityCard : public QWidget {
    Q_OBJECT

public:
    // Reasons listed while collapsed.
    static constexpr qsizetype collapsedReasons = 5;

    OrvexResearchQualityCard(const OrvexResearchEvidenceQuality &quality,
        OrvexResearchQualityCardActions actions = {}, bool reassessing = false,
        QWidget *parent = nullptr);

    // Rebuilds with new inputs; whether every reason is listed stays as the reader left it.
    void setQuality(const OrvexResearchEvidenceQuality &quality, bool reassessing = false);
    bool isExpanded() const { return _expanded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *reasonBlock(const OrvexResearchEvidenceReason &reason, int index);
    QWidget *reassessButton();

    OrvexResearchEvidenceQuality _quality;
    OrvexResearchQualityCardActions _actions;
    bool _reassessing = false;
    bool _expanded = false;
    QWidget *_content = nullptr;
    QVBoxLayout *_frame = nullptr;
};

} // namespace orvex
