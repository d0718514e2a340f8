/*
 * Parses the server's share answers into the records the dialog works with. Each fromJson reads
 * its own level and hands nested objects to the next type, from preview to projection to evidence
 * items. Fields are looked up leniently with fallbacks and no error is reported, so a gap in an
 * answer turns up as a default value in the record. Layer lists and dates are kept both as
 * received text and in parsed form.
 */
#include "app/research/share/orvex_research_shares.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::at;
using research::textOr;

namespace {

// Gives one layer per wire name in the same order, so the two lists in a record match index by
// index.
QList<OrvexResearchShareLayer> shareLayersOf(const QStringList &wires)
{
    QList<OrvexResearchShareLayer> layers;
    layers.reserve(wires.size());
    for (const QString &wire : wires)
        layers.append(research::fromWire<OrvexResearchShareLayer>(wire));
    return layers;
}

// An object names its layer by "layer", "kind" or "id"; anything else by its text.
QStringList projectionLayersOf(const json::Value *value)
{
    QStringList layers;
    // Nulls and empty names are dropped: ["debate", {"kind": "analysts"}, null] gives "debate" and
    // "analysts".
    for (const json::Value &element : research::asList(value)) {
        QString text;
        if (element.is_object())
            text = textOr(research::firstNonNull(element.get_object(), {"layer", "kind", "id"}));
        else if (!element.is_null())
            text = research::textForm(&element);
        if (!text.isEmpty())
            layers.append(text);
    }
    return layers;
}

QString coverageTextOf(const json::Value *coverage)
{
    // Coverage may arrive as a plain text or as an object carrying that text in "status"; both
    // forms read the same.
    if (coverage && coverage->is_object())
        return textOr(at(coverage->get_object(), "status"));
    return textOr(coverage);
}

} // namespace

OrvexResearchShareRecord OrvexResearchShareRecord::fromJson(const json::Object &object)
{
    OrvexResearchShareRecord record;
    record.id = textOr(at(object, "id"));
    record.projectionHash = textOr(at(object, "projection_hash"));
    record.layerWires = research::asStringList(at(object, "layers"));
    record.layers = shareLayersOf(record.layerWires);
    record.evidenceCutoffText = textOr(at(object, "evidence_cutoff"));
    record.evidenceCutoff = research::asUtcTime(at(object, "evidence_cutoff"));
    record.createdAtText = textOr(at(object, "created_at"));
    record.createdAt = research::asUtcTime(at(object, "created_at"));
    record.revokedAt = research::asNullableUtcTime(at(object, "revoked_at"));
    record.revokedAtText = research::textOrNone(at(object, "revoked_at"));
    // Taken from the server's flag and not derived from revoked_at. Without the flag a record
    // counts as inactive, so its row reads "Revoked" and offers no button.
    record.active = research::booleanOr(at(object, "active"), false);
    return record;
}

OrvexResearchShareCreated OrvexResearchShareCreated::fromJson(const json::Object &object)
{
    // The answer carries the record's fields and the path side by side, so the same object is read
    // twice.
    OrvexResearchShareCreated created {OrvexResearchShareRecord::fromJson(object), {}};
    created.path = textOr(at(object, "path"));
    return created;
}

OrvexResearchSharedEvidenceItem OrvexResearchSharedEvidenceItem::fromJson(
    const json::Object &object)
{
    const json::Value *asOf = at(object, "as_of");
    // A date that is not a string counts as absent and is not passed to the time parser.
    return {asOf && asOf->is_string() ? research::asNullableUtcTime(asOf) : std::nullopt,
        research::fromWire<OrvexResearchEvidenceCoverage>(coverageTextOf(at(object, "coverage")))};
}

OrvexResearchSharedEvidenceSummary OrvexResearchSharedEvidenceSummary::fromJson(
    const json::Object &object)
{
    OrvexResearchSharedEvidenceSummary summary;
    // Each element adds an item, even one that is not an object, so the number of items equals the
    // length of the list; the preview's "evidence summaries" count relies on it.
    for (const json::Value &element : research::asList(at(object, "items")))
        summary.items.append(
            OrvexResearchSharedEvidenceItem::fromJson(research::asObject(&element)));
    return summary;
}

OrvexResearchSharedEvidenceSummary OrvexResearchSharedEvidenceSummary::fromDynamic(
    const json::Value *value)
{
    // The evidence is either a bare array of items or an object with an "items" list. Whatever is
    // not an array takes the object path, a missing value included.
    if (!value || !value->is_array())
        return fromJson(research::asObject(value));
    OrvexResearchSharedEvidenceSummary summary;
    for (const json::Value &element : value->get_array())
        summary.items.append(
            OrvexResearchSharedEvidenceItem::fromJson(research::asObject(&element)));
    return summary;
}

OrvexResearchSharedProjection OrvexResearchSharedProjection::fromJson(const json::Object &object)
{
    const json::Object &dossier = research::asObject(at(object, "dossier"));
    OrvexResearchSharedProjection projection;
    projection.symbol = textOr(at(object, "symbol"));
    projection.horizon = OrvexResearchHorizon::fromJson(research::asObject(at(object, "horizon")));
    // Two names are accepted for this field and for the recommendation below; the first one that
    // is not null wins.
    projection.validity = textOr(research::firstNonNull(object, {"validity_state", "validity"}));
    projection.recommendation
        = textOr(research::firstNonNull(object, {"recommendation_status", "recommendation"}));
    projection.evidenceCutoff = research::asUtcTime(at(object, "evidence_cutoff"));
    projection.layers = projectionLayersOf(at(object, "layers"));
    // The report keeps only its texts, so the projection's symbol, horizon and verdict need not
    // be merged into it.
    projection.dossier = OrvexResearchFinalDossierPayload::fromJson(dossier);
    // The quality summary sits inside the dossier in the answer but is kept beside it here, where
    // the grade, the reasons and the assessment line read it.
    projection.evidenceQuality = research::asObject(at(dossier, "evidence_quality"));
    projection.evidence = OrvexResearchSharedEvidenceSummary::fromDynamic(at(object, "evidence"));
    for (const auto &entry : research::asObject(at(object, "withheld")))
        projection.withheld.append({json::toQString(entry.key()), research::asInt(&entry.value())});
    return projection;
}

OrvexResearchSharePreview OrvexResearchSharePreview::fromJson(const json::Object &object)
{
    OrvexResearchSharePreview preview;
    preview.projection
        = OrvexResearchSharedProjection::fromJson(research::asObject(at(object, "projection")));
    // The sheet compares this hash to decide whether a preview panel must be rebuilt.
    preview.projectionHash = textOr(at(object, "projection_hash"));
    // This list belongs to the preview itself and is separate from the projection's layers, which
    // may name theirs through objects.
    preview.layerWires = research::asStringList(at(object, "layers"));
    preview.layers = shareLayersOf(preview.layerWires);
    preview.sizeBytes = research::asInt(at(object, "size_bytes"));
    preview.sharingAvailable = research::booleanOr(at(object, "sharing_available"), false);
    return preview;
}

QList<OrvexResearchShareRecord> orvexResearchShareRecords(const json::Object &answer)
{
    QList<OrvexResearchShareRecord> records;
    for (const json::Value &element : research::asList(at(answer, "shares"))) {
        // Unlike evidence items, elements that are not objects are skipped, so they produce no
        // blank rows. Without a "shares" list the result is empty, which the sheet shows as no
        // published links.
        if (element.is_object())
            records.append(OrvexResearchShareRecord::fromJson(element.get_object()));
    }
    return records;
}

} // namespace orvex
