#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"

#include <QString>
#include <QStringView>

#include <optional>

// The names stages and their roles are shown by.
namespace orvex {

// The label of a stage's node key ("Valuation analyst", "Bull case, round 2"...). When the key
// as sent is empty, the parsed key stands in for it; "Stage" when neither says anything.
ORVEX_APP_EXPORT QString orvexResearchNodeLabel(
    QStringView rawNodeKey, std::optional<OrvexResearchNodeKey> nodeKey = std::nullopt);

// "Fundamentals", "Valuation"... for an analyst key; "Analyst" for any other.
ORVEX_APP_EXPORT QString orvexResearchAnalystName(QStringView analystKey);

// "Opportunity", "Conservative" or "Neutral" for a risk reviewer key, with or without its
// "risk." or "risk_" prefix; "Risk" for any other.
ORVEX_APP_EXPORT QString orvexResearchRiskRoleName(QStringView roleKey);

} // namespace orvex
