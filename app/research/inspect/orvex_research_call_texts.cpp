/*
 * Turns one call record into the short texts and label and value pairs that a ledger tile shows.
 * The functions keep no state and only read the record, so they can be called in any order. Title
 * and reroute check both ask the same function which model to show, and summary and usage facts
 * share one helper for the actual spend, so the parts of a tile cannot contradict each other.
 * Missing data turns into words instead of blanks.
 */
#include "app/research/inspect/orvex_research_call_texts.h"

#include "app/research/builder/orvex_research_costs.h"

namespace orvex {

namespace {

// The tile layout compares fact values with this very word to set them in muted italics, so
// changing it here alone would lose that styling.
const QString kUnknown = QStringLiteral("Unknown");

QString actualSpendText(const OrvexResearchCallRecord &call)
{
    return formatOrvexResearchMicroUsd(
        call.actualCostMicroUsd, {call.costUnknown, call.exactActualCostMicroUsd});
}

} // namespace

QString orvexResearchTokenText(std::optional<qint64> count, const std::optional<QString> &exact)
{
    if (exact) {
        // Blank exact text falls through to the count: "  " with a count of 0 gives "0", since
        // zero is a real count and only an absent one is unknown.
        const QString trimmed = exact->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return count ? QString::number(*count) : kUnknown;
}

QString orvexResearchBlankFallback(const QString &text)
{
    return text.trimmed().isEmpty() ? kUnknown : text;
}

QString orvexResearchCallKindLabel(const QString &callKind)
{
    if (callKind == u"primary")
        return QStringLiteral("Primary call");
    if (callKind == u"repair")
        return QStringLiteral("Repair call");
    if (callKind == u"fallback")
        return QStringLiteral("Fallback call");
    if (callKind == u"continuation")
        return QStringLiteral("Tool continuation");
    if (callKind.isEmpty())
        return QStringLiteral("Call");
    // A kind not listed above still reads as words: "tool_retry" becomes "tool retry". The copy is
    // needed because replace() changes the string in place.
    return QString(callKind).replace(u'_', u' ');
}

QString orvexResearchCallShownModel(const OrvexResearchCallRecord &call)
{
    // The actual model can be present and still empty, so both are tested; an empty name must not
    // hide the resolved one.
    return call.actualModel && !call.actualModel->isEmpty() ? *call.actualModel
                                                            : call.resolvedModel;
}

QString orvexResearchCallTitle(const OrvexResearchCallRecord &call)
{
    const QString model = orvexResearchCallShownModel(call);
    return orvexResearchCallKindLabel(call.callKind) + QStringLiteral(" · ")
        + (model.isEmpty() ? QStringLiteral("Model not recorded") : model);
}

QString orvexResearchCallSummary(const OrvexResearchCallRecord &call)
{
    return (call.status.isEmpty() ? QStringLiteral("Status not recorded") : call.status)
        + QStringLiteral(" · Actual spend: ") + actualSpendText(call);
}

bool isOrvexResearchCallRerouted(const OrvexResearchCallRecord &call)
{
    const QString shown = orvexResearchCallShownModel(call);
    // A missing name on either side is no evidence of a reroute. Requested "a" with resolved "b"
    // and no actual model gives true; the comparison is exact, so a difference in case counts too.
    return !call.requestedModel.isEmpty() && !shown.isEmpty() && call.requestedModel != shown;
}

QList<OrvexResearchFact> orvexResearchCallModelFacts(const OrvexResearchCallRecord &call)
{
    // The actual model stays "Unknown" here and does not borrow the resolved name as the title
    // does, so a reader can tell what was recorded.
    QList<OrvexResearchFact> facts {
        {QStringLiteral("Requested model"), orvexResearchBlankFallback(call.requestedModel)},
        {QStringLiteral("Resolved model"), orvexResearchBlankFallback(call.resolvedModel)},
        {QStringLiteral("Actual model"),
            call.actualModel && !call.actualModel->isEmpty() ? *call.actualModel : kUnknown},
    };
    if (call.fallbackReason && !call.fallbackReason->isEmpty())
        facts.append({QStringLiteral("Fallback reason"), *call.fallbackReason});
    return facts;
}

QList<OrvexResearchFact> orvexResearchCallUsageFacts(const OrvexResearchCallRecord &call)
{
    // The estimate passes false where the actual spend passes the cost-unknown flag, so that flag
    // bears only on the actual amount.
    return {
        {QStringLiteral("Input tokens"),
            orvexResearchTokenText(call.inputTokens, call.exactInputTokens)},
        {QStringLiteral("Output tokens"),
            orvexResearchTokenText(call.outputTokens, call.exactOutputTokens)},
        {QStringLiteral("Reasoning tokens"),
            orvexResearchTokenText(call.reasoningTokens, call.exactReasoningTokens)},
        {QStringLiteral("Cached input tokens"),
            orvexResearchTokenText(call.cachedInputTokens, call.exactCachedInputTokens)},
        {QStringLiteral("Estimated before the call"),
            formatOrvexResearchMicroUsd(
                call.estimatedCostMicroUsd, {false, call.exactEstimatedCostMicroUsd})},
        {QStringLiteral("Actual after the call"), actualSpendText(call)},
    };
}

OrvexResearchFact orvexResearchCallDurationFact(const OrvexResearchCallRecord &call)
{
    return {QStringLiteral("Duration"),
        call.durationMs ? QString::number(*call.durationMs) + QStringLiteral(" ms") : kUnknown};
}

QList<OrvexResearchFact> orvexResearchCallIdentifierFacts(const OrvexResearchCallRecord &call)
{
    return {{QStringLiteral("Call"), orvexResearchBlankFallback(call.id)},
        {QStringLiteral("Stage"), orvexResearchBlankFallback(call.stageId)},
        {QStringLiteral("Attempt"), orvexResearchBlankFallback(call.attemptId)}};
}

} // namespace orvex
