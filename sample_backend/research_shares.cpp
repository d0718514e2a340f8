/*
 * Keeps the public links of research runs in memory: builds the projection a link shows, hashes
 * it, and creates, lists, finds and revokes links. Both preview and create go through project(),
 * so the hash a client got from a preview is accepted at publishing only while the run, its
 * revision and the layers still give the same projection. Links stay in one list in the order they
 * were made and are marked as revoked rather than removed. The faults sit beside the links and are
 * taken with std::exchange, so each acts once.
 */
#include "sample_backend/research_shares.h"

#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// layersFrom refuses a list that holds a name not found here. project() tests for the same two
// names itself, so a new layer needs code there too.
const QStringList kOptionalLayers {QStringLiteral("analysts"), QStringLiteral("debate")};

std::string shareDigest(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

HttpResponse shareRefusal(int status, const char *sentence, const char *code)
{
    return HttpResponse::error(status, QString::fromLatin1(sentence), QString::fromLatin1(code));
}

// Follows artifactOrder, so last() is the latest payload in that order; ids without a stored
// artifact are skipped. The pointers lead into run.artifacts and hold only while the run is left
// unchanged.
QList<const object *> payloadsOf(const SampleResearchRun &run, std::string_view kind)
{
    QList<const object *> payloads;
    for (const QString &id : run.artifactOrder) {
        const auto artifact = run.artifacts.constFind(id);
        if (artifact != run.artifacts.cend() && artifact->at("kind").as_string() == kind)
            payloads.append(&artifact->at("payload").as_object());
    }
    return payloads;
}

// Falls back to the creation time, so a run without a recorded cutoff still has a date for its
// projection and its links.
QDateTime cutoffOf(const SampleResearchRun &run)
{
    return run.evidenceCutoff.value_or(run.createdAt);
}

// The public summary of the report's own evidence assessment: its grade, counts, cutoff,
// versions and check results, and its hash as "assessment_hash".
object evidenceQuality(const object &report)
{
    // A report without an assessment object gives an empty summary; project() still writes the
    // evidence_quality key.
    const auto *assessment = report.if_contains("evidence_assessment");
    if (!assessment || !assessment->is_object())
        return {};
    object summary;
    // Only the keys named here are copied, so a new field of the assessment stays out of public
    // view until it is added to this list.
    for (const char *key : {"version", "source_manifest_version", "grade", "counts", "cutoff",
             "policy_version", "checker_version", "reasons"}) {
        if (const auto *value = assessment->as_object().if_contains(key))
            summary[key] = *value;
    }
    if (const auto *hash = assessment->as_object().if_contains("hash"))
        summary["assessment_hash"] = *hash;
    return summary;
}

// The items are fixed and the counts are written by hand to match them: four items, one degraded,
// one empty, none unavailable. Change the table and the counts together.
object evidenceSummary(const SampleResearchRun &run)
{
    static constexpr std::array<std::pair<const char *, const char *>, 4> coverage {
        {{"ev-1", "available"}, {"ev-2", "available"}, {"ev-3", "degraded"}, {"ev-4", "empty"}}};
    array items;
    int day = 1;
    // Each item is dated one day further back: ev-1 gets the cutoff minus 1 day, ev-4 the cutoff
    // minus 4.
    for (const auto &[id, status] : coverage)
        items.emplace_back(object {{"id", id}, {"coverage", {{"status", status}}},
            {"as_of", researchTime(cutoffOf(run).addDays(-day++))}});
    return {{"items", std::move(items)}, {"packet_count", 4}, {"degraded_count", 1},
        {"empty_count", 1}, {"unavailable_count", 0}};
}

} // namespace

// The constructor makes the backend the parent, so the next call finds the same object, with its
// links and faults, and the backend deletes it at the end.
SampleResearchShares &SampleResearchShares::of(SampleBackend &backend)
{
    if (auto *shares
        = backend.findChild<SampleResearchShares *>(QString(), Qt::FindDirectChildrenOnly))
        return *shares;
    return *new SampleResearchShares(backend);
}

SampleResearchShares::SampleResearchShares(SampleBackend &backend)
    : QObject(&backend), _backend(backend)
{
}

std::optional<QStringList> SampleResearchShares::layersFrom(const QStringList &names)
{
    QStringList layers;
    for (const QString &name : names) {
        if (!kOptionalLayers.contains(name))
            return std::nullopt;
        if (!layers.contains(name))
            layers.append(name);
    }
    // Sorting makes the projection and its hash independent of the order asked for: "debate,
    // analysts" and "analysts, debate" give the same view.
    layers.sort();
    return layers;
}

// Success alone is not enough: without a final_dossier payload, project() would have only an empty
// report to show.
bool SampleResearchShares::shareable(const SampleResearchRun &run)
{
    return run.status == u"succeeded" && !payloadsOf(run, "final_dossier").isEmpty();
}

