#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_preflight.h"
#include "app/research/orvex_research_run_config.h"

#include <QHash>
#include <QString>

#include <optional>

namespace orvex {

// A paid-run submission whose outcome is not known: the exact request and its idempotency key,
// so that repeating it can never start a second run. Exactly one of the requests is set.
struct ORVEX_APP_EXPORT OrvexResearchKeptSubmission {
    QString idempotencyKey;
    std::optional<OrvexResearchCreateRequest> createRequest;
    std::optional<OrvexResearchCloneRequest> cloneRequest;
    QString sourceRunId; // the run a clone request starts again
    QString message;

    const OrvexResearchRunConfig &config() const
    {
        return cloneRequest ? cloneRequest->config : createRequest->config;
    }
};

// Unresolved submissions by account, kept beyond the builder dialog so that reopening it offers
// the same submission again instead of a new one. The research page owns it.
class ORVEX_APP_EXPORT OrvexResearchSubmissionKeeper {
public:
    std::optional<OrvexResearchKeptSubmission> find(const QString &accountId) const;
    void keep(const QString &accountId, OrvexResearchKeptSubmission submission);
    void forget(const QString &accountId);

private:
    QHash<QString, OrvexResearchKeptSubmission> _kept;
};

} // namespace orvex
