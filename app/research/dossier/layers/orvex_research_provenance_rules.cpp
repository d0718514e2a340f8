/*
 * Turns a run, its model plan, its loaded artifacts and the source traces of a report into
 * finished texts and label and value facts, without touching a widget. Blank or missing input is
 * replaced by fixed words, mostly through orvexResearchOr, so the layers can show the results as
 * they come. Payload members are read by type, and a member of the wrong type is treated much like
 * a missing one. The functions only read their arguments and can be called in any order.
 */
#include "app/research/dossier/layers/orvex_research_provenance_rules.h"

#include "app/research/dossier/layers/orvex_research_layer_rules.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_wire_enum.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvex {

namespace {

// Hashes are cut to a prefix for display, and the content hash is shorter because it shares its
// line with a date.
constexpr qsizetype kConfigHashShown = 24;
constexpr qsizetype kContentHashShown = 16;

// The raw text from the run wins, so a value the enum does not know is still shown as received.
// The name is passed with its length because a string view need not end in a null.
QString enumText(const QString &raw, std::string_view name)
{
    return orvexResearchOr(raw, QString::fromLatin1(name.data(), qsizetype(name.size())));
}

QString integerText(const OrvexResearchIntegerView &value)
{
    return value.value ? QString::number(*value.value) : QStringLiteral("Not recorded");
}

// Joins the parts that are there: provider "p" and model "m" give "p / m", and a model alone gives
// "m" without a separator.
QString targetText(const json::Value *value)
{
    if (!value || !value->is_object())
        return QStringLiteral("Not recorded");
    QStringList parts;
    for (const char *key : {"provider", "model"}) {
        const QString part = orvexResearchPayloadText(value->get_object(), key);
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? QStringLiteral("Not recorded") : parts.join(QStringLiteral(" / "));
}

// A text member, else the first text member of `fallbacks`; empty when none is text.
QString firstText(const json::Object &map, std::initializer_list<std::string_view> keys)
{
    // The first member that is text ends the search, even if that text is empty. Only a missing
    // member or one of another type leads on to the next key.
    for (const std::string_view key : keys) {
        const json::Value *value = research::at(map, key);
        if (value && value->is_string())
            return json::toQString(value->get_string());
    }
    return {};
}

QString orUnknown(const json::Object &map, std::string_view key)
{
    return orvexResearchOr(orvexResearchPayloadText(map, key), QStringLiteral("unknown"));
}

OrvexResearchTraceSource traceSource(const json::Object &source)
{
    QString leaf = orvexResearchPayloadText(source, "json_pointer");
    // The pointer may sit in the source itself or inside its "span"; the source's own one goes
    // first.
    if (leaf.isEmpty())
        leaf = orvexResearchPayloadText(
            research::asObject(research::at(source, "span")), "json_pointer");
    // Lower-case hex digits only. An evidence id of any other shape is dropped from the result,
    // while the description is still given in full.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString evidenceId = orvexResearchPayloadText(source, "evidence_id");
    // All values go into a single arg() call, which fills the places in one pass. In a chain of
    // calls, a value that happened to contain "%2" would be filled in by the next one.
    return {QStringLiteral("Version %1 · fact %2 · context %3\nRaw SHA: %4\nSource pointer: "
                           "%5\nFrozen leaf: %6")
                .arg(orUnknown(source, "source_version_id"), orUnknown(source, "fact_id"),
                    orUnknown(source, "context_id"), orUnknown(source, "raw_sha256"),
                    orUnknown(source, "source_pointer"),
                    orvexResearchOr(leaf, QStringLiteral("unknown"))),
        uuid.match(evidenceId).hasMatch() ? evidenceId : QString()};
}

} // namespace

QString orvexResearchOr(const QString &text, const QString &fallback)
{
    // Trimming is for the test alone: " a " is returned with its blanks, while "  " gives way to
    // the fallback.
    return text.trimmed().isEmpty() ? fallback : text;
}

QString orvexResearchInputModeExplanation(const OrvexResearchRunView &run)
{
    // Everything except the exact text "saved" is explained as fresh evidence, an unknown or empty
    // mode included. orvexResearchCaptureFacts uses the same test, so the explanation and the
    // facts agree.
    if (run.rawInputMode != u"saved") {
        return QStringLiteral("Fresh evidence: this run gathered current data up to its cutoff. It "
                              "is current research with frozen inputs, not a point-in-time "
                              "reconstruction.");
    }
    return QStringLiteral("Saved inputs: this run reused evidence frozen by an earlier run")
        + (run.parentRunId ? QStringLiteral(" (parent below)") : QString())
        + QStringLiteral(". It re-analyses those frozen inputs; it is not a historically verified "
                         "replay of what was knowable on that date.");
}

QList<OrvexResearchModelPlanRow> orvexResearchModelPlanRows(const json::Object &plan)
{
    QList<OrvexResearchModelPlanRow> rows;
    for (const auto &entry : plan) {
        // The plan maps a role to an object; an entry with any other value gives no row.
        if (!entry.value().is_object())
            continue;
        const json::Object &map = entry.value().get_object();
        // Only the number of approved fallbacks is kept. A missing list or a value of another type
        // counts as 0.
        const json::Value *fallbacks = research::at(map, "approved_fallbacks");
        rows.append({json::toQString(entry.key()), targetText(research::at(map, "requested")),
            targetText(research::at(map, "resolved")),
            fallbacks && fallbacks->is_array() ? qsizetype(fallbacks->get_array().size()) : 0});
    }
    // Ordered by role, so the rows do not depend on the order of the entries in the plan.
    std::sort(
        rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.role < b.role; });
    return rows;
}