std::pair<object, QString> SampleResearchShares::project(
    const SampleResearchRun &run, const QStringList &layers) const
{
    const QList<const object *> finals = payloadsOf(run, "final_dossier");
    // The last final_dossier wins. With none, the report is empty and the projection is still
    // built, which lets preview answer for a run that cannot be shared.
    const object report = finals.isEmpty() ? object {} : *finals.last();
    object dossier;
    // A key the report lacks is left out here, while the fields read through field() below become
    // null.
    for (const char *key :
        {"executive_summary", "disclosure", "base_thesis", "bull_thesis", "bear_thesis"}) {
        if (const auto *value = report.if_contains(key))
            dossier[key] = *value;
    }
    dossier["evidence_quality"] = evidenceQuality(report);
    const QList<const object *> analysts = payloadsOf(run, "analyst_report");
    const QList<const object *> debates = payloadsOf(run, "debate");
    const bool withAnalysts = layers.contains(u"analysts");
    const bool withDebate = layers.contains(u"debate");
    array layerList;
    for (const QString &layer : layers)
        layerList.emplace_back(object {{"layer", layer.toStdString()}});
    const auto field = [&report](const char *key) {
        const auto *value = report.if_contains(key);
        return value ? *value : boost::json::value(nullptr);
    };
    // The version is 1 until reviseRun is called and 2 after the first call, which changes the
    // hash even when the report reads the same. A withheld count drops to 0 when its layer is
    // included: three analyst reports count as 3 without the layer and 0 with it.
    object projection {{"version", 1 + _revisions.value(run.id)}, {"shared", true},
        {"symbol", run.symbol.toStdString()}, {"horizon", field("horizon")},
        {"validity_state", field("validity_state")},
        {"recommendation_status", field("recommendation_status")},
        {"evidence_cutoff", researchTime(cutoffOf(run))},
        {"completed_at",
            run.completedAt ? boost::json::value(researchTime(*run.completedAt)) : nullptr},
        {"layers", std::move(layerList)}, {"dossier", std::move(dossier)},
        {"evidence", evidenceSummary(run)},
        {"withheld",
            {{"analyst_reports", withAnalysts ? 0 : analysts.size()},
                {"debate_rounds", withDebate ? 0 : debates.size()}, {"model_details", 11},
                {"private_evidence", 2}, {"user_question", 1}}}};
    if (withAnalysts) {
        array reports;
        for (const object *report : analysts)
            reports.emplace_back(*report);
        projection["analysts"] = std::move(reports);
    }
    // Only the last debate is shown, though debate_rounds counts them all when the layer is left
    // out. If the layer is asked for and the run has no debate, the key is absent.
    if (withDebate && !debates.isEmpty())
        projection["debate"] = *debates.last();
    // The hash covers the serialized text, and Boost.JSON writes keys in insertion order, so the
    // order in which the keys were added is part of what is hashed.
    std::string hash = shareDigest(boost::json::serialize(projection));
    return {std::move(projection), QString::fromStdString(hash)};
}

// Answers for an unshareable run too and says so in sharing_available. The layers should come from
// layersFrom, as in create, because an unsorted list would give a hash that create does not reach.
HttpResponse SampleResearchShares::preview(const SampleResearchRun &run, const QStringList &layers)
{
    auto [projection, hash] = project(run, layers);
    // Measured before the projection is moved into the answer.
    const auto size = qint64(boost::json::serialize(projection).size());
    array applied;
    // The fault changes only the layers named in the answer; the projection and hash still follow
    // the layers asked for.
    for (const QString &layer :
        std::exchange(_faults.nextPreviewLayers, std::nullopt).value_or(layers))
        applied.emplace_back(layer.toStdString());
    return HttpResponse::json(object {{"projection", std::move(projection)},
        {"projection_hash", hash.toStdString()}, {"layers", std::move(applied)},
        {"size_bytes", size}, {"sharing_available", shareable(run)}});
}

