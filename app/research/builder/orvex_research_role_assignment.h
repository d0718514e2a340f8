#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_catalog.h"
#include "app/research/orvex_research_preflight.h"
#include "app/research/orvex_research_run_config.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What one role's row of the model-assignment panel shows, worked out from values alone.
namespace orvex {

// One entry of a role's model drop-down; the preset entry has the empty value.
struct ORVEX_APP_EXPORT OrvexResearchModelChoice {
    QString value;
    QString text;
    bool enabled = true;
    bool unavailable = false; // drawn in the negative colour

    bool operator==(const OrvexResearchModelChoice &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchRoleAssignment {
    QString role;
    QString heading;
    QString boundsText; // empty when no bound is known
    QList<OrvexResearchModelChoice> choices;
    QString selectedValue; // empty: the preset entry
    bool noCompatibleModel = false;
    QString fallbacksText; // empty when there are no alternates
    OrvexResearchModelSettings planSettings;

    // The override that choosing `value` asks for; nothing for the preset entry.
    std::optional<OrvexResearchRoleOverride> overrideFor(const QString &value) const;

    bool operator==(const OrvexResearchRoleAssignment &) const = default;
};

ORVEX_APP_EXPORT OrvexResearchRoleAssignment orvexResearchRoleAssignment(
    const OrvexResearchCatalog &catalog, const OrvexResearchPreset &preset,
    const QList<OrvexResearchResolvedRole> &resolvedRoles,
    const QMap<QString, OrvexResearchRoleOverride> &roleOverrides, const QString &role);

} // namespace orvex
