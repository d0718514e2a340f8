// The builder's preflight: asking the server to price the configuration, whether its answer still
// applies, the per-role cost bounds it leaves and the gates of the paid confirmation.
#include "app/research/builder/orvex_research_builder_controller.h"

#include "app/research/builder/orvex_research_costs.h"
#include "app/research/builder/orvex_research_model_assignments.h"
#include "app/research/orvex_research_errors.h"
#include "base/task_outcome.h"
#include "base/task_runner.h"

#include <QPointer>

#include <array>

namespace orvex {

namespace {

// The roles whose cost bounds are looked up, in this order.
const std::array<const char *, 20> kBoundRoles {"fundamentals", "market", "technical_market",
    "valuation", "news", "news_catalysts", "sentiment", "bull", "bull_researcher", "bear",
    "bear_researcher", "research_chair", "proposal", "portfolio_translator", "risk_opportunity",
    "risk_conservative", "risk_neutral", "risk_officer", "final_chair", "final_synthesizer"};

// All five parts must agree for a cached bound to be found, so a changed price revision or another
// model for the role misses the old entry.
QString roleBoundKey(const QString &catalogRevision, const QString &priceRevision,
    const QString &presetId, const QString &role, const QString &model)
{
    return QStringList {catalogRevision, priceRevision, presetId, role, model}.join(
        QLatin1Char('|'));
}

} // namespace

// Prices the current configuration and stores the answer as the preview only if it still applies
// when it arrives. Each other way out returns nothing, and those that belong to the latest check
// also notify.
QCoro::Task<std::optional<OrvexResearchPreflightPreview>>
OrvexResearchBuilderController::checkReadiness(bool preserveSubmitError)
{
    const std::optional<OrvexResearchRunConfig> config = localConfig();
    if (!config) {
        // The most specific reason is shown first: a cap error, then an overlong question, then
        // the general message about missing selections.
        if (const auto capError = budgetCapValidationError())
            _readinessError = capError;
        else if (isQuestionOverLimit())
            _readinessError = QStringLiteral("Research question cannot exceed 2000 characters.");
        else
            _readinessError = QStringLiteral("Select a verified symbol, explicit horizon, and "
                                             "configured preset before running preflight.");
        notifySafely();
        co_return std::nullopt;
    }
    // Taken before the request is sent, so the answer can be compared with whatever the fields
    // hold once it returns.
    const QString fingerprint = configFingerprint(*config);
    // Each check gets its own number. If a second check starts while the first is waiting, the
    // first finds a newer number and drops its answer.
    const int generation = ++_readinessGeneration;
    _checkingReadiness = true;
    _readinessError.reset();
    if (!preserveSubmitError)
        _submitError.reset();
    // A confirmation given for an earlier preview must not carry over to the one being requested.
    _confirmedOptIn = false;
    _typedConfirmationSymbol.clear();
    notifySafely();

    const QPointer<OrvexResearchBuilderController> self(this);
    const auto research = _research;
    auto read = co_await settle(research->preflight(*config));
    // The pointer is tested first because the controller may be gone after the wait, and the other
    // tests read its members. A superseded check leaves the busy flag alone, since the newer check
    // still needs it.
    if (!self || _disposed || generation != _readinessGeneration)
        co_return std::nullopt;
    _checkingReadiness = false;
    if (read.failure) {
        _readinessError = failureMessage(read.failure, QStringLiteral("Preflight check failed: "));
        notifySafely();
        co_return std::nullopt;
    }
    // The user may have edited during the wait. An answer for the old configuration is dropped
    // without an error, but observers still learn that the check has ended.
    const auto current = localConfig();
    if (!current || configFingerprint(*current) != fingerprint) {
        notifySafely();
        co_return std::nullopt;
    }
    const OrvexResearchPreflightPreview &answer = *read.value;
    // An answer that names no symbol is accepted; one that names another symbol is rejected,
    // ignoring case.
    if (!answer.config.symbol.isEmpty()
        && answer.config.symbol.toUpper() != config->symbol.toUpper()) {
        _readinessError = QStringLiteral("Server preflight returned a mismatched symbol (%1). "
                                         "Please retry.")
                              .arg(answer.config.symbol);
        notifySafely();
        co_return std::nullopt;
    }
    cacheRoleBoundsFromPreview(answer, *config);
    _preview = answer;
    _previewFingerprint = fingerprint;
    // The answer's own revision is preferred, then that of the loaded catalog, and if neither is
    // available it stays unknown. The price revision below follows the same rule.
    _previewCatalogRevision = answer.catalogRevision.isEmpty() && _catalogPreview
        ? std::optional(_catalogPreview->catalog.catalogRevision)
        : answer.catalogRevision.isEmpty() ? std::nullopt
                                           : std::optional(answer.catalogRevision);
    _previewPriceRevision = answer.priceSnapshotRevision.isEmpty() && _catalogPreview
        ? std::optional(_catalogPreview->catalog.priceSnapshotRevision)
        : answer.priceSnapshotRevision.isEmpty() ? std::nullopt
                                                 : std::optional(answer.priceSnapshotRevision);
    // Only an answer with a preflight revision gets an expiry time. One without it never expires,
    // but canConfirm refuses it.
    if (answer.preflightRevision.value_or(QString()).trimmed().isEmpty())
        _previewExpiresAt.reset();
    else
        _previewExpiresAt = _clock.now().addSecs(kPreflightValiditySeconds);
    notifySafely();
    co_return answer;
}

// The limit is inclusive: at the exact expiry time the preview already counts as expired.
bool OrvexResearchBuilderController::isPreflightExpired() const
{
    return _preview && _previewExpiresAt && _clock.now() >= *_previewExpiresAt;
}

// Compares the fingerprint of the configuration as it is now with the one that was priced, so an
// edit makes the preview outdated without clearing it.
bool OrvexResearchBuilderController::isPreflightCurrent() const
{
    const auto config = localConfig();
    if (!_preview || !config || isPreflightExpired()
        || _previewFingerprint != configFingerprint(*config))
        return false;
    if (!_catalogPreview)
        return true;
    // A revision unknown on either side counts as a match; only two known and different revisions
    // make the preview outdated.
    const auto sameWhenBothKnown = [](const std::optional<QString> &kept, const QString &loaded) {
        return !kept || kept->isEmpty() || loaded.isEmpty() || *kept == loaded;
    };
    return sameWhenBothKnown(_previewCatalogRevision, _catalogPreview->catalog.catalogRevision)
        && sameWhenBothKnown(_previewPriceRevision, _catalogPreview->catalog.priceSnapshotRevision)
        && _preview->budget.budgetUnlimited == catalogUnlimited();
}

// Expired and stale exclude each other: a preview past its time is reported as expired even if the
// configuration has changed too.
bool OrvexResearchBuilderController::isPreflightStale() const
{
    return _preview && !isPreflightExpired() && !isPreflightCurrent();
}

// The flag picks which source is asked first, and the other fills in when that one is missing or
// its revision is empty.
QString OrvexResearchBuilderController::previewOrCatalogRevision(
    bool catalogFirst, bool price) const
{
    const QString previewRevision = !_preview ? QString()
        : price                               ? _preview->priceSnapshotRevision
                                              : _preview->catalogRevision;
    const QString catalogRevision = !_catalogPreview ? QString()
        : price ? _catalogPreview->catalog.priceSnapshotRevision
                : _catalogPreview->catalog.catalogRevision;
    if (catalogFirst)
        return catalogRevision.isEmpty() ? previewRevision : catalogRevision;
    return previewRevision.isEmpty() ? catalogRevision : previewRevision;
}

// An override wins over the preset's primary model. The result is empty when neither names a
// model, and it then still forms part of the cache key.
QString OrvexResearchBuilderController::effectiveModelForRole(
    const QString &role, const QMap<QString, OrvexResearchRoleOverride> &overrides) const
{
    const auto found = overrides.constFind(role);
    if (found != overrides.cend() && !found->modelId.trimmed().isEmpty())
        return found->modelId;
    if (const OrvexResearchPreset *preset = selectedPreset()) {
        if (const auto plan = orvexResearchRolePlanFor(*preset, role))
            return plan->primaryModel.trimmed();
    }
    return {};
}

// Stores the cost bounds under the configuration that was sent, so each bound is tied to the model
// that was priced for its role.
void OrvexResearchBuilderController::cacheRoleBoundsFromPreview(
    const OrvexResearchPreflightPreview &preview, const OrvexResearchRunConfig &sent)
{
    const auto revision = [this, &preview](bool price) {
        const QString own = price ? preview.priceSnapshotRevision : preview.catalogRevision;
        if (!own.isEmpty() || !_catalogPreview)
            return own;
        return price ? _catalogPreview->catalog.priceSnapshotRevision
                     : _catalogPreview->catalog.catalogRevision;
    };
    for (const OrvexResearchResolvedRole &role : preview.roles) {
        const QString key = role.roleText.trimmed();
        // The cost of the first attempt is preferred, with the stage's worst case as the
        // substitute. A first attempt of 0 and a worst case of 40000 store 40000; if neither is
        // positive, the role is skipped.
        const qint64 bound = role.firstAttemptMicroUsd > 0 ? role.firstAttemptMicroUsd
                                                           : role.stageWorstCaseMicroUsd;
        if (bound <= 0)
            continue;
        _roleBoundsCache.insert(roleBoundKey(revision(false), revision(true), sent.rawPresetId, key,
                                    effectiveModelForRole(key, sent.roleOverrides)),
            bound);
    }
}

QMap<QString, qint64> OrvexResearchBuilderController::scopedCachedRoleBounds() const
{
    QMap<QString, qint64> bounds;
    for (const char *name : kBoundRoles) {
        const QString role = QString::fromLatin1(name);
        // The catalog's revisions come first here, so after a catalog with new revisions loads,
        // bounds priced under the old ones no longer match. A missing key yields 0, which the
        // check below leaves out.
        const qint64 bound = _roleBoundsCache.value(roleBoundKey(
            previewOrCatalogRevision(true, false), previewOrCatalogRevision(true, true),
            _presetId.value_or(QString()), role, effectiveModelForRole(role, _roleOverrides)));
        if (bound > 0)
            bounds.insert(role, bound);
    }
    return bounds;
}

// Both optional analysts get an entry even when not selected; an empty value means that no bound
// was found for that role.
QMap<QString, std::optional<qint64>> OrvexResearchBuilderController::optionalAnalystDeltas() const
{
    const QMap<QString, qint64> bounds = scopedCachedRoleBounds();
    QMap<QString, std::optional<qint64>> deltas;
    for (const QString &role : {QStringLiteral("news"), QStringLiteral("sentiment")}) {
        deltas.insert(role,
            orvexResearchRolePrimaryBoundMicroUsd(bounds,
                _catalogPreview ? &_catalogPreview->catalog : nullptr, selectedPreset(),
                _preview ? &*_preview : nullptr, role, _roleOverrides));
    }
    return deltas;
}

bool OrvexResearchBuilderController::canRunPreflight() const
{
    return !_catalogLoading && !_checkingReadiness
        && _submitState != OrvexResearchSubmitState::submitting && localConfig().has_value();
}

std::optional<QString> OrvexResearchBuilderController::cloneInputUnavailableMessage() const
{
    if (isCloneMode() && _cloneInputMode == OrvexResearchInputMode::saved && _preview
        && !_preview->qualification.empty())
        return QStringLiteral("Saved-input reruns need historical evidence qualification; choose "
                              "fresh sources.");
    return std::nullopt;
}

// Gates the paid confirmation: the preview must be ready, priced, current and carry a preflight
// revision. A preparation also must not be running or waiting, and its job, if there is one, must
// have reached a terminal state.
bool OrvexResearchBuilderController::canConfirm() const
{
    const bool preparationSettled = !_preparationBusy && !_pendingPreparation
        && (!_preparationJob || _preparationJob->isTerminal());
    return !cloneInputUnavailableMessage() && preparationSettled && _preview && _preview->ready
        && isPreflightCurrent() && !isPreflightExpired()
        && isOrvexResearchPreflightPriced(*_preview)
        && !_preview->preflightRevision.value_or(QString()).trimmed().isEmpty();
}

// Case and surrounding spaces don't matter, so abc confirms ABC. With no symbol selected it is
// false, so two empty texts don't count as a match.
bool OrvexResearchBuilderController::isTickerConfirmationMatching() const
{
    const QString symbol
        = _selectedSymbol ? _selectedSymbol->symbol.trimmed().toUpper() : QString();
    return !symbol.isEmpty() && symbol == _typedConfirmationSymbol.trimmed().toUpper();
}

bool OrvexResearchBuilderController::canSubmit() const
{
    if (_submitState == OrvexResearchSubmitState::submitting)
        return false;
    // A submission with an unclear outcome can be sent again under its pending key without a new
    // confirmation, even if the preview has expired meanwhile.
    if (_submitState == OrvexResearchSubmitState::ambiguous && _pendingIdempotencyKey)
        return true;
    return canConfirm() && _confirmedOptIn && isTickerConfirmationMatching();
}

void OrvexResearchBuilderController::setTypedConfirmationSymbol(const QString &text)
{
    if (_disposed || _typedConfirmationSymbol == text)
        return;
    _typedConfirmationSymbol = text;
    _submitError.reset();
    notifySafely();
}

// Opting in requires canConfirm at that moment, while opting out is accepted even when the preview
// no longer qualifies. canSubmit checks canConfirm again, so an opt-in given earlier is not enough
// by itself.
void OrvexResearchBuilderController::setConfirmedOptIn(bool value)
{
    if (_disposed || (value && !canConfirm()) || _confirmedOptIn == value)
        return;
    _confirmedOptIn = value;
    _submitError.reset();
    notifySafely();
}

} // namespace orvex