HttpResponse SampleResearchShares::create(
    const SampleResearchRun &run, const boost::json::value *body)
{
    const object *request = body && body->is_object() ? &body->as_object() : nullptr;
    const auto *names = request ? request->if_contains("layers") : nullptr;
    const auto *expected = request ? request->if_contains("expected_projection_hash") : nullptr;
    QStringList given;
    // An empty layers array is well formed and asks for the view without optional layers. One
    // entry that is not a string spoils the whole request.
    bool wellFormed = names && names->is_array() && expected && expected->is_string();
    if (wellFormed) {
        for (const auto &name : names->as_array()) {
            wellFormed = wellFormed && name.is_string();
            if (name.is_string())
                given.append(QString::fromStdString(std::string(name.as_string())));
        }
    }
    // A malformed body and an unknown layer both end as nothing here, so once layers has a value,
    // expected is known to point at a string.
    const std::optional<QStringList> layers = wellFormed ? layersFrom(given) : std::nullopt;
    if (!layers)
        return shareRefusal(
            400, "Name the layers and the view you reviewed.", "invalid_share_request");
    if (!shareable(run))
        return shareRefusal(409, "This research cannot be shared.", "share_denied");
    // Built again from the run as it is now, so a revision since the preview shows up as a
    // different hash.
    auto [projection, hash] = project(run, *layers);
    if (expected->as_string() != hash.toStdString())
        return shareRefusal(
            409, "The research changed since it was previewed.", "share_projection_changed");
    QList<const SampleResearchShare *> active;
    // Revoked links count neither as duplicates nor towards the limit, so a view can be shared
    // again after its link is revoked. The duplicate check covers all links before the limit is
    // tested: repeating a view with five links active answers share_already_active.
    for (const SampleResearchShare *share : sharesOf(run.id)) {
        if (!share->active())
            continue;
        if (share->projectionHash == hash)
            return shareRefusal(409, "This view is already shared.", "share_already_active");
        active.append(share);
    }
    if (active.size() >= kActiveLimit)
        return shareRefusal(409, "Too many active links.", "share_limit_reached");

    // Filled as eight 32-bit numbers; in hex the 32 bytes become the 64 characters after "/s/".
    QByteArray token(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(token.data()), token.size() / int(sizeof(quint32)));
    SampleResearchShare share {QUuid::createUuid().toString(QUuid::WithoutBraces), run.id, *layers,
        hash, std::move(projection), QStringLiteral("/s/") + QString::fromLatin1(token.toHex()),
        cutoffOf(run), SampleResearchRuns::of(_backend).now(), std::nullopt};
    // The record has to be taken before share is moved into the list below.
    object answer = recordJson(share);
    answer["path"] = share.path.toStdString();
    answer["token"] = token.toHex().toStdString();
    // Appending can move the stored links in memory, so pointers from sharesOf or activeAt must
    // not be kept across a create.
    _shares.append(std::move(share));
    // The link is already stored at this point, so a client that retries the same view after the
    // 503 gets share_already_active.
    if (std::exchange(_faults.failNextPublish, false))
        return shareRefusal(503, "The share service did not answer.", "share_unavailable");
    return HttpResponse::json(answer, 201);
}

HttpResponse SampleResearchShares::revoke(const SampleResearchRun &run, const QString &shareId)
{
    // The run has to match as well, so a link's id sent with another run answers like an unknown
    // id.
    const auto found
        = std::find_if(_shares.begin(), _shares.end(), [&](const SampleResearchShare &share) {
              return share.id == shareId && share.runId == run.id;
          });
    if (found == _shares.end())
        return shareRefusal(404, "This link does not exist.", "share_not_found");
    // Tested before the other revoke fault: with both set, this call uses up only this one and
    // failNextRevoke waits for the next revoke.
    if (std::exchange(_faults.ignoreNextRevoke, false))
        return HttpResponse::json(recordJson(*found));
    // Revoking twice keeps the first time and still answers with the record.
    if (!found->revokedAt)
        found->revokedAt = SampleResearchRuns::of(_backend).now();
    if (std::exchange(_faults.failNextRevoke, false))
        return shareRefusal(503, "The share service did not answer.", "share_unavailable");
    return HttpResponse::json(recordJson(*found));
}

QList<const SampleResearchShare *> SampleResearchShares::sharesOf(const QString &runId) const
{
    QList<const SampleResearchShare *> shares;
    for (auto share = _shares.crbegin(); share != _shares.crend(); ++share) {
        if (share->runId == runId)
            shares.append(&*share);
    }
    return shares;
}

// Compares the whole stored path, "/s/" included. A revoked link and an unknown path both give
// null.
const SampleResearchShare *SampleResearchShares::activeAt(const QString &path) const
{
    for (const SampleResearchShare &share : _shares) {
        if (share.path == path)
            return share.active() ? &share : nullptr;
    }
    return nullptr;
}

// Leaves out the path and the projection; create adds the path and token to its own answer.
object SampleResearchShares::recordJson(const SampleResearchShare &share)
{
    array layers;
    for (const QString &layer : share.layers)
        layers.emplace_back(layer.toStdString());
    return {{"id", share.id.toStdString()}, {"projection_hash", share.projectionHash.toStdString()},
        {"layers", std::move(layers)}, {"evidence_cutoff", researchTime(share.evidenceCutoff)},
        {"created_at", researchTime(share.createdAt)},
        {"revoked_at",
            share.revokedAt ? boost::json::value(researchTime(*share.revokedAt)) : nullptr},
        {"active", share.active()}};
}

} // namespace orvex::sample
