#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_catalog.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_preflight.h"
#include "app/research/orvex_research_run_config.h"

#include <QMap>
#include <QString>

#include <optional>

// Money texts, readiness sentences and cost bounds of a preflight. Money stays integer micro-USD
// (or its exact decimal text) all the way to the text; nothing here goes through floating point.
namespace orvex {

struct OrvexResearchMicroUsdFormat {
    bool costUnknown = false;
    // Used when no integer amount is given; may exceed 64 bits.
    std::optional<QString> exactMicroUsd;
};

// "$1.50", "$0.001", "-$2.50", "$1234.00"; "Unknown" when the cost is unknown or no amount parses.
ORVEX_APP_EXPORT QString formatOrvexResearchMicroUsd(
    std::optional<qint64> microUsd, const OrvexResearchMicroUsdFormat &format = {});

ORVEX_APP_EXPORT QString formatOrvexResearchBudgetPolicy(
    bool budgetUnlimited, std::optional<qint64> effectiveCapMicroUsd);

// Whether the preview's amounts are real prices: no pricing reason and some positive amount.
ORVEX_APP_EXPORT bool isOrvexResearchPreflightPriced(const OrvexResearchPreflightPreview &preview);

// The costliest single call of a priced preview.
ORVEX_APP_EXPORT std::optional<qint64> orvexResearchLargestSingleCallMicroUsd(
    const OrvexResearchPreflightPreview &preview);

// The user's sentence for a readiness reason; the raw text decides only for an unknown reason.
ORVEX_APP_EXPORT QString orvexResearchReadinessReasonMessage(
    std::optional<OrvexResearchPreflightReason> reason, const std::optional<QString> &reasonText);

// The first-call bound of one role: from a priced preview, else the cached bounds, else computed
// from the catalog's limits and prices for the role's model. Nothing when it is unknown or does
// not fit in 64 bits.
ORVEX_APP_EXPORT std::optional<qint64> orvexResearchRolePrimaryBoundMicroUsd(
    const QMap<QString, qint64> &cachedRoleBounds, const OrvexResearchCatalog *catalog,
    const OrvexResearchPreset *preset, const OrvexResearchPreflightPreview *preview,
    const QString &role, const QMap<QString, OrvexResearchRoleOverride> &roleOverrides);

} // namespace orvex
