// The builder's construction, lifetime, catalog and symbol search.
#include "app/research/builder/orvex_research_builder_controller.h"

#include "app/research/builder/orvex_research_budget_cap.h"
#include "app/research/builder/orvex_research_costs.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_wire_enum.h"
#include "base/task_outcome.h"
#include "base/task_runner.h"

#include <QPointer>

#include <algorithm>

namespace orvex {

namespace {

// A preset that is configured but carries a reason for being unavailable does not count.
bool isUsablePreset(const OrvexResearchPreset &preset)
{
    return preset.configured && !preset.unavailableReason;
}

// Accepts the catalog's own id text or the enum's wire name, since applyConfiguration may store
// either form.
bool presetMatches(const OrvexResearchPreset &preset, const QString &idText)
{
    return preset.idText == idText
        || QLatin1String(research::wireName(preset.id)) == QStringView(idText);
}

} // namespace

OrvexResearchBuilderController::OrvexResearchBuilderController(
    std::shared_ptr<OrvexResearchApi> research, Clock &clock, OrvexResearchBuilderSetup setup,
    QObject *parent)
    : QObject(parent),
      _research(std::move(research)),
      _clock(clock),
      _initialSymbol(std::move(setup.initialSymbol)),
      _cloneDraft(std::move(setup.cloneDraft)),
      _pollingEnabled(setup.pollingEnabled),
      _keeper(setup.keeper),
      _accountId(std::move(setup.accountId))
{
    // A kept submission wins over the clone draft, and the draft over the initial symbol, so an
    // unresolved request is shown again before a new one can be set up.
    if (const auto kept = _keeper ? _keeper->find(_accountId) : std::nullopt) {
        restoreKeptSubmission(*kept);
    } else if (_cloneDraft) {
        applyConfiguration(_cloneDraft->config);
    } else {
        // Fills only the query. The symbol becomes selected once the search in initialize finds an
        // exact match.
        _symbolQuery = _initialSymbol.value_or(QString()).trimmed().toUpper();
    }
}

OrvexResearchBuilderController::~OrvexResearchBuilderController()
{
    dispose();
}

// May run more than once, as the destructor calls it again. The flag makes suspended loads and
// searches stop when they resume, and the disconnect drops the listeners of changed.
void OrvexResearchBuilderController::dispose()
{
    _disposed = true;
    _preparationTimer.reset();
    disconnect(this, &OrvexResearchBuilderController::changed, nullptr, nullptr);
}

QString OrvexResearchBuilderController::failureMessage(
    std::exception_ptr failure, const QString &otherPrefix)
{
    // Rethrown to sort it by type. A preflight reason takes precedence over the error's own
    // message, and the prefix is used only for failures that are not API errors.
    try {
        std::rethrow_exception(failure);
    } catch (const OrvexResearchApiException &error) {
        if (error.preflightReason() || error.rawPreflightReason())
            return orvexResearchReadinessReasonMessage(
                error.preflightReason(), error.rawPreflightReason());
        return error.message();
    } catch (...) {
        return otherPrefix + failureText(failure);
    }
}

void OrvexResearchBuilderController::notifySafely()
{
    if (!_disposed)
        emit changed();
}

// Overwrites the editable fields from a finished configuration. It neither notifies nor
// invalidates a preflight; that is left to the caller.
void OrvexResearchBuilderController::applyConfiguration(const OrvexResearchRunConfig &config)
{
    _symbolQuery = config.symbol.trimmed().toUpper();
    // The name is unknown at this point; an exact search hit supplies it later.
    if (!_symbolQuery.isEmpty())
        _selectedSymbol = OrvexResearchSymbol {_symbolQuery, std::nullopt};
    _horizonStyle = config.horizon.style;
    _horizonDuration = config.horizon.duration;
    _horizonUnit = config.horizon.unit;
    // The raw id is preferred over the enum's name, so the text that was sent is kept as it was.
    _presetId = config.rawPresetId.isEmpty()
        ? QString::fromLatin1(research::wireName(config.presetId))
        : config.rawPresetId;
    _optionalAnalysts.clear();
    // Only the two optional analysts are taken over, each once: "market", " news", "news" leaves
    // just "news".
    for (const QString &analyst : config.analysts) {
        const QString key = analyst.trimmed();
        if ((key == u"news" || key == u"sentiment") && !_optionalAnalysts.contains(key))
            _optionalAnalysts.append(key);
    }
    _roleOverrides.clear();
    for (auto it = config.roleOverrides.cbegin(); it != config.roleOverrides.cend(); ++it) {
        if (!it.value().modelId.trimmed().isEmpty())
            _roleOverrides.insert(it.key().trimmed(), it.value());
    }
    _fallbackPolicy = config.fallbackPolicy;
    // A carried-over cap counts as edited, which stops applyDefaultCap from replacing it when the
    // catalog arrives. Zero leaves the field open to the default.
    if (config.budgetCapMicroUsd > 0) {
        _budgetCapUsdInput = formatOrvexResearchBudgetCapForInput(config.budgetCapMicroUsd);
        _budgetCapEdited = true;
    }
    _question = config.question;
    _cloneInputMode = OrvexResearchInputMode::refresh;
}

void OrvexResearchBuilderController::restoreKeptSubmission(const OrvexResearchKeptSubmission &kept)
{
    if (kept.cloneRequest) {
        // A draft of the same source run is kept as passed in; otherwise one is rebuilt from the
        // kept request.
        if (!_cloneDraft || _cloneDraft->sourceRunId != kept.sourceRunId)
            _cloneDraft = OrvexResearchCloneDraft {kept.sourceRunId, kept.config()};
    } else {
        _cloneDraft.reset();
    }
    // Must come before the input mode is restored, because it resets that mode to refresh.
    applyConfiguration(kept.config());
    if (kept.cloneRequest)
        _cloneInputMode = research::fromWire<OrvexResearchInputMode>(kept.cloneRequest->inputMode);
    // From here the state describes a submission with an unclear outcome. The key and request are
    // restored unchanged so that a retry can repeat that same request.
    _submitState = OrvexResearchSubmitState::ambiguous;
    _submitError = kept.message;
    _pendingIdempotencyKey = kept.idempotencyKey;
    _pendingCreateRequest = kept.createRequest;
    _pendingCloneRequest = kept.cloneRequest;
}

QCoro::Task<> OrvexResearchBuilderController::initialize()
{
    // The owner may delete the controller during the load, so the guard is tested before any
    // member is touched again.
    const QPointer<OrvexResearchBuilderController> self(this);
    co_await loadCatalog();
    if (!self || _disposed)
        co_return;
    // Read after the load, so a symbol typed in the meantime is the one searched. A failed catalog
    // load does not prevent the search.
    const QString symbol = _symbolQuery.trimmed().toUpper();
    if (!symbol.isEmpty())
        co_await searchSymbols(symbol);
}

QCoro::Task<> OrvexResearchBuilderController::loadCatalog()
{
    const QPointer<OrvexResearchBuilderController> self(this);
    _catalogLoading = true;
    _catalogError.reset();
    notifySafely();
    // The local copy keeps the API object alive through the await even if the controller is
    // destroyed.
    const auto research = _research;
    auto read = co_await settle(research->catalog());
    if (!self || _disposed)
        co_return;
    _catalogLoading = false;
    // A failed reload keeps the earlier catalog and adds the error beside it.
    if (read.failure) {
        _catalogError = failureMessage(
            read.failure, QStringLiteral("Failed to load OrvexResearch catalog: "));
        notifySafely();
        co_return;
    }
    const std::optional<OrvexResearchCatalogPreview> old = _catalogPreview;
    // Has to be read before the new catalog is stored, since catalogUnlimited looks at the current
    // one.
    const bool oldUnlimited = catalogUnlimited();
    _catalogPreview = std::move(*read.value);
    // A preflight is tied to the catalog and price revisions and to the budget mode, so a change
    // in one of them voids it. The first load has nothing to compare with and voids nothing.
    if (old
        && (old->catalog.catalogRevision != _catalogPreview->catalog.catalogRevision
            || old->catalog.priceSnapshotRevision != _catalogPreview->catalog.priceSnapshotRevision
            || oldUnlimited != catalogUnlimited()))
        invalidatePreflightAndConfirmation();
    // The configuration shown must stay the one an unresolved submission sent.
    if (!hasUnresolvedSubmission())
        reconcilePresetAndDefaultsWithCatalog();
    notifySafely();
}

// Keeps the chosen preset while it is usable, otherwise takes the first usable one, otherwise
// none. Needs a loaded catalog, which it reads without checking.
void OrvexResearchBuilderController::reconcilePresetAndDefaultsWithCatalog()
{
    const QList<OrvexResearchPreset> &presets = _catalogPreview->catalog.presets;
    auto chosen = std::find_if(presets.cbegin(), presets.cend(), [this](const auto &preset) {
        return _presetId && isUsablePreset(preset) && presetMatches(preset, *_presetId);
    });
    if (chosen == presets.cend())
        chosen = std::find_if(presets.cbegin(), presets.cend(), isUsablePreset);
    if (chosen == presets.cend()) {
        _presetId.reset();
    } else {
        // Stores the catalog's spelling, even if the choice matched by wire name.
        _presetId = chosen->idText;
        const auto &policy = _catalogPreview->policy;
        // The preset's default comes first, then the policy's; 0 means neither, and
        // applyDefaultCap ignores it.
        applyDefaultCap(chosen->defaultCapMicroUsd > 0 ? chosen->defaultCapMicroUsd
                : policy                               ? policy->defaultRunCapMicroUsd
                                                       : 0);
    }
    const auto &policy = _catalogPreview->policy;
    // A clone keeps the policy of its source run, and a policy this client does not know is not
    // adopted.
    if (!_cloneDraft && policy
        && policy->defaultFallbackPolicy != OrvexResearchFallbackPolicy::unknown) {
        // Preset fallbacks become disabled when the policy does not allow paid fallback.
        _fallbackPolicy
            = policy->defaultFallbackPolicy == OrvexResearchFallbackPolicy::presetFallbacks
                && !policy->allowPaidFallback
            ? OrvexResearchFallbackPolicy::disabled
            : policy->defaultFallbackPolicy;
    }
}

void OrvexResearchBuilderController::applyDefaultCap(qint64 defaultCapMicroUsd)
{
    if (_budgetCapEdited || budgetUnlimited() || defaultCapMicroUsd <= 0)
        return;
    // The default is held to the maximum: 5 dollars under a limit of 3 fills in "3.00". The edited
    // flag stays off, so a later catalog may still change the field.
    const std::optional<qint64> maximum = maxAllowedCapMicroUsd();
    _budgetCapUsdInput = formatOrvexResearchBudgetCapForInput(
        maximum ? std::min(defaultCapMicroUsd, *maximum) : defaultCapMicroUsd);
}

bool OrvexResearchBuilderController::catalogUnlimited() const
{
    return _catalogPreview
        && (_catalogPreview->budgetUnlimited
            || (_catalogPreview->policy && _catalogPreview->policy->budgetUnlimited));
}

std::optional<QString> OrvexResearchBuilderController::catalogDenialMessage() const
{
    // Nothing here means no verdict yet, not that a run is allowed.
    if (!_catalogPreview)
        return std::nullopt;
    if (!_catalogPreview->generationEnabled || _catalogPreview->reason
        || !_catalogPreview->reasonText.value_or(QString()).isEmpty())
        return orvexResearchReadinessReasonMessage(
            _catalogPreview->reason, _catalogPreview->reasonText);
    const auto &presets = _catalogPreview->catalog.presets;
    if (std::none_of(presets.cbegin(), presets.cend(), isUsablePreset))
        return QStringLiteral("No configured OrvexResearch presets are available in the server "
                              "catalog.");
    return std::nullopt;
}

// The pointer leads into the stored catalog, so it must not be held across a reload.
const OrvexResearchPreset *OrvexResearchBuilderController::selectedPreset() const
{
    if (!_catalogPreview || !_presetId)
        return nullptr;
    for (const OrvexResearchPreset &preset : _catalogPreview->catalog.presets) {
        if (presetMatches(preset, *_presetId))
            return &preset;
    }
    return nullptr;
}

void OrvexResearchBuilderController::updateSymbolQuery(const QString &text)
{
    if (!acceptsEdits())
        return;
    _symbolQuery = text;
    _symbolError.reset();
    // Case and outer blanks do not count: "abc " keeps a selected "ABC" and its preflight, while
    // another symbol drops both.
    if (_selectedSymbol && _selectedSymbol->symbol != text.trimmed().toUpper()) {
        _selectedSymbol.reset();
        invalidatePreflightAndConfirmation();
    }
    notifySafely();
}

QCoro::Task<> OrvexResearchBuilderController::onSymbolSearchSubmitted(QString text)
{
    // While edits are refused this changes nothing, and the search below then runs on the earlier
    // query.
    updateSymbolQuery(text);
    co_await searchSymbols(_symbolQuery);
}

QCoro::Task<> OrvexResearchBuilderController::searchSymbols(QString query)
{
    const QString q = query.trimmed();
    // Raised for an empty query too, so clearing the field also discards an answer still on its
    // way.
    const int generation = ++_symbolSearchGeneration;
    _symbolError.reset();
    _symbolSearching = !q.isEmpty();
    if (q.isEmpty())
        _symbolResults.clear();
    notifySafely();
    if (q.isEmpty())
        co_return;
    const QPointer<OrvexResearchBuilderController> self(this);
    const auto research = _research;
    auto read = co_await settle(research->searchSymbols(q));
    // If search 2 starts while search 1 is waiting, answer 1 ends here and leaves the searching
    // flag to search 2.
    if (!self || _disposed || generation != _symbolSearchGeneration)
        co_return;
    _symbolSearching = false;
    if (read.failure) {
        _symbolError = failureMessage(read.failure, QStringLiteral("Symbol lookup failed: "));
        notifySafely();
        co_return;
    }
    _symbolResults = read.value->symbols;
    const QString upper = q.toUpper();
    const auto exact = std::find_if(_symbolResults.cbegin(), _symbolResults.cend(),
        [&upper](const OrvexResearchSymbol &hit) { return hit.symbol.toUpper() == upper; });
    if (exact != _symbolResults.cend()) {
        // A submission may have begun during the search; the hits are then listed but the
        // selection stays.
        if (acceptsEdits())
            applySelectedSymbol(*exact);
    } else if (_symbolResults.isEmpty()) {
        // Reached only with no hits at all; hits without an exact match are listed with no error.
        // If the selected symbol itself was searched, for instance one from a clone, it has failed
        // verification and is dropped along with the preflight.
        if (_selectedSymbol && _selectedSymbol->symbol == upper && acceptsEdits()) {
            _selectedSymbol.reset();
            _symbolError = QStringLiteral(
                "Only verified active US common equities are eligible for OrvexResearch.");
            invalidatePreflightAndConfirmation();
        } else {
            _symbolError
                = QStringLiteral("No verified active US common equity matched \"%1\".").arg(upper);
        }
    }
    notifySafely();
}

// Leaves the edit check and the notification to its callers.
void OrvexResearchBuilderController::applySelectedSymbol(const OrvexResearchSymbol &hit)
{
    const QString symbol = hit.symbol.trimmed().toUpper();
    // Picking the same symbol again only refreshes its name, so a valid preflight survives.
    const bool changes = !_selectedSymbol || _selectedSymbol->symbol.toUpper() != symbol;
    _selectedSymbol = OrvexResearchSymbol {symbol, hit.name};
    _symbolQuery = symbol;
    _symbolError.reset();
    if (changes)
        invalidatePreflightAndConfirmation();
}

void OrvexResearchBuilderController::selectSymbol(const OrvexResearchSymbol &hit)
{
    if (!acceptsEdits())
        return;
    applySelectedSymbol(hit);
    notifySafely();
}

} // namespace orvex

#include "moc_orvex_research_builder_controller.cpp"
