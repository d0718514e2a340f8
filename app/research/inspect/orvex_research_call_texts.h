#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_call_record.h"
#include "app/research/inspect/orvex_research_inspect_texts.h"

#include <QList>
#include <QString>

#include <optional>

// What a call tile of the ledger says, as texts; the tile only lays them out.
namespace orvex {

// The exact text trimmed when it is not blank (it may exceed any integer), else the count,
// else "Unknown".
ORVEX_APP_EXPORT QString orvexResearchTokenText(
    std::optional<qint64> count, const std::optional<QString> &exact);
// "Unknown" for a text that is blank after trimming, else the text untrimmed.
ORVEX_APP_EXPORT QString orvexResearchBlankFallback(const QString &text);
// "Primary call", "Fallback call"...; "Call" for no kind, else the kind with spaces for "_".
ORVEX_APP_EXPORT QString orvexResearchCallKindLabel(const QString &callKind);

// The actual model when one is named, else the resolved model.
ORVEX_APP_EXPORT QString orvexResearchCallShownModel(const OrvexResearchCallRecord &call);
// The call kind and the model it ran on.
ORVEX_APP_EXPORT QString orvexResearchCallTitle(const OrvexResearchCallRecord &call);
// The status and the actual spend.
ORVEX_APP_EXPORT QString orvexResearchCallSummary(const OrvexResearchCallRecord &call);
// The call did not run on the model first requested.
ORVEX_APP_EXPORT bool isOrvexResearchCallRerouted(const OrvexResearchCallRecord &call);

ORVEX_APP_EXPORT QList<OrvexResearchFact> orvexResearchCallModelFacts(
    const OrvexResearchCallRecord &call);
// Tokens and costs.
ORVEX_APP_EXPORT QList<OrvexResearchFact> orvexResearchCallUsageFacts(
    const OrvexResearchCallRecord &call);
ORVEX_APP_EXPORT OrvexResearchFact orvexResearchCallDurationFact(
    const OrvexResearchCallRecord &call);
ORVEX_APP_EXPORT QList<OrvexResearchFact> orvexResearchCallIdentifierFacts(
    const OrvexResearchCallRecord &call);

} // namespace orvex
