#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_submission_keeper.h"
#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_catalog.h"
#include "app/research/orvex_research_clone_draft.h"
#include "base/clock.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace orvex {

enum class OrvexResearchSubmitState { idle, submitting, ambiguous, succeeded };

// What the builder dialog opens with.
struct OrvexResearchBuilderSetup {
    std::optional<QString> initialSymbol;
    std::optional<OrvexResearchCloneDraft> cloneDraft;
    // Whether a running preparation is polled; without it only a refresh reads it again.
    bool pollingEnabled = true;
    // Where an unresolved submission of `accountId` outlives the dialog; none keeps nothing.
    OrvexResearchSubmissionKeeper *keeper = nullptr;
    QString accountId;
};

// Everything the run builder dialog edits and decides before a paid research run starts: the
// configuration, the catalog that bounds it, the server's signed preflight and whether it still
// applies, the paid confirmation, the submission with its idempotency key and the optional
// evidence preparation. Late answers are told apart by generation counters and the configuration
// fingerprint; after `dispose` (or destruction) nothing changes and nobody is notified.
//
// A submission whose outcome is unclear is never dropped without the user's say: while one is
// unresolved (`hasUnresolvedSubmission`) configuration edits change nothing, and only
// `discardUnresolvedSubmission` forgets it. With a keeper it is kept for the account and offered
// again by the next controller of that account.
class ORVEX_APP_EXPORT OrvexResearchBuilderController : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuestionLimit = 2000;
    static constexpr qint64 kPreflightValiditySeconds = 300;
    static constexpr Millis kPreparationPollInterval {2000};
    static constexpr int kMaxPreparationPolls = 600;

    OrvexResearchBuilderController(std::shared_ptr<OrvexResearchApi> research, Clock &clock,
        OrvexResearchBuilderSetup setup, QObject *parent = nullptr);
    ~OrvexResearchBuilderController() override;

    // Loads the catalog, then searches the symbol the dialog opened with.
    QCoro::Task<> initialize();
    void dispose();
    QCoro::Task<> loadCatalog();

    void updateSymbolQuery(const QString &text);
    QCoro::Task<> onSymbolSearchSubmitted(QString text);
    QCoro::Task<> searchSymbols(QString query);
    void selectSymbol(const OrvexResearchSymbol &hit);

    void selectPreset(const QString &idText);
    void toggleOptionalAnalyst(const QString &key);
    void selectHorizonStyle(OrvexResearchHorizonStyle style);
    void selectHorizonDuration(qint64 duration);
    void setFallbackPolicy(OrvexResearchFallbackPolicy policy);
    void setBudgetCapUsdInput(const QString &text);
    void setQuestion(const QString &text);
    void setRoleModelOverride(const QString &role, const QString &model);
    void resetRoleOverrides();
    void setCloneInputMode(OrvexResearchInputMode mode);
    void setTypedConfirmationSymbol(const QString &text);
    void setConfirmedOptIn(bool value);

    // The accepted preview, or none.
    QCoro::Task<std::optional<OrvexResearchPreflightPreview>> checkReadiness(
        bool preserveSubmitError = false);
    // The started run's answer, or none.
    QCoro::Task<std::optional<OrvexResearchCreateResponse>> submit();
    // A submission is in flight, or its outcome is unclear and its request is kept for a retry.
    bool hasUnresolvedSubmission() const;
    // Forgets the unresolved submission after the user agreed; nothing while it is in flight.
    void discardUnresolvedSubmission();

    QCoro::Task<> prepareEvidence();
    QCoro::Task<> refreshPreparation();
    QCoro::Task<> cancelPreparation();

    // State.
    const std::optional<QString> &initialSymbol() const { return _initialSymbol; }
    const std::optional<OrvexResearchCloneDraft> &cloneDraft() const { return _cloneDraft; }
    bool pollingEnabled() const { return _pollingEnabled; }
    const std::optional<OrvexResearchPreparationJob> &preparationJob() const
    {
        return _preparationJob;
    }
    const std::optional<QString> &preparationError() const { return _preparationError; }
    bool preparationBusy() const { return _preparationBusy; }
    int preparationPollCount() const { return _preparationPollCount; }
    bool hasPendingPreparationRequest() const { return _pendingPreparation.has_value(); }
    std::optional<QString> pendingPreparationKey() const
    {
        return _pendingPreparation ? std::optional(_pendingPreparation->key) : std::nullopt;
    }
    bool disposed() const { return _disposed; }
    const std::optional<OrvexResearchCatalogPreview> &catalogPreview() const
    {
        return _catalogPreview;
    }
    bool catalogLoading() const { return _catalogLoading; }
    const std::optional<QString> &catalogError() const { return _catalogError; }
    const QString &symbolQuery() const { return _symbolQuery; }
    const std::optional<OrvexResearchSymbol> &selectedSymbol() const { return _selectedSymbol; }
    const QList<OrvexResearchSymbol> &symbolResults() const { return _symbolResults; }
    bool symbolSearching() const { return _symbolSearching; }
    const std::optional<QString> &symbolError() const { return _symbolError; }
    std::optional<OrvexResearchHorizonStyle> horizonStyle() const { return _horizonStyle; }
    std::optional<qint64> horizonDuration() const { return _horizonDuration; }
    std::optional<OrvexResearchHorizonUnit> horizonUnit() const { return _horizonUnit; }
    const std::optional<QString> &presetId() const { return _presetId; }
    const QStringList &optionalAnalysts() const { return _optionalAnalysts; }
    const QMap<QString, OrvexResearchRoleOverride> &roleOverrides() const { return _roleOverrides; }
    OrvexResearchFallbackPolicy fallbackPolicy() const { return _fallbackPolicy; }
    const QString &budgetCapUsdInput() const { return _budgetCapUsdInput; }
    bool budgetCapEdited() const { return _budgetCapEdited; }
    const QString &question() const { return _question; }
    OrvexResearchInputMode cloneInputMode() const { return _cloneInputMode; }
    const std::optional<OrvexResearchPreflightPreview> &preview() const { return _preview; }
    bool checkingReadiness() const { return _checkingReadiness; }
    const std::optional<QString> &readinessError() const { return _readinessError; }
    const std::optional<QString> &previewFingerprint() const { return _previewFingerprint; }
    const std::optional<QDateTime> &previewExpiresAt() const { return _previewExpiresAt; }
    const QMap<QString, qint64> &roleBoundsCache() const { return _roleBoundsCache; }
    bool confirmedOptIn() const { return _confirmedOptIn; }
    const QString &typedConfirmationSymbol() const { return _typedConfirmationSymbol; }
    OrvexResearchSubmitState submitState() const { return _submitState; }
    const std::optional<QString> &submitError() const { return _submitError; }
    const std::optional<QString> &pendingIdempotencyKey() const { return _pendingIdempotencyKey; }
    const std::optional<OrvexResearchCreateRequest> &pendingCreateRequest() const
    {
        return _pendingCreateRequest;
    }
    const std::optional<OrvexResearchCloneRequest> &pendingCloneRequest() const
    {
        return _pendingCloneRequest;
    }

    // Derived values.
    std::optional<OrvexResearchRunConfig> localConfig() const;
    std::optional<OrvexResearchHorizon> selectedHorizon() const;
    const OrvexResearchPreset *selectedPreset() const;
    QStringList selectedAnalysts() const;
    qsizetype questionRuneCount() const;
    bool isQuestionOverLimit() const { return questionRuneCount() > kQuestionLimit; }
    std::optional<qint64> parsedBudgetCapMicroUsd() const;
    std::optional<QString> budgetCapValidationError() const;
    qint64 minAllowedCapMicroUsd() const;
    std::optional<qint64> maxAllowedCapMicroUsd() const;
    bool budgetUnlimited() const;
    std::optional<QString> catalogDenialMessage() const;
    bool isCloneMode() const;
    bool isPreflightExpired() const;
    bool isPreflightCurrent() const;
    bool isPreflightStale() const;
    QMap<QString, std::optional<qint64>> optionalAnalystDeltas() const;
    // The first-call bound an analyst adds, from the preview, the remembered bounds or the
    // catalog's prices.
    std::optional<qint64> analystPrimaryBoundMicroUsd(const QString &role) const;
    bool canRunPreflight() const;
    std::optional<QString> cloneInputUnavailableMessage() const;
    bool canConfirm() const;
    bool isTickerConfirmationMatching() const;
    bool canSubmit() const;
    bool canPrepareEvidence() const;

    // The horizon lengths a style offers: sessions for trading, months for investing.
    static const QList<qint64> &offeredDurations(OrvexResearchHorizonStyle style);

    // The text that tells configurations apart: equal texts, equal runs.
    static QString configFingerprint(const OrvexResearchRunConfig &config);

