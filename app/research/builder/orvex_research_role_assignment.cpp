/*
 * Works out one role's row of the model panel as plain values, without touching a widget. The role
 * is looked up in the preset's plan, the catalog's limits and the server's resolved roles, and
 * those sources are merged by precedence into the bounds, the choices, the selection and the
 * alternates. overrideFor goes the other way, from a picked choice back to the override to store.
 */
#include "app/research/builder/orvex_research_role_assignment.h"

#include "app/models/number_format.h"
#include "app/research/builder/orvex_research_model_assignments.h"

namespace orvex {

namespace {

// Returns the first entry whose trimmed role text is one of the aliases, compared with case. The
// pointer leads into the caller's list and is valid only as long as that list is unchanged.
const OrvexResearchResolvedRole *resolvedFor(
    const QList<OrvexResearchResolvedRole> &resolvedRoles, const QStringList &aliases)
{
    for (const OrvexResearchResolvedRole &resolved : resolvedRoles) {
        if (aliases.contains(resolved.roleText.trimmed()))
            return &resolved;
    }
    return nullptr;
}

// The first of the figures that is stated (above 0), else 0.
qint64 firstStated(std::initializer_list<qint64> figures)
{
    for (const qint64 figure : figures) {
        if (figure > 0)
            return figure;
    }
    return 0;
}

QString tokenCount(qint64 count)
{
    return formatVolume(double(count));
}

// Each bound is taken from the first source that states it: the server's resolved role, then the
// plan (for reasoning), then the catalog limit. With server reasoning 0, plan 8000 and limit
// 16000, the 8000 is used.
QString boundsText(const std::optional<OrvexResearchRolePlan> &plan,
    const std::optional<OrvexResearchRoleLimit> &limit, const OrvexResearchResolvedRole *resolved)
{
    const OrvexResearchRoleLimit stated = limit.value_or(OrvexResearchRoleLimit {});
    const OrvexResearchResolvedRole server = resolved ? *resolved : OrvexResearchResolvedRole {};
    const qint64 planBudget = plan ? plan->settings.thinkingBudgetTokens.value_or(0) : 0;
    const qint64 context = firstStated({server.maxInputTokens, stated.maxInputTokens});
    const qint64 output = firstStated({server.maxOutputTokens, stated.maxOutputTokens});
    const qint64 reasoning
        = firstStated({server.maxReasoningTokens, planBudget, stated.maxReasoningTokens});
    const qint64 timeout = firstStated({server.stageTimeoutSeconds, stated.stageTimeoutSeconds});
    const QString effort = plan ? plan->settings.reasoningEffort.value_or(QString()) : QString();

    // Only known bounds add a part, so the joined text is empty when there are none.
    QStringList texts;
    if (context > 0)
        texts.append(QStringLiteral("Context %1 tok").arg(tokenCount(context)));
    if (output > 0)
        texts.append(QStringLiteral("Output %1 tok").arg(tokenCount(output)));
    if (reasoning > 0)
        texts.append(QStringLiteral("Reasoning %1 tok").arg(tokenCount(reasoning)));
    if (!effort.isEmpty())
        texts.append(QStringLiteral("Effort ") + effort);
    if (timeout > 0)
        texts.append(QStringLiteral("Timeout %1s").arg(timeout));
    return texts.join(QStringLiteral(" \u00b7 "));
}

} // namespace

// Takes the plan's settings along with the new model, so that changing the model does not drop
// them. The value is not checked against the choices.
std::optional<OrvexResearchRoleOverride> OrvexResearchRoleAssignment::overrideFor(
    const QString &value) const
{
    if (value.isEmpty())
        return std::nullopt;
    return OrvexResearchRoleOverride {value, planSettings};
}

OrvexResearchRoleAssignment orvexResearchRoleAssignment(const OrvexResearchCatalog &catalog,
    const OrvexResearchPreset &preset, const QList<OrvexResearchResolvedRole> &resolvedRoles,
    const QMap<QString, OrvexResearchRoleOverride> &roleOverrides, const QString &role)
{
    const std::optional<OrvexResearchRolePlan> plan = orvexResearchRolePlanFor(preset, role);
    const std::optional<OrvexResearchRoleLimit> limit = orvexResearchRoleLimitFor(catalog, role);
    const OrvexResearchResolvedRole *resolved
        = resolvedFor(resolvedRoles, orvexResearchRoleAliases(role));
    const QList<OrvexResearchModelEntry> compatible
        = compatibleOrvexResearchModels(catalog, preset, role);
    // Finds the first compatible model that a target names, or null. The result points into the
    // local compatible list, so it must not leave this function; the row takes copies of its
    // texts.
    auto firstMatching = [&](const QString &target) -> const OrvexResearchModelEntry * {
        for (const OrvexResearchModelEntry &model : compatible) {
            if (matchesOrvexResearchModel(model, target))
                return &model;
        }
        return nullptr;
    };

    OrvexResearchRoleAssignment row;
    row.role = role;
    row.heading = orvexResearchRoleLabel(role) + QStringLiteral(" model");
    row.boundsText = boundsText(plan, limit, resolved);
    row.noCompatibleModel = compatible.isEmpty();
    row.planSettings = plan ? plan->settings : OrvexResearchModelSettings {};

    const QString presetTarget = plan ? plan->primaryModel : QString();
    const OrvexResearchModelEntry *presetModel = firstMatching(presetTarget);
    // Three cases: the preset's model was found and gives its display label; the plan names a
    // model that is not compatible, shown by its raw name as unavailable; or no model is named for
    // the role.
    const QString presetLabel = presetModel ? orvexResearchModelDisplayLabel(*presetModel)
        : presetTarget.isEmpty()            ? QStringLiteral("Role unavailable")
                                            : presetTarget + QStringLiteral(" (unavailable)");
    // The preset entry is always first and has the empty value, which is also what selectedValue
    // holds by default. Without a usable model it stays visible, but disabled and marked
    // unavailable.
    row.choices.append({QString(), QStringLiteral("Preset: ") + presetLabel, presetModel != nullptr,
        presetModel == nullptr});

    QStringList targetKeys;
    for (const OrvexResearchModelEntry &model : compatible) {
        targetKeys.append(orvexResearchModelTargetKey(model));
        row.choices.append({targetKeys.constLast(), orvexResearchModelDisplayLabel(model)});
    }

    const auto chosen = roleOverrides.constFind(role);
    if (chosen != roleOverrides.cend() && !chosen->modelId.isEmpty()) {
        const OrvexResearchModelEntry *model = firstMatching(chosen->modelId);
        // A stored id is turned into the matching model's target key, because the choices carry
        // those keys as values and the selection has to equal one of them.
        row.selectedValue = model ? orvexResearchModelTargetKey(*model) : chosen->modelId;
        // A stored model that is no longer compatible gets its own disabled entry. The selection
        // thus still has a choice to point at, and the reader sees which model was picked.
        if (!targetKeys.contains(row.selectedValue)) {
            row.choices.append({row.selectedValue,
                row.selectedValue + QStringLiteral(" (unavailable)"), false, true});
        }
    }

    // The server's alternates win when it lists some; an empty list counts as no answer and falls
    // back to the plan's.
    const QStringList fallbacks = resolved && !resolved->fallbackModels.isEmpty()
        ? resolved->fallbackModels
        : plan ? plan->fallbackModels
               : QStringList();
    if (!fallbacks.isEmpty()) {
        row.fallbacksText = QStringLiteral("Approved alternates: ")
            + fallbacks.join(QStringLiteral(", ")) + QStringLiteral(". Used only if you opt in.");
    }
    return row;
}

} // namespace orvex