QString orvexResearchModelPlanText(const OrvexResearchModelPlanRow &row)
{
    // Equal texts are shown once, which also turns two missing targets into a single "Not
    // recorded". Fallbacks are mentioned only when the two differ: "p / a" resolved to "p / b"
    // with 2 fallbacks reads "p / a → p / b (2 approved fallbacks)".
    if (row.requested == row.resolved)
        return row.resolved;
    QString text = row.requested + QStringLiteral(" → ") + row.resolved;
    if (row.fallbacks > 0)
        text += QStringLiteral(" (%1 approved fallbacks)").arg(row.fallbacks);
    return text;
}

QList<OrvexResearchProvenanceFact> orvexResearchCaptureFacts(const OrvexResearchRunView &run)
{
    const bool saved = run.rawInputMode == u"saved";
    // The mode decides the label of the cutoff as well: for saved inputs the same instant is
    // called the time of their capture.
    QList<OrvexResearchProvenanceFact> facts {
        {QStringLiteral("Input mode"),
            saved ? QStringLiteral("Saved inputs") : QStringLiteral("Fresh evidence")},
        {saved ? QStringLiteral("Saved inputs captured") : QStringLiteral("Evidence cutoff"),
            formatOrvexResearchInstantUtc(run.rawEvidenceCutoff, run.evidenceCutoff)}};
    // The last member asks for monospace, which suits ids and hashes.
    if (run.parentRunId && !run.parentRunId->isEmpty())
        facts.append({QStringLiteral("Parent run"), *run.parentRunId, true});
    facts.append({QStringLiteral("Configuration frozen"),
        formatOrvexResearchInstantUtc(run.rawCreatedAt, run.createdAt)});
    return facts;
}

QList<OrvexResearchProvenanceFact> orvexResearchConfigurationFacts(const OrvexResearchRunView &run)
{
    const OrvexResearchRunConfig &config = run.config;
    const OrvexResearchHorizon &horizon = config.horizon;
    // Not const, because the replace() further down edits it in place to turn "long_term" into
    // "long term".
    QString style = enumText(horizon.rawStyle, research::wireName(horizon.style));
    // The configured preset id goes first, then the one among the recorded versions, then the
    // default words of the inner call.
    QStringList preset {
        orvexResearchOr(config.rawPresetId, orvexResearchOr(run.versions.presetId))};
    // The recorded version is used only when the configuration has none at all. One that is
    // present but empty is kept, and the preset is then shown without a version.
    const QString presetVersion = config.presetVersion.value_or(run.versions.presetVersion);
    if (!presetVersion.isEmpty())
        preset.append(QStringLiteral("version ") + presetVersion);
    QList<OrvexResearchProvenanceFact> facts {
        {QStringLiteral("Symbol"), orvexResearchOr(config.symbol)},
        {QStringLiteral("Horizon"),
            QString::number(horizon.duration) + u' '
                + enumText(horizon.rawUnit, research::wireName(horizon.unit))
                + QStringLiteral(" · ") + style.replace(u'_', u' ')},
        {QStringLiteral("Preset"), preset.join(QStringLiteral(" · "))},
        {QStringLiteral("Analysts"),
            config.analysts.isEmpty() ? QStringLiteral("Not recorded")
                                      : config.analysts.join(QStringLiteral(", "))},
        {QStringLiteral("Fallback policy"), orvexResearchOr(config.rawFallbackPolicy)}};
    // The question is optional, so a blank one gets no row instead of a "Not recorded".
    if (!config.question.trimmed().isEmpty())
        facts.append({QStringLiteral("Research question"), config.question});
    // Cutting an empty hash gives an empty text, so the fallback still applies.
    facts.append({QStringLiteral("Configuration hash"),
        orvexResearchOr(run.configHash.left(kConfigHashShown)), true});
    facts.append({QStringLiteral("Revision"),
        integerText(run.revision) + QStringLiteral(" · generation ")
            + integerText(run.generation)});
    return facts;
}

QList<OrvexResearchProvenanceFact> orvexResearchVersionFacts(
    const OrvexResearchRunView &run, const json::Object &provenance)
{
    // A text in the report's provenance goes before the version recorded with the run. A blank one
    // counts as present and leads to the default words, not to the run's version. The catalog and
    // price revisions below come from the run alone.
    const auto reported = [&provenance](std::string_view key, const QString &recorded) {
        const json::Value *value = research::at(provenance, key);
        return orvexResearchOr(
            value && value->is_string() ? json::toQString(value->get_string()) : recorded);
    };
    return {{QStringLiteral("Graph version"), reported("graph_version", run.versions.graphVersion),
                true},
        {QStringLiteral("Prompt version"),
            reported("prompt_version", run.versions.promptBundleVersion), true},
        {QStringLiteral("Model catalog revision"), orvexResearchOr(run.versions.catalogRevision),
            true},
        {QStringLiteral("Price revision"), orvexResearchOr(run.versions.priceSnapshotRevision),
            true}};
}

