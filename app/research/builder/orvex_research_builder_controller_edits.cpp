// The builder's configuration: edits and what they invalidate, the configuration they make, its
// fingerprint and the budget cap.
#include "app/research/builder/orvex_research_builder_controller.h"

#include "app/research/builder/orvex_research_budget_cap.h"
#include "app/research/builder/orvex_research_costs.h"
#include "app/research/builder/orvex_research_model_assignments.h"
#include "app/research/orvex_research_wire_enum.h"

#include <algorithm>
#include <initializer_list>

namespace orvex {

namespace {

bool isOptionalAnalystKey(const QString &key)
{
    return key == u"news" || key == u"sentiment";
}

// Checks the duration against the list for the given style, so 60 passes for both trading and
// investing while 20 passes for trading alone.
bool isOfferedDuration(OrvexResearchHorizonStyle style, qint64 duration)
{
    return OrvexResearchBuilderController::offeredDurations(style).contains(duration);
}

// Any style other than trading yields months, so callers test the style with isKnownStyle before
// relying on the unit.
OrvexResearchHorizonUnit unitOfStyle(OrvexResearchHorizonStyle style)
{
    return style == OrvexResearchHorizonStyle::trading ? OrvexResearchHorizonUnit::sessions
                                                       : OrvexResearchHorizonUnit::months;
}

// An empty optional compares unequal to both members, so a missing style counts as unknown, just
// like a value outside the two.
bool isKnownStyle(std::optional<OrvexResearchHorizonStyle> style)
{
    return style == OrvexResearchHorizonStyle::trading
        || style == OrvexResearchHorizonStyle::investing;
}

QString wireText(auto member)
{
    return QString::fromLatin1(research::wireName(member));
}

} // namespace

// Returns references to function-local statics, so the lists outlive the call. The number 60 is in
// both lists and means sessions for trading but months for investing. Any other style gets the
// empty list, so no duration is valid for it.
const QList<qint64> &OrvexResearchBuilderController::offeredDurations(
    OrvexResearchHorizonStyle style)
{
    static const QList<qint64> trading {5, 20, 60};
    static const QList<qint64> investing {12, 36, 60};
    static const QList<qint64> none;
    if (style == OrvexResearchHorizonStyle::trading)
        return trading;
    return style == OrvexResearchHorizonStyle::investing ? investing : none;
}

// Runs after the edited field has been stored, because the comparison below rebuilds the
// configuration from the current fields. The preview is not dropped here; isPreflightCurrent
// compares its fingerprint instead, so undoing an edit can make it current again.
void OrvexResearchBuilderController::invalidatePreflightAndConfirmation()
{
    // A preparation survives an edit that leaves the fingerprint unchanged. Adding a trailing
    // space to the question is such an edit, since localConfig trims it. An edit that leaves no
    // valid configuration clears the preparation.
    if (_preparationConfigFingerprint) {
        const auto config = localConfig();
        if (!config || configFingerprint(*config) != *_preparationConfigFingerprint)
            clearPreparation();
    }
    invalidateConfirmationOnly();
    // An unresolved submission waits for its answer or for the user to discard it.
    if (!hasUnresolvedSubmission())
        resetPendingSubmission();
    _readinessError.reset();
}

// Takes back the opt-in and the typed symbol, so the user has to confirm again after a change. The
// submit error is left alone while a submission is in flight.
void OrvexResearchBuilderController::invalidateConfirmationOnly()
{
    _confirmedOptIn = false;
    _typedConfirmationSymbol.clear();
    if (_submitState != OrvexResearchSubmitState::submitting)
        _submitError.reset();
}

// The idempotency key is dropped together with both stored requests, so a key can't outlive the
// request it was made for. A submission in flight keeps its state.
void OrvexResearchBuilderController::resetPendingSubmission()
{
    _pendingIdempotencyKey.reset();
    _pendingCreateRequest.reset();
    _pendingCloneRequest.reset();
    if (_submitState != OrvexResearchSubmitState::submitting)
        _submitState = OrvexResearchSubmitState::idle;
}

void OrvexResearchBuilderController::invalidateAndNotify()
{
    invalidatePreflightAndConfirmation();
    notifySafely();
}

void OrvexResearchBuilderController::selectPreset(const QString &idText)
{
    if (!acceptsEdits() || !_catalogPreview)
        return;
    const auto &presets = _catalogPreview->catalog.presets;
    // The text may be either the catalog's own id text or the wire name of the parsed id.
    const auto found = std::find_if(presets.cbegin(), presets.cend(), [&idText](const auto &p) {
        return p.idText == idText || QLatin1String(research::wireName(p.id)) == QStringView(idText);
    });
    // Choosing the preset that is already selected stops here, so it does not wipe the role
    // overrides or the cap.
    if (found == presets.cend() || !found->configured || found->unavailableReason
        || selectedPreset() == &*found)
        return;
    _presetId = found->idText;
    // Overrides were chosen against the previous preset's role plans, so they don't carry over.
    // This and the cap change come before the invalidation, which fingerprints the new state.
    _roleOverrides.clear();
    applyDefaultCap(found->defaultCapMicroUsd);
    invalidateAndNotify();
}

// Required analysts and unknown keys are ignored, so only news and sentiment can be switched.
void OrvexResearchBuilderController::toggleOptionalAnalyst(const QString &key)
{
    const QString analyst = key.trimmed();
    if (!acceptsEdits() || isRequiredOrvexResearchAnalyst(analyst)
        || !isOptionalAnalystKey(analyst))
        return;
    if (_optionalAnalysts.contains(analyst)) {
        _optionalAnalysts.removeAll(analyst);
        // The override goes with its analyst; otherwise it would stay in the configuration and its
        // fingerprint for a role that is no longer selected.
        _roleOverrides.remove(analyst);
    } else {
        _optionalAnalysts.append(analyst);
    }
    invalidateAndNotify();
}

void OrvexResearchBuilderController::selectHorizonStyle(OrvexResearchHorizonStyle style)
{
    if (!acceptsEdits() || _horizonStyle == style)
        return;
    _horizonStyle = style;
    if (isKnownStyle(style)) {
        _horizonUnit = unitOfStyle(style);
        // A duration is kept only if the new style offers it as well. Going from trading to
        // investing turns 60 sessions into 60 months, while 20 is cleared and the horizon stays
        // incomplete until a new duration is chosen.
        if (_horizonDuration && !isOfferedDuration(style, *_horizonDuration))
            _horizonDuration.reset();
    }
    invalidateAndNotify();
}

void OrvexResearchBuilderController::selectHorizonDuration(qint64 duration)
{
    // Repeating the same duration still goes through when the unit is missing, so that the unit
    // gets filled in.
    if (!acceptsEdits() || (_horizonDuration == duration && _horizonUnit))
        return;
    // With a known style, the duration must come from that style's list. Without one, the duration
    // picks the style, and trading is tried first: 60 becomes 60 trading sessions, while 12 or 36
    // becomes investing months.
    if (isKnownStyle(_horizonStyle)) {
        if (!isOfferedDuration(*_horizonStyle, duration))
            return;
        _horizonUnit = unitOfStyle(*_horizonStyle);
    } else if (isOfferedDuration(OrvexResearchHorizonStyle::trading, duration)) {
        _horizonStyle = OrvexResearchHorizonStyle::trading;
        _horizonUnit = OrvexResearchHorizonUnit::sessions;
    } else if (isOfferedDuration(OrvexResearchHorizonStyle::investing, duration)) {
        _horizonStyle = OrvexResearchHorizonStyle::investing;
        _horizonUnit = OrvexResearchHorizonUnit::months;
    } else {
        return;
    }
    _horizonDuration = duration;
    invalidateAndNotify();
}

void OrvexResearchBuilderController::setFallbackPolicy(OrvexResearchFallbackPolicy policy)
{
    if (!acceptsEdits() || _fallbackPolicy == policy)
        return;
    // Paid fallback is refused here only when a loaded policy forbids it; with no catalog or no
    // policy the choice is accepted.
    const bool paidFallbackRefused
        = _catalogPreview && _catalogPreview->policy && !_catalogPreview->policy->allowPaidFallback;
    if (policy == OrvexResearchFallbackPolicy::presetFallbacks && paidFallbackRefused)
        return;
    _fallbackPolicy = policy;
    invalidateAndNotify();
}

void OrvexResearchBuilderController::setBudgetCapUsdInput(const QString &text)
{
    // Entering the text that is already shown still counts the first time, because it marks the
    // cap as edited by the user.
    if (!acceptsEdits() || (_budgetCapUsdInput == text && _budgetCapEdited))
        return;
    _budgetCapUsdInput = text;
    _budgetCapEdited = true;
    invalidateAndNotify();
}

// Stores the text as typed, even when it is too long; localConfig trims it and yields no
// configuration while it is over the limit.
void OrvexResearchBuilderController::setQuestion(const QString &text)
{
    if (!acceptsEdits() || _question == text)
        return;
    _question = text;
    invalidateAndNotify();
}

void OrvexResearchBuilderController::setRoleModelOverride(const QString &role, const QString &model)
{
    if (!acceptsEdits())
        return;
    const QString key = role.trimmed();
    const QString target = model.trimmed();
    const OrvexResearchPreset *preset = selectedPreset();
    const std::optional<OrvexResearchRolePlan> plan
        = preset ? orvexResearchRolePlanFor(*preset, key) : std::nullopt;
    // An empty model or the preset's own primary model means no override, so the entry is removed
    // rather than stored. Observers are notified only if there was one to remove.
    if (target.isEmpty() || (plan && plan->primaryModel.trimmed() == target)) {
        if (_roleOverrides.remove(key) > 0)
            invalidateAndNotify();
        return;
    }
    const auto previous = _roleOverrides.constFind(key);
    if (previous != _roleOverrides.cend() && previous->modelId == target)
        return;
    // Settings come from the previous override if there is one, then from the preset's plan, then
    // from the defaults. Switching a role from one override model to another therefore keeps its
    // settings.
    const OrvexResearchModelSettings settings = previous != _roleOverrides.cend()
        ? previous->settings
        : plan ? plan->settings
               : OrvexResearchModelSettings {};
    _roleOverrides.insert(key, OrvexResearchRoleOverride {target, settings});
    invalidateAndNotify();
}

void OrvexResearchBuilderController::resetRoleOverrides()
{
    if (!acceptsEdits() || _roleOverrides.isEmpty())
        return;
    _roleOverrides.clear();
    invalidateAndNotify();
}

void OrvexResearchBuilderController::setCloneInputMode(OrvexResearchInputMode mode)
{
    // A retry must send the mode that is shown, so it stays while a submission is unresolved.
    if (!acceptsEdits() || !isCloneMode() || _cloneInputMode == mode)
        return;
    _cloneInputMode = mode;
    // The input mode is not part of the fingerprint, so the preview and preparation stay and only
    // the confirmation has to be given again.
    invalidateConfirmationOnly();
    notifySafely();
}

// A draft whose source run id is blank does not count as a clone.
bool OrvexResearchBuilderController::isCloneMode() const
{
    return _cloneDraft && !_cloneDraft->sourceRunId.trimmed().isEmpty();
}

// Style, duration and unit must all be set; a partly chosen horizon gives nothing, and so
// localConfig gives nothing either.
std::optional<OrvexResearchHorizon> OrvexResearchBuilderController::selectedHorizon() const
{
    if (!_horizonStyle || !_horizonDuration || !_horizonUnit)
        return std::nullopt;
    return OrvexResearchHorizon {*_horizonStyle, wireText(*_horizonStyle), *_horizonDuration,
        *_horizonUnit, wireText(*_horizonUnit)};
}

// The order is fixed whatever order the user toggled in: sentiment first and news second still
// gives fundamentals, market, news, sentiment. The fingerprint joins this list, so it depends on
// the selection and not on the clicks.
QStringList OrvexResearchBuilderController::selectedAnalysts() const
{
    QStringList analysts {QStringLiteral("fundamentals"), QStringLiteral("market")};
    for (const QString &optional : {QStringLiteral("news"), QStringLiteral("sentiment")}) {
        if (_optionalAnalysts.contains(optional))
            analysts.append(optional);
    }
    return analysts;
}

// Counts Unicode code points, not UTF-16 units: an emoji stored as a surrogate pair counts as one
// here but as two in QString::size.
qsizetype OrvexResearchBuilderController::questionRuneCount() const
{
    return _question.toUcs4().size();
}

// Builds the configuration from the current fields, or nothing if any part is missing or invalid.
// The cap check depends on the preview through minAllowedCapMicroUsd, so a new preview can raise
// the minimum and make a cap that passed before fail.
std::optional<OrvexResearchRunConfig> OrvexResearchBuilderController::localConfig() const
{
    const QString symbol
        = _selectedSymbol ? _selectedSymbol->symbol.trimmed().toUpper() : QString();
    const std::optional<OrvexResearchHorizon> horizon = selectedHorizon();
    const OrvexResearchPreset *preset = selectedPreset();
    if (symbol.isEmpty() || !horizon || !preset || !preset->configured || preset->unavailableReason
        || isQuestionOverLimit())
        return std::nullopt;
    const bool unlimited = budgetUnlimited();
    const std::optional<qint64> cap = parsedBudgetCapMicroUsd();
    // A cap of 0 in the configuration stands for unlimited, so a limited budget must have a cap
    // above zero.
    if (!unlimited && (budgetCapValidationError() || !cap || *cap <= 0))
        return std::nullopt;
    OrvexResearchRunConfig config;
    config.symbol = symbol;
    config.horizon = *horizon;
    config.presetId = preset->id;
    config.rawPresetId = preset->idText;
    if (!preset->version.isEmpty())
        config.presetVersion = preset->version;
    config.analysts = selectedAnalysts();
    config.roleOverrides = _roleOverrides;
    config.budgetCapMicroUsd = unlimited ? 0 : *cap;
    config.fallbackPolicy = _fallbackPolicy;
    config.rawFallbackPolicy = wireText(_fallbackPolicy);
    config.question = _question.trimmed();
    return config;
}

QString OrvexResearchBuilderController::configFingerprint(const OrvexResearchRunConfig &config)
{
    QStringList overrides;
    // The map iterates in key order, so the order in which overrides were added does not change
    // the fingerprint. Two overrides read like news=a,sentiment=b.
    for (auto it = config.roleOverrides.cbegin(); it != config.roleOverrides.cend(); ++it)
        overrides.append(it.key() + QLatin1Char('=') + it.value().modelId);
    const QString horizon = config.horizon.rawStyle + QLatin1Char(':')
        + QString::number(config.horizon.duration) + QLatin1Char(':') + config.horizon.rawUnit;
    const QString preset
        = config.rawPresetId + QLatin1Char(':') + config.presetVersion.value_or(QString());
    return QStringList {config.symbol, horizon, preset, config.analysts.join(QLatin1Char(',')),
        overrides.join(QLatin1Char(',')), QString::number(config.budgetCapMicroUsd),
        config.rawFallbackPolicy, config.question}
        .join(QLatin1Char('|'));
}

// The preview decides while it belongs to the loaded catalog revision or no catalog is loaded.
// Once a different revision is loaded, the catalog decides.
bool OrvexResearchBuilderController::budgetUnlimited() const
{
    if (_preview
        && (!_catalogPreview
            || _previewCatalogRevision == _catalogPreview->catalog.catalogRevision))
        return _preview->budget.budgetUnlimited;
    return catalogUnlimited();
}

std::optional<qint64> OrvexResearchBuilderController::parsedBudgetCapMicroUsd() const
{
    if (budgetUnlimited())
        return 0;
    return parseOrvexResearchBudgetCapMicroUsd(_budgetCapUsdInput);
}

// The minimum is the largest of the policy minimum, the costliest single call and the initial
// pass, and at least 1. With 500000, 800000 and 650000 it is 800000. Before a preflight only the
// policy minimum counts.
qint64 OrvexResearchBuilderController::minAllowedCapMicroUsd() const
{
    const auto &policy = _catalogPreview ? _catalogPreview->policy : std::nullopt;
    const qint64 floor = std::max<qint64>(policy ? policy->minRunCapMicroUsd : 0, 1);
    if (!_preview)
        return floor;
    return std::max({floor, orvexResearchLargestSingleCallMicroUsd(*_preview).value_or(0),
        _preview->budget.initialPassMicroUsd});
}

std::optional<qint64> OrvexResearchBuilderController::maxAllowedCapMicroUsd() const
{
    if (budgetUnlimited())
        return std::nullopt;
    std::optional<qint64> smallest;
    // Missing, zero and negative limits are skipped, not taken as a cap of zero. Limits of
    // 5000000, 0 and 3000000 give 3000000; if none is positive, there is no maximum.
    const auto consider = [&smallest](std::optional<qint64> limit) {
        if (limit && *limit > 0 && (!smallest || *limit < *smallest))
            smallest = limit;
    };
    if (const OrvexResearchPreset *preset = selectedPreset())
        consider(preset->maxCapMicroUsd);
    if (_catalogPreview) {
        consider(_catalogPreview->maxRunCapMicroUsd);
        if (_catalogPreview->policy)
            consider(_catalogPreview->policy->maxRunCapMicroUsd);
        consider(_catalogPreview->pilotLifetimeCapMicroUsd);
    }
    return smallest;
}

std::optional<QString> OrvexResearchBuilderController::budgetCapValidationError() const
{
    return orvexResearchBudgetCapValidationError(
        _budgetCapUsdInput, budgetUnlimited(), minAllowedCapMicroUsd(), maxAllowedCapMicroUsd());
}

} // namespace orvex
