#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/report/orvex_research_artifact_lookup.h"

#include <QWidget>

namespace orvex {

// What a layer says in place of an artifact it cannot show.
struct OrvexResearchStageNoticeContent {
    enum class Kind { unreadable, notInRun, loading, stageStatus };

    Kind kind = Kind::notInRun;
    QString text;
    // Drawn in the warning colours.
    bool warning = false;
    // The key of an unreadable artifact's notice; empty otherwise.
    QString key;
};

// The first case that applies: an unreadable artifact, no stage, a committed
// artifact still loading, else the stage's status and explanation.
ORVEX_APP_EXPORT OrvexResearchStageNoticeContent orvexResearchStageNoticeContent(
    const OrvexResearchStageView *stage, const OrvexResearchArtifactLookupResult *lookup);

class ORVEX_APP_EXPORT OrvexResearchStageStatusNotice : public QWidget {
    Q_OBJECT

public:
    OrvexResearchStageStatusNotice(const OrvexResearchStageView *stage,
        const OrvexResearchArtifactLookupResult *lookup, QWidget *parent = nullptr);
};

} // namespace orvex