QList<OrvexResearchProvenanceFact> orvexResearchLoadedReportFacts(
    const QString &runId, const OrvexResearchArtifactMap &artifacts)
{
    // Leaves out artifacts known to belong to another run and keeps those that name none. The
    // pointers are valid while `artifacts` is unchanged.
    QList<const OrvexResearchArtifact *> own;
    for (const OrvexResearchArtifact &artifact : artifacts) {
        if (!artifact.runId || *artifact.runId == runId)
            own.append(&artifact);
    }
    // Creation times are compared as text. The id settles ties, so artifacts with the same time do
    // not change places from one build to the next.
    std::sort(own.begin(), own.end(), [](const auto *a, const auto *b) {
        return a->createdAtText != b->createdAtText ? a->createdAtText < b->createdAtText
                                                    : a->id < b->id;
    });
    QList<OrvexResearchProvenanceFact> facts;
    for (const OrvexResearchArtifact *artifact : own) {
        // An artifact without a stage key is labelled by its kind.
        facts.append({orvexResearchNodeLabel(artifact->stageKey.value_or(artifact->kindText)),
            formatOrvexResearchInstantUtc(artifact->createdAtText, artifact->createdAt)
                + QStringLiteral(" · content hash ")
                + orvexResearchOr(artifact->contentHash.left(kContentHashShown))});
    }
    return facts;
}

QString orvexResearchAttemptsText(const OrvexResearchStageView &stage)
{
    // The two counts are independent: a first attempt with no known limit reads "Attempts 1 of ?".
    const auto shown = [](const OrvexResearchIntegerView &value) {
        return value.value ? QString::number(*value.value) : QStringLiteral("?");
    };
    return QStringLiteral("Attempts %1 of %2").arg(shown(stage.attempts), shown(stage.maxAttempts));
}

// Builds the lines shown for one trace: where the figure stands and which claim it leads to, the
// figure itself, how well it is supported, and then its sources and lineage.
OrvexResearchTraceTexts orvexResearchTraceTexts(const json::Object &trace)
{
    OrvexResearchTraceTexts texts;
    texts.header = orvexResearchOr(orvexResearchPayloadText(trace, "narrative_pointer"),
                       QStringLiteral("Unknown location"))
        + QStringLiteral(" → ")
        + orvexResearchOr(
            orvexResearchPayloadText(trace, "claim_pointer"), QStringLiteral("Unknown claim"));
    // Both members go by either of two keys, with the first one preferred. If neither the figure
    // nor the label has text, the line stays empty.
    const QString figure = firstText(trace, {"display", "display_text"}).trimmed();
    const QString label = firstText(trace, {"provenance", "provenance_label"}).trimmed();
    QStringList figureParts;
    if (!figure.isEmpty())
        figureParts.append(QStringLiteral("Figure: ") + figure);
    if (!label.isEmpty())
        figureParts.append(QStringLiteral("Provenance: ") + label);
    texts.figure = figureParts.join(QStringLiteral(" · "));
    const json::Object &support = research::asObject(research::at(trace, "support"));
    texts.support = orvexResearchOr(
                        orvexResearchPayloadText(support, "class"), QStringLiteral("Unclassified"))
        + QStringLiteral(" · ")
        + orvexResearchOr(orvexResearchPayloadText(support, "state"), QStringLiteral("unverified"));
    // A missing flag counts as false, so the note appears only where the trace sets it.
    if (research::booleanOr(research::at(support, "interpretation_only"), false))
        texts.support += QStringLiteral(" · interpretation, not mechanically verified");
    // Entries that are not objects are passed over, so the texts may be fewer than the entries in
    // the trace. The lineage below is read in the same way.
    for (const json::Value &source : research::asList(research::at(support, "sources"))) {
        if (source.is_object())
            texts.sources.append(traceSource(source.get_object()));
    }
    for (const json::Value &step : research::asList(research::at(support, "lineage"))) {
        if (!step.is_object())
            continue;
        const json::Object &map = step.get_object();
        // The pointer follows the id without a separator, since a JSON pointer brings its own
        // slash: stage "draft", artifact "a1" and pointer "/claims/0" read "draft · a1/claims/0".
        // A missing pointer adds nothing.
        texts.lineage.append(
            orvexResearchOr(orvexResearchPayloadText(map, "stage"), QStringLiteral("Unknown stage"))
            + QStringLiteral(" · ")
            + orvexResearchOr(
                orvexResearchPayloadText(map, "artifact_id"), QStringLiteral("Unknown artifact"))
            + orvexResearchPayloadText(map, "pointer"));
    }
    return texts;
}

} // namespace orvex
