/*
 * Derives the headline verdict of a run from its status, validity and saved recommendation, and
 * formats the configured horizon. A buy, sell or hold tone needs three things in turn: a succeeded
 * run, an actionable validity and a readable word. The remaining branches explain why there is no
 * such view, or that it is still pending.
 */
#include "app/research/report/orvex_research_verdict.h"

#include "app/research/orvex_research_wire_enum.h"
#include "app/research/report/orvex_research_status_texts.h"

namespace orvex {

OrvexResearchVerdict orvexResearchVerdictFor(const OrvexResearchRunView &run)
{
    using Status = OrvexResearchRunStatus;
    using Tone = OrvexResearchVerdictTone;
    const bool succeeded = run.status == Status::succeeded;
    if (succeeded && isOrvexResearchActionableValidity(run.validity, run.rawValidity)) {
        const std::optional<QString> word = orvexResearchRecommendationWord(run.rawRecommendation);
        if (!word) {
            // An unreadable word gets its own label and no tone, so it cannot pass for a Hold.
            return {QStringLiteral("Unavailable"),
                QStringLiteral("The saved recommendation could not be read."), Tone::none};
        }
        // The word is one of exactly three spellings, so whatever is neither "Buy" nor "Sell" is
        // "Hold". A fourth word would need its own tone here.
        const Tone tone = *word == u"Buy" ? Tone::buy : *word == u"Sell" ? Tone::sell : Tone::hold;
        return {*word,
            QStringLiteral("The final research chair's view for the stated horizon. It is "
                           "research, not an order or advice for a specific portfolio."),
            tone};
    }
    if (succeeded && isOrvexResearchInsufficientEvidence(run.validity, run.rawValidity)) {
        return {QStringLiteral("No recommendation"),
            QStringLiteral("The research finished, but the evidence did not support a "
                           "directional view. This is not a Hold."),
            Tone::none};
    }
    // A succeeded run whose validity matched neither check above also comes to this test.
    if (run.isTerminal()) {
        return {QStringLiteral("No recommendation"),
            QStringLiteral("This research ended before a recommendation was produced."),
            Tone::none};
    }
    return {QStringLiteral("Pending"),
        QStringLiteral("A recommendation appears only after the research finishes and its "
                       "evidence checks pass."),
        Tone::pending};
}

std::optional<QString> orvexResearchRecommendationWord(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    if (word == u"buy")
        return QStringLiteral("Buy");
    if (word == u"hold")
        return QStringLiteral("Hold");
    if (word == u"sell")
        return QStringLiteral("Sell");
    return std::nullopt;
}

QString orvexResearchConfiguredHorizonText(const OrvexResearchHorizon &horizon)
{
    const QString unit = horizon.rawUnit.isEmpty()
        ? QString::fromLatin1(research::wireName(horizon.unit))
        : horizon.rawUnit;
    // Not const, because replace edits it in place below: "long_term" becomes "long term".
    QString style = horizon.rawStyle.isEmpty()
        ? QString::fromLatin1(research::wireName(horizon.style))
        : horizon.rawStyle;
    // The three texts go in through one arg call, so a "%1" inside a sent unit or style is not
    // filled in again.
    return QStringLiteral("%1 %2 · %3")
        .arg(QString::number(horizon.duration), unit, style.replace(u'_', u' '));
}

} // namespace orvex
