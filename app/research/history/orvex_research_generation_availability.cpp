/*
 * Decides from three access flags whether an account may start new research, and supplies the
 * texts shown when it may not. The first failed check determines the answer.
 */
#include "app/research/history/orvex_research_generation_availability.h"

namespace orvex {

namespace {

// Derives the wire word from the reason, so the two cannot disagree.
OrvexResearchGenerationAvailability refused(
    OrvexResearchPreflightReason reason, QString title, QString message)
{
    return {false, reason, QString::fromLatin1(research::wireName(reason)), std::move(title),
        std::move(message)};
}

} // namespace

// The order matters: a signed-out viewer without any entitlement is told to sign in, not to obtain
// an entitlement.
OrvexResearchGenerationAvailability OrvexResearchGenerationAvailability::resolve(
    const OrvexResearchViewerAccess &access)
{
    // Being signed out has no preflight reason, so the reason and the code both stay empty.
    if (!access.authenticated)
        return {false, std::nullopt, std::nullopt, QStringLiteral("Sign in required"),
            QStringLiteral("Sign in to start new OrvexResearch runs. Your saved research remains "
                           "available once signed in.")};
    if (!access.llmFeaturesEnabled)
        return refused(OrvexResearchPreflightReason::aiEntitlementRequired,
            QStringLiteral("AI entitlement required"),
            QStringLiteral("Starting new research requires an active AI entitlement on this "
                           "account. Your saved research runs remain available to read."));
    if (!access.researchEnabled)
        return refused(OrvexResearchPreflightReason::pilotInvitationRequired,
            QStringLiteral("Pilot invitation required"),
            QStringLiteral("Starting new OrvexResearch runs requires pilot access for this "
                           "account. Your saved research runs remain available to read."));
    return {true, std::nullopt, std::nullopt, {}, {}};
}

// An allowed result has an empty title too and would get the fallback, so check `allowed` first.
QString OrvexResearchGenerationAvailability::titleOrFallback() const
{
    return title.isEmpty() ? QStringLiteral("New research unavailable") : title;
}

} // namespace orvex
