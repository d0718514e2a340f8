#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_integer_view.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// One stage of a run's graph.
struct ORVEX_APP_EXPORT OrvexResearchStageView {
    QString id;
    OrvexResearchNodeKey nodeKey = OrvexResearchNodeKey::unknown;
    QString rawNodeKey;
    std::optional<OrvexResearchRoleId> role;
    std::optional<QString> rawRole;
    qint64 round = 0;
    bool mandatory = true;
    QStringList prerequisites;
    OrvexResearchStageStatus status = OrvexResearchStageStatus::unknown;
    QString rawStatus;
    OrvexResearchIntegerView attempts;
    OrvexResearchIntegerView maxAttempts;
    std::optional<QString> currentArtifactId;
    std::optional<OrvexResearchErrorCategory> lastErrorCategory;
    std::optional<QString> rawLastErrorCategory;
    QDateTime updatedAt;
    QString rawUpdatedAt;

    static OrvexResearchStageView fromJson(const json::Object &object);
};

// The answer of the stage list: every element becomes a stage, one that is not an object a
// stage of defaults.
struct ORVEX_APP_EXPORT OrvexResearchStagePage {
    QList<OrvexResearchStageView> stages;

    static OrvexResearchStagePage fromJson(const json::Object &object);
};

} // namespace orvex
