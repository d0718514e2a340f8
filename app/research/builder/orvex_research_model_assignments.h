#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The one place where research role keys are matched and labelled, and where a catalog model is
// judged fit for a role. Role keys are plain texts; several roles have a short alias
// ("market" for "technical_market") and the catalog, the preset and the server's answers may
// use either spelling. All functions are pure.
namespace orvex {

// The spellings of one role, the trimmed key first when it has an alias; any other key gives
// itself, trimmed.
ORVEX_APP_EXPORT QStringList orvexResearchRoleAliases(const QString &role);

// The spelling of `role` that the preset plans (first in plan order) or, without a preset, that
// the catalog lists; otherwise `role` trimmed.
ORVEX_APP_EXPORT QString resolveOrvexResearchRoleKey(const QString &role,
    const OrvexResearchCatalog *catalog = nullptr, const OrvexResearchPreset *preset = nullptr);

// The plan stored under exactly `role`, else under the first alias that has one.
ORVEX_APP_EXPORT std::optional<OrvexResearchRolePlan> orvexResearchRolePlanFor(
    const OrvexResearchPreset &preset, const QString &role);

// The first catalog limit whose trimmed role is a spelling of `role`.
ORVEX_APP_EXPORT std::optional<OrvexResearchRoleLimit> orvexResearchRoleLimitFor(
    const OrvexResearchCatalog &catalog, const QString &role);

// "provider/model", or the id alone when it already names the provider or there is none.
ORVEX_APP_EXPORT QString orvexResearchModelTargetKey(const OrvexResearchModelEntry &model);

// Whether `target` names the model, by its id or its target key; a blank target names nothing.
ORVEX_APP_EXPORT bool matchesOrvexResearchModel(
    const OrvexResearchModelEntry &model, const QString &target);

// "Display name (provider/model)", or the target key alone when the name adds nothing.
ORVEX_APP_EXPORT QString orvexResearchModelDisplayLabel(const OrvexResearchModelEntry &model);

// The catalog's models, in catalog order, that may serve `role` under the preset's plan.
ORVEX_APP_EXPORT QList<OrvexResearchModelEntry> compatibleOrvexResearchModels(
    const OrvexResearchCatalog &catalog, const OrvexResearchPreset &preset, const QString &role);

// The roles a configuration runs, in display order: the required analysts, the selected
// optional ones and every role that is not an analyst.
ORVEX_APP_EXPORT QStringList selectedOrvexResearchRoles(const OrvexResearchCatalog &catalog,
    const OrvexResearchPreset &preset, const QStringList &selectedAnalysts);

ORVEX_APP_EXPORT bool isOrvexResearchAnalystRole(const QString &role);
// The analysts every run has; they cannot be deselected.
ORVEX_APP_EXPORT bool isRequiredOrvexResearchAnalyst(const QString &role);

ORVEX_APP_EXPORT QString orvexResearchRoleLabel(const QString &role);
// The line under an analyst's name in the scope step.
ORVEX_APP_EXPORT QString orvexResearchAnalystSubtitle(const QString &role);

} // namespace orvex