signals:
    void changed();

private:
    // The start request of a preparation, kept until the server confirms a job for it.
    struct PendingPreparation {
        OrvexResearchRunConfig config;
        QString revision;
        QString key;
        QString configHash;
        QString planHash;
    };

    void notifySafely();
    // The readiness sentence or own message of an API error; `otherPrefix` and the failure's text
    // for anything else.
    static QString failureMessage(std::exception_ptr failure, const QString &otherPrefix);
    void applyConfiguration(const OrvexResearchRunConfig &config);
    void restoreKeptSubmission(const OrvexResearchKeptSubmission &kept);
    bool acceptsEdits() const { return !_disposed && !hasUnresolvedSubmission(); }
    void reconcilePresetAndDefaultsWithCatalog();
    void applyDefaultCap(qint64 defaultCapMicroUsd);
    void applySelectedSymbol(const OrvexResearchSymbol &hit);
    void invalidatePreflightAndConfirmation();
    void invalidateConfirmationOnly();
    void resetPendingSubmission();
    void invalidateAndNotify();
    bool catalogUnlimited() const;
    QString previewOrCatalogRevision(bool catalogFirst, bool price) const;
    QString effectiveModelForRole(
        const QString &role, const QMap<QString, OrvexResearchRoleOverride> &overrides) const;
    void cacheRoleBoundsFromPreview(
        const OrvexResearchPreflightPreview &preview, const OrvexResearchRunConfig &sent);
    QMap<QString, qint64> scopedCachedRoleBounds() const;

    QCoro::Task<std::optional<OrvexResearchCreateResponse>> send();
    void keepSubmission();
    void forgetKeptSubmission();

    void clearPreparation();
    void schedulePreparationPoll();
    QCoro::Task<> handleTerminalPreparation();
    void bindPreparation(const OrvexResearchPreparationJob &job) const;
    bool matchesCurrentJob(const OrvexResearchPreparationJob &job) const;

    std::shared_ptr<OrvexResearchApi> _research;
    Clock &_clock;
    std::optional<QString> _initialSymbol;
    std::optional<OrvexResearchCloneDraft> _cloneDraft;
    bool _pollingEnabled;
    OrvexResearchSubmissionKeeper *_keeper;
    QString _accountId;

    std::optional<OrvexResearchPreparationJob> _preparationJob;
    std::optional<QString> _preparationError;
    bool _preparationBusy = false;
    std::unique_ptr<ClockTimer> _preparationTimer;
    int _preparationPollCount = 0;
    int _preparationGeneration = 0;
    std::optional<QString> _preparationConfigFingerprint;
    std::optional<PendingPreparation> _pendingPreparation;

    bool _disposed = false;
    std::optional<OrvexResearchCatalogPreview> _catalogPreview;
    bool _catalogLoading = false;
    std::optional<QString> _catalogError;
    QString _symbolQuery;
    std::optional<OrvexResearchSymbol> _selectedSymbol;
    QList<OrvexResearchSymbol> _symbolResults;
    bool _symbolSearching = false;
    std::optional<QString> _symbolError;
    int _symbolSearchGeneration = 0;
    std::optional<OrvexResearchHorizonStyle> _horizonStyle;
    std::optional<qint64> _horizonDuration;
    std::optional<OrvexResearchHorizonUnit> _horizonUnit;
    std::optional<QString> _presetId;
    QStringList _optionalAnalysts;
    QMap<QString, OrvexResearchRoleOverride> _roleOverrides;
    OrvexResearchFallbackPolicy _fallbackPolicy = OrvexResearchFallbackPolicy::disabled;
    QString _budgetCapUsdInput;
    bool _budgetCapEdited = false;
    QString _question;
    OrvexResearchInputMode _cloneInputMode = OrvexResearchInputMode::refresh;
    std::optional<OrvexResearchPreflightPreview> _preview;
    bool _checkingReadiness = false;
    std::optional<QString> _readinessError;
    std::optional<QString> _previewFingerprint;
    std::optional<QString> _previewCatalogRevision;
    std::optional<QString> _previewPriceRevision;
    std::optional<QDateTime> _previewExpiresAt;
    int _readinessGeneration = 0;
    QMap<QString, qint64> _roleBoundsCache;
    bool _confirmedOptIn = false;
    QString _typedConfirmationSymbol;
    OrvexResearchSubmitState _submitState = OrvexResearchSubmitState::idle;
    std::optional<QString> _submitError;
    std::optional<QString> _pendingIdempotencyKey;
    std::optional<OrvexResearchCreateRequest> _pendingCreateRequest;
    std::optional<OrvexResearchCloneRequest> _pendingCloneRequest;
};

} // namespace orvex
