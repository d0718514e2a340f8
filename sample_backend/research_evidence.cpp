/*
 * Builds the fixed evidence items of a sample run and serves them one by one. answer() first uses
 * up a failure queued for the run by failNext(), then picks an item by id, lets evidenceItem()
 * wrap its snapshot in the shared envelope and overwrites the fields that make the item special.
 * An unknown id gets a 404. The queued failures are the only state that changes; they live in one
 * object per backend, reached through of().
 */
#include "sample_backend/research_evidence.h"

#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// The envelope shared by the items; answer() changes single fields afterwards. The source item id
// joins the tool name and the first 8 characters of the id, giving "platform:get_news:5e0c1a2b"
// for the news item. Those 8 characters are the same in all the ids here, so the tool name tells
// the items apart.
object evidenceItem(
    const QString &runId, const char *id, const char *tool, const char *capability, object snapshot)
{
    return {{"id", id}, {"run_id", runId.toStdString()}, {"tool_name", tool},
        {"source_item_id", std::string(tool) + ":" + std::string(id).substr(0, 8)},
        {"capability", capability}, {"period", "FY2026"}, {"unit", "USD"}, {"currency", "USD"},
        {"as_of", "2026-09-30T00:00:00Z"}, {"published_at", "2026-10-28T20:05:00Z"},
        {"known_at", "2026-10-28T20:30:00Z"}, {"retrieved_at", "2026-11-02T14:12:09Z"},
        {"coverage", {{"status", "available"}}},
        {"content_hash", "9f2c4e1a7b3d5f6081a2c3e4f5061728394a5b6c7d8e9f00112233445566778"},
        {"snapshot", std::move(snapshot)}, {"schema_version", 1}};
}

object profileSnapshot()
{
    return {{"name", "Meridian Components Inc."}, {"url", "https://example.com/ir/profile"},
        {"employees", 18250}, {"margin", 0.1825}, {"listed", true}, {"delisted_at", nullptr},
        {"description", std::string(700, 'x')}, {"segments", array {}}, {"officers", object {}},
        {"ratios/ttm", {{"p~e", 21.4}}}, {"exchanges", {"NYSE", "LSE"}}};
}

object statementsSnapshot()
{
    object rows;
    for (int row = 0; row < 250; ++row)
        rows[QStringLiteral("line_%1").arg(row, 3, 10, QLatin1Char('0')).toStdString()]
            = 1000 + row;
    return rows;
}

// Wraps from the inside out, so "level_1" ends up outermost: twelve wrappers around the object
// holding "value" make 13 nested objects.
object nestedSnapshot()
{
    object deepest {{"value", "thirteen levels down"}};
    for (int level = 12; level >= 1; --level)
        deepest = object {{QStringLiteral("level_%1").arg(level).toStdString(), deepest}};
    return deepest;
}

} // namespace

// Looks among the direct children of the backend before creating one, so later calls find the same
// object and its queued failures. The backend is the parent and therefore deletes it.
SampleResearchEvidence &SampleResearchEvidence::of(SampleBackend &backend)
{
    if (auto *evidence
        = backend.findChild<SampleResearchEvidence *>(QString(), Qt::FindDirectChildrenOnly))
        return *evidence;
    return *new SampleResearchEvidence(&backend);
}

QStringList SampleResearchEvidence::evidenceIds()
{
    return {QString::fromLatin1(kProfileId), QString::fromLatin1(kStatementsId),
        QString::fromLatin1(kNestedId), QString::fromLatin1(kForeignId),
        QString::fromLatin1(kVersion2Id)};
}

// Holds one status per run: a second call before the next request replaces the first. A status of
// 0 has no effect, because answer() reads 0 as no failure.
void SampleResearchEvidence::failNext(const QString &runId, int status)
{
    _failures.insert(runId, status);
}

HttpResponse SampleResearchEvidence::answer(const SampleResearchRun &run, const QString &evidenceId)
{
    // take() removes the entry, so one queued status fails one request, whichever item it asks
    // for, even an unknown one.
    if (const int status = _failures.take(run.id); status != 0)
        return HttpResponse::error(status, QStringLiteral("The evidence store refused this item."),
            QStringLiteral("evidence_unavailable"));
    const std::string id = evidenceId.toStdString();
    object item;
    if (id == kProfileId) {
        item = evidenceItem(
            run.id, kProfileId, "platform:get_company_profile", "profile", profileSnapshot());
    } else if (id == kStatementsId) {
        item = evidenceItem(run.id, kStatementsId, "platform:get_income_statement", "statements",
            statementsSnapshot());
        // Replaces the whole coverage object of the envelope with a plain string, so a reader
        // meets both forms.
        item["coverage"] = "stale";
        item["coverage_reason"] = "The latest quarter was not yet filed.";
    } else if (id == kNestedId) {
        item = evidenceItem(
            run.id, kNestedId, "platform:get_original_disclosures", "filings", nestedSnapshot());
        item["published_at"] = "0001-01-01T00:00:00Z";
    } else if (id == kForeignId) {
        // Filed under another run's id although it is requested through this run, so the mismatch
        // shows in "run_id".
        item = evidenceItem(QString::fromLatin1(kOtherRunId), kForeignId, "platform:get_news",
            "news", {{"headline", "Not part of this run"}});
    } else if (id == kVersion2Id) {
        item = evidenceItem(run.id, kVersion2Id, "platform:get_prices", "prices", {{"close", 1}});
        item["schema_version"] = 2;
    } else {
        return HttpResponse::error(404, QStringLiteral("This evidence item does not exist."),
            QStringLiteral("evidence_not_found"));
    }
    return HttpResponse::json(item);
}

} // namespace orvex::sample
