/*
 * Sums up how far each layer of a report has got and names the layers and their states.
 * summarizeOrvexResearchLayers() assigns each stage to a layer, counts the statuses per layer,
 * lets stateOf() reduce the counts to one state and detailOf() word it. The name tables and the
 * totals are indexed by enum value, so they depend on the order of the enumerators in the header.
 */
#include "app/research/report/orvex_research_layers.h"

#include "app/research/report/orvex_research_stage_order.h"

namespace orvex {

namespace {

struct LayerNames {
    const char16_t *slug;
    const char16_t *label;
};

// Entries follow the order of OrvexResearchLayerSlug; a swapped pair would still compile and show
// the wrong names. The slug texts are also what deep links are matched against.
constexpr std::array<LayerNames, 8> kLayerNames {
    {{u"overview", u"Summary"}, {u"analysts", u"Analysts"}, {u"debate", u"Debate"},
        {u"proposal", u"Proposal"}, {u"risks", u"Risk review"}, {u"evidence", u"Evidence"},
        {u"provenance", u"Provenance"}, {u"inspect", u"Inspect"}}};

struct StateNames {
    const char16_t *label;
    const char16_t *glyph;
};

// Entries follow the order of OrvexResearchLayerState in the same way.
constexpr std::array<StateNames, 8> kStateNames {
    {{u"Completed", u"✓"}, {u"Running", u"●"}, {u"Queued", u"○"}, {u"Waiting", u"…"},
        {u"Failed", u"!"}, {u"Cancelled", u"×"}, {u"Skipped", u"–"}, {u"Not reported", u"?"}}};

// A range test: it holds only while the analyst enumerators stand together between these two.
bool isAnalystNode(OrvexResearchNodeKey key)
{
    return key >= OrvexResearchNodeKey::analystFundamentals
        && key <= OrvexResearchNodeKey::analystTechnicalMarket;
}

// The order of the tests is the priority of the states. One failed stage marks the layer failed
// even while others are active, and an active stage outranks cancelled or queued ones.
OrvexResearchLayerState stateOf(const OrvexResearchStageTotals &totals)
{
    using State = OrvexResearchLayerState;
    if (totals.total == 0)
        return State::unknown;
    if (totals.failed > 0)
        return State::failed;
    if (totals.active > 0)
        return State::running;
    // Cancelled wins here only when everything else has finished. With one stage cancelled and
    // another queued, the layer still reads as queued.
    if (totals.canceled > 0 && totals.finished + totals.canceled == totals.total)
        return State::cancelled;
    // Tested before the finished count, so a layer of nothing but skipped stages reads as skipped,
    // however `finished` counts them.
    if (totals.skipped == totals.total)
        return State::skipped;
    if (totals.finished == totals.total)
        return State::completed;
    if (totals.queued > 0)
        return State::queued;
    if (totals.canceled > 0)
        return State::cancelled;
    return State::waiting;
}

QString detailOf(
    const OrvexResearchStageTotals &totals, OrvexResearchLayerState state, bool runEnded)
{
    using State = OrvexResearchLayerState;
    // Skipped stages leave the total: of five stages with one skipped and two succeeded, the text
    // is "2 of 4 complete".
    const QString progress = QStringLiteral(", %1 of %2 complete")
                                 .arg(totals.succeeded)
                                 .arg(totals.total - totals.skipped);
    switch (state) {
    case State::unknown:
        return QStringLiteral("Not reported");
    case State::skipped:
        return QStringLiteral("Skipped");
    case State::completed:
        return totals.skipped > 0 ? QStringLiteral("Completed, %1 skipped").arg(totals.skipped)
                                  : QStringLiteral("Completed");
    case State::waiting:
    case State::queued:
        // Once the run has ended, queued or waiting work will not start. The progress is added
        // only if some stage succeeded, so "0 of 3 complete" does not follow "Did not run".
        if (runEnded) {
            return QStringLiteral("Did not run") + (totals.succeeded > 0 ? progress : QString());
        }
        break;
    default:
        break;
    }
    return orvexResearchLayerStateLabel(state) + progress;
}

} // namespace

QString orvexResearchLayerSlugText(OrvexResearchLayerSlug slug)
{
    return QString::fromUtf16(kLayerNames[std::size_t(slug)].slug);
}

QString orvexResearchLayerLabel(OrvexResearchLayerSlug slug)
{
    return QString::fromUtf16(kLayerNames[std::size_t(slug)].label);
}

std::optional<OrvexResearchLayerSlug> tryParseOrvexResearchLayerSlug(QStringView text)
{
    // An alias taken from the layer's label; the slug text "overview" is matched by the loop.
    if (text == u"summary")
        return OrvexResearchLayerSlug::overview;
    for (const OrvexResearchLayerSlug slug : kOrvexResearchLayerSlugs) {
        if (text == QStringView(kLayerNames[std::size_t(slug)].slug))
            return slug;
    }
    return std::nullopt;
}

QString orvexResearchLayerStateLabel(OrvexResearchLayerState state)
{
    return QString::fromUtf16(kStateNames[std::size_t(state)].label);
}

QString orvexResearchLayerStateGlyph(OrvexResearchLayerState state)
{
    return QString::fromUtf16(kStateNames[std::size_t(state)].glyph);
}

OrvexResearchLayerSlug orvexResearchLayerOfNode(
    QStringView rawNodeKey, OrvexResearchNodeKey nodeKey)
{
    using Key = OrvexResearchNodeKey;
    using Slug = OrvexResearchLayerSlug;
    // Each test accepts either the trimmed raw key or the parsed one, so a stage with only one of
    // them recognised still finds its layer. The first match wins.
    const QStringView raw = rawNodeKey.trimmed();
    if (raw == u"evidence" || nodeKey == Key::evidence)
        return Slug::evidence;
    if (raw.startsWith(u"analyst.") || isAnalystNode(nodeKey))
        return Slug::analysts;
    // The prefix also takes in "research.chair", so the chair is counted with the debate.
    if (raw.startsWith(u"research.") || raw == u"debate" || raw == u"research_chair"
        || nodeKey == Key::debate || nodeKey == Key::researchChair)
        return Slug::debate;
    if (raw == u"proposal" || nodeKey == Key::proposal)
        return Slug::proposal;
    if (raw.startsWith(u"risk") || nodeKey == Key::risk)
        return Slug::risks;
    return Slug::overview;
}

QList<OrvexResearchLayerSummary> summarizeOrvexResearchLayers(
    const QList<OrvexResearchStageView> &stages, bool runEnded)
{
    std::array<OrvexResearchStageTotals, kOrvexResearchLayerSlugs.size()> totals {};
    OrvexResearchStageTotals all;
    for (const OrvexResearchStageView &stage : stages) {
        totals[std::size_t(orvexResearchLayerOfNode(stage.rawNodeKey, stage.nodeKey))].add(
            stage.status);
        all.add(stage.status);
    }
    // orvexResearchLayerOfNode() never returns these two layers, so their totals would stay at
    // zero and read as "Not reported". They take the totals of the whole run instead, and one
    // failed stage anywhere marks both as failed.
    totals[std::size_t(OrvexResearchLayerSlug::provenance)] = all;
    totals[std::size_t(OrvexResearchLayerSlug::inspect)] = all;

    QList<OrvexResearchLayerSummary> summaries;
    summaries.reserve(qsizetype(kOrvexResearchLayerSlugs.size()));
    for (const OrvexResearchLayerSlug slug : kOrvexResearchLayerSlugs) {
        const OrvexResearchStageTotals &layer = totals[std::size_t(slug)];
        const OrvexResearchLayerState state = stateOf(layer);
        summaries.append(
            {slug, orvexResearchLayerLabel(slug), state, detailOf(layer, state, runEnded)});
    }
    return summaries;
}

} // namespace orvex
