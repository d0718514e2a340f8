/*
 * Boils down what one layer's content depends on to a text, so two builds can be compared without
 * building any widgets. The slug, the width and the run id come first; the reports, the run's
 * state and the stages follow as far as the layer reads them. Parts are added in a fixed order
 * with separators between them. An input that a layer newly reads has to be added here too, or a
 * change to it leaves the signature as it was.
 */
#include "app/research/dossier/layers/orvex_research_layer_signature.h"

namespace orvex {

namespace {

using Slug = OrvexResearchLayerSlug;

// A loaded artifact adds its id and hash, as in "a1=ff|", and a missing one adds "-|", so both its
// arrival and new content under the same id change the text.
void appendArtifact(QString &signature, const OrvexResearchArtifact *artifact)
{
    signature += artifact ? artifact->id + u'=' + artifact->contentHash : QStringLiteral("-");
    signature += u'|';
}

// The layers whose stages `slug` reads: the Summary reads the risk reviews its decisions name.
bool readsStagesOf(Slug slug, Slug stageLayer)
{
    return slug == Slug::provenance || stageLayer == slug
        || (slug == Slug::overview && stageLayer == Slug::risks);
}

} // namespace

QString orvexResearchLayerSignature(
    OrvexResearchLayerSlug slug, const OrvexResearchLayerInputs &inputs)
{
    if (slug == Slug::evidence || slug == Slug::inspect)
        return {};
    QString signature = orvexResearchLayerSlugText(slug) + (inputs.narrow ? u'n' : u'w') + u'|'
        + inputs.run.id + u'|';
    // The lookup status counts even while no report is loaded, because the unpublished card words
    // itself by it.
    if (slug == Slug::overview || slug == Slug::risks || slug == Slug::provenance) {
        signature
            += QString::number(inputs.publishedLookup ? int(inputs.publishedLookup->status) : -1);
        appendArtifact(signature, inputs.published);
        appendArtifact(signature, inputs.candidate);
    }
    if (slug == Slug::overview || slug == Slug::provenance) {
        // The unpublished card explains the run; provenance lists its record.
        signature += inputs.run.rawStatus + u'|' + inputs.run.rawValidity + u'|'
            + inputs.run.revision.exact + u'|' + inputs.run.generation.exact + u'|';
    }
    for (const OrvexResearchStageView &stage : inputs.stages) {
        if (!readsStagesOf(slug, orvexResearchLayerOfNode(stage.rawNodeKey, stage.nodeKey)))
            continue;
        const QString artifactId = stage.currentArtifactId.value_or(QString());
        signature += stage.rawNodeKey + u':' + stage.rawStatus + u':' + stage.attempts.exact + u':'
            + QString::number(stage.round) + u':';
        // A stage without a current artifact looks up the empty id.
        const auto artifact = inputs.artifacts.constFind(artifactId);
        appendArtifact(signature, artifact == inputs.artifacts.cend() ? nullptr : &*artifact);
    }
    // Takes in loaded artifacts that are not the current one of a stage, since provenance lists
    // those as well.
    if (slug == Slug::provenance) {
        for (const OrvexResearchArtifact &artifact : inputs.artifacts)
            appendArtifact(signature, &artifact);
    }
    return signature;
}

} // namespace orvex
