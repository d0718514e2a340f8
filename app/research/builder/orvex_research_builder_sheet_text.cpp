/*
 * Turns builder controller state into sheet geometry and display strings, with no widgets and no
 * state of its own. Each function works from its arguments alone, so a caller asks again after the
 * state changes. Placement builds on the bounds function, so the two agree on width and greatest
 * height. The configuration summary is the strictest of them: it yields text only when a local
 * configuration and a current preview are both there.
 */
#include "app/research/builder/orvex_research_builder_sheet_text.h"

#include "app/research/builder/orvex_research_costs.h"
#include "app/research/builder/orvex_research_model_assignments.h"

namespace orvex {

namespace {

constexpr int kWidestSheet = 920;

// A template over any enum that has a `research::wireName` overload. The length is passed along
// because a `string_view` need not end in a null character.
QString wireText(auto member)
{
    const std::string_view name = research::wireName(member);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

QSize orvexResearchBuilderSheetBounds(QSize offered)
{
    // Below 940 the sheet keeps 12 px free on each side: 900 offered gives 876. From 940 up it
    // stays at 920.
    int width = offered.width() < 940 ? offered.width() - 24 : kWidestSheet;
    // In a very narrow space the margins are given up: 300 offered gives 276, which is under the
    // limit, so the sheet takes all 300. At 305 the result is 281 and the margins stay.
    if (width <= 280)
        width = offered.width();
    // An offered height of 800 allows 736, while 120 or less is used whole.
    const int height = offered.height() > 120 ? int(offered.height() * 0.92) : offered.height();
    return {qMin(width, kWidestSheet), height};
}

QRect orvexResearchBuilderSheetPlacement(QSize offered, int contentHeight)
{
    const QSize bounds = orvexResearchBuilderSheetBounds(offered);
    // The height follows the content up to the bound: with 1000 x 800 offered, 500 of content
    // gives x 40, width 920, height 500, and 2000 of content is held at 736.
    return {(offered.width() - bounds.width()) / 2, 0, bounds.width(),
        qMin(contentHeight, bounds.height())};
}

QString orvexResearchStartButtonLabel(const OrvexResearchBuilderController &builder)
{
    // The order of the checks matters: a submission in progress or waiting for a retry hides the
    // clone wording, which would otherwise win for a cloned run.
    if (builder.submitState() == OrvexResearchSubmitState::submitting)
        return QStringLiteral("Submitting…");
    // Both conditions are needed, since the label promises the same key. An ambiguous state
    // without a pending key falls through to the ordinary start labels.
    if (builder.submitState() == OrvexResearchSubmitState::ambiguous
        && builder.pendingIdempotencyKey())
        return QStringLiteral("Retry Submission (Same Idempotency Key)");
    if (builder.isCloneMode())
        return QStringLiteral("Start Cloned Research Run");
    return QStringLiteral("Start Paid Research Run");
}

QString orvexResearchBudgetCapLabel(std::optional<qint64> maxAllowedCapMicroUsd)
{
    // Tests for presence, not value, so a maximum of zero is still shown as a maximum.
    if (!maxAllowedCapMicroUsd)
        return QStringLiteral("Run Budget Cap (USD)");
    return QStringLiteral("Run Budget Cap (USD, max ")
        + formatOrvexResearchMicroUsd(maxAllowedCapMicroUsd) + QLatin1Char(')');
}

// The caller supplies the count. `QString::size()` would not do for it, as it counts UTF-16 units
// and gives 2 for a character outside the basic plane.
QString orvexResearchQuestionRunesLine(qsizetype runeCount)
{
    return QStringLiteral("%1 / %2 runes")
        .arg(runeCount)
        .arg(OrvexResearchBuilderController::kQuestionLimit);
}

QString orvexResearchSelectedSymbolText(const OrvexResearchSymbol &symbol)
{
    const QString name = symbol.name.value_or(QString());
    // A name of nothing but spaces counts as missing; otherwise the name is shown untrimmed.
    if (!name.trimmed().isEmpty())
        return QStringLiteral("Selected: ") + symbol.symbol + QStringLiteral(" — ") + name;
    return QStringLiteral("Selected: ") + symbol.symbol
        + QStringLiteral(" (verified US common equity)");
}

QString orvexResearchSymbolOptionLabel(const OrvexResearchSymbol &hit)
{
    const QString name = hit.name.value_or(QString());
    return name.isEmpty() ? hit.symbol : hit.symbol + QStringLiteral(" · ") + name;
}

QString orvexResearchConfirmSymbolLabel(const QString &symbol)
{
    if (symbol.isEmpty())
        return QStringLiteral("Type selected ticker symbol to confirm paid run");
    return QStringLiteral("Type \"%1\" to confirm paid run").arg(symbol);
}

// Expects a valid time, because an invalid one formats as empty and leaves only the prefix and the
// "Z". The conversion to UTC is what makes that "Z" true: 14:30 at +02:00 reads 12:30:00.000Z.
QString orvexResearchEvidenceCutoffText(const QDateTime &cutoff)
{
    return QStringLiteral("Source evidence cutoff: ")
        + cutoff.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString orvexResearchExactConfigSummary(const OrvexResearchBuilderController &builder)
{
    const std::optional<OrvexResearchRunConfig> config = builder.localConfig();
    const std::optional<OrvexResearchPreflightPreview> &preview = builder.preview();
    // An outdated preview gives no text at all, so its prices are never set beside a configuration
    // they were not worked out for.
    if (!config || !preview || !builder.isPreflightCurrent())
        return {};
    const OrvexResearchRunConfig &c = *config;
    const OrvexResearchPreset *preset = builder.selectedPreset();
    QStringList lines;
    // The last `arg` takes two strings at once, so a percent sign in the unit is not mistaken for
    // the place of the style.
    lines << QStringLiteral("• Symbol: %1  |  Horizon: %2 %3 (%4)")
                 .arg(c.symbol)
                 .arg(c.horizon.duration)
                 .arg(c.horizon.rawUnit, c.horizon.rawStyle);
    // The preview's version wins over the configuration's, and "1" stands in when neither has one.
    const QString version = !preview->presetVersion.isEmpty()
        ? preview->presetVersion
        : c.presetVersion.value_or(QStringLiteral("1"));
    // `preset` may be null, in which case the raw id takes the place of the label.
    lines << QStringLiteral("• Preset: %1 (v%2)")
                 .arg(preset ? preset->label : c.rawPresetId, version);
    QStringList analysts;
    for (const QString &analyst : c.analysts)
        analysts << orvexResearchRoleLabel(analyst);
    lines << QStringLiteral("• Analysts: ") + analysts.join(QStringLiteral(", "));
    QStringList overrides;
    for (auto it = c.roleOverrides.cbegin(); it != c.roleOverrides.cend(); ++it)
        overrides << orvexResearchRoleLabel(it.key()) + QLatin1Char('=') + it.value().modelId;
    lines << QStringLiteral("• Role Overrides: ")
            + (overrides.isEmpty() ? QStringLiteral("None (preset defaults)")
                                   : overrides.join(QStringLiteral(", ")));
    lines << QStringLiteral("• Fallback Policy: ") + c.rawFallbackPolicy;
    // An unpriced preview reads "Unknown" instead of showing an amount that could be taken for a
    // real bound.
    const QString initialPass = isOrvexResearchPreflightPriced(*preview)
        ? formatOrvexResearchMicroUsd(preview->budget.initialPassMicroUsd)
        : QStringLiteral("Unknown");
    lines << QStringLiteral("• Initial-Pass Primary Upper Bound: ") + initialPass
            + QStringLiteral(" (excludes tool_continuation, retries, fallback, repair, recovery)");
    lines << QStringLiteral("• Budget Policy: ")
            + formatOrvexResearchBudgetPolicy(
                preview->budget.budgetUnlimited, preview->budget.effectiveCapMicroUsd);
    // The draft is dereferenced without a check, so this relies on clone mode implying that a
    // draft exists.
    if (builder.isCloneMode())
        lines << QStringLiteral("• Clone Input Mode: %1 (from %2)")
                     .arg(wireText(builder.cloneInputMode()), builder.cloneDraft()->sourceRunId);
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvex
