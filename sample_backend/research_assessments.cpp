/*
 * Answers the routes that read, renew and page through the evidence assessment of a finished run.
 * forAssessedRun resolves the run and the backend's one SampleResearchAssessments, then calls
 * recordAnswer or getChecks. What ties the routes together is a version number per run:
 * reassessing raises it, the hash changes with it, and a check page asked for with the earlier
 * hash is refused. A client therefore reads the record first and passes its hash on to the checks.
 */
#include "sample_backend/research_assessments.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/research_evidence_assessment.h"
#include "sample_backend/research_routes.h"
#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"

#include <QCryptographicHash>

#include <utility>

namespace orvex::sample {

namespace {

const QString kAssessmentRoute
    = QStringLiteral("/api/v1/orvex-research/runs/{run_id}/evidence-assessment");

// The first final dossier in commit order, or null while the run has none. The pointer leads into
// `run.artifacts`, so it must not be kept across a change to that container.
const boost::json::object *finalDossierOf(const SampleResearchRun &run)
{
    for (const QString &id : run.artifactOrder) {
        const auto artifact = run.artifacts.constFind(id);
        if (artifact != run.artifacts.constEnd() && artifact->at("kind") == "final_dossier")
            return &*artifact;
    }
    return nullptr;
}

HttpResponse noAssessment()
{
    return HttpResponse::error(404,
        QStringLiteral("This run has no assessment of its frozen inputs."),
        QStringLiteral("assessment_not_found"));
}

using Handler
    = HttpResponse (*)(SampleResearchAssessments &, const SampleResearchRun &, const HttpRequest &);

// Wraps a handler so that it runs only for a run that was found; otherwise the refusal from the
// lookup is the answer. The handler is a plain function pointer, so a lambda passed here cannot
// capture.
SampleBackend::Handler forAssessedRun(SampleBackend &backend, Handler handler)
{
    return [&backend, handler](const HttpRequest &request) -> HttpResponse {
        auto run = sampleResearchRunOf(backend, request);
        if (auto *refusal = std::get_if<HttpResponse>(&run))
            return *refusal;
        return handler(
            SampleResearchAssessments::of(backend), *std::get<SampleResearchRun *>(run), request);
    };
}

HttpResponse recordAnswer(
    SampleResearchAssessments &assessments, const SampleResearchRun &run, bool fresh)
{
    std::optional<boost::json::object> record
        = fresh ? assessments.reassess(run) : assessments.record(run);
    if (!record)
        return noAssessment();
    // std::exchange clears the setting as it reads it, so it alters one answer only: an empty id
    // drops "run_id", another text replaces it. A 404 returns earlier and leaves the setting in
    // place for a later answer.
    if (auto runId = std::exchange(assessments.faults(run.id).answeredRunId, std::nullopt)) {
        if (runId->isEmpty())
            record->erase("run_id");
        else
            (*record)["run_id"] = runId->toStdString();
    }
    return HttpResponse::json(*record);
}

HttpResponse getChecks(SampleResearchAssessments &assessments, const SampleResearchRun &run,
    const HttpRequest &request)
{
    const auto record = assessments.record(run);
    if (!record)
        return noAssessment();
    const QUrlQuery query = request.query();
    const QString hash = query.queryItemValue(QStringLiteral("assessment_hash"));
    // Comes before the other checks, so an outdated hash gives 409 even with a bad limit. An
    // absent hash reads as empty and gets the same answer.
    if (hash.toStdString() != record->at("hash").as_string())
        return HttpResponse::error(409,
            QStringLiteral("This assessment has been replaced; read the current one."),
            QStringLiteral("assessment_stale"));
    const auto limit = queryNumber(request, QStringLiteral("limit"), 50, 1, 50);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
    qint64 offset = 0;
    if (!cursor.isEmpty()) {
        // A cursor is "k" and an offset: "k10" starts at check 10, while "10" is refused. The end
        // offset kCheckCount itself is accepted.
        const auto parsed = cursor.startsWith(u'k')
            ? wholeNumber(QStringView(cursor).sliced(1), 0, SampleResearchAssessments::kCheckCount)
            : std::nullopt;
        if (!parsed)
            return badQuery(QStringLiteral("cursor"));
        offset = *parsed;
    }
    return HttpResponse::json(sampleAssessmentCheckPage(
        hash, int(offset), int(*limit), assessments.faults(run.id).oversizedPages));
}

} // namespace

// Depends on the run id and version alone, not on the assessment's content: run "r1" at version 0
// hashes "r1/assessment/0". Equal versions thus give equal hashes.
QString sampleAssessmentHash(const QString &runId, int version)
{
    return QString::fromLatin1(QCryptographicHash::hash(
        (runId + QStringLiteral("/assessment/") + QString::number(version)).toUtf8(),
        QCryptographicHash::Sha256)
                                   .toHex());
}

// The parent must be a SampleBackend, as the cast result is dereferenced at once.
SampleResearchAssessments::SampleResearchAssessments(QObject *parent)
    : QObject(parent), _backend(*qobject_cast<SampleBackend *>(parent))
{
}

// Created on first use as a child of the backend, which then owns it, so later calls find the same
// object and its versions.
SampleResearchAssessments &SampleResearchAssessments::of(SampleBackend &backend)
{
    if (auto *found
        = backend.findChild<SampleResearchAssessments *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new SampleResearchAssessments(&backend);
}

std::optional<boost::json::object> SampleResearchAssessments::record(const SampleResearchRun &run)
{
    if (!finalDossierOf(run))
        return std::nullopt;
    // A run that was never reassessed has version 0, and reading it adds no entry.
    return recordOf(run, _versions.value(run.id));
}

std::optional<boost::json::object> SampleResearchAssessments::reassess(const SampleResearchRun &run)
{
    // Tested before the version is raised, so a refused request changes nothing. The first
    // successful reassessment gives version 1.
    if (!finalDossierOf(run))
        return std::nullopt;
    return recordOf(run, ++_versions[run.id]);
}

// Callers must have checked that the final dossier exists, since the pointer is dereferenced
// unchecked. The record is rebuilt on each call, with "assessed_at" taken from the runs' clock.
boost::json::object SampleResearchAssessments::recordOf(
    const SampleResearchRun &run, int version) const
{
    const boost::json::object &dossier = *finalDossierOf(run);
    // The cutoff the final dossier was frozen at.
    const QDateTime cutoff = run.evidenceCutoff.value_or(run.createdAt);
    const QString hash = sampleAssessmentHash(run.id, version);
    return {{"run_id", run.id.toStdString()}, {"hash", hash.toStdString()},
        {"original_artifact_id", dossier.at("id")},
        {"original_artifact_hash", dossier.at("content_hash")}, {"state", "completed"},
        {"assessment_revision", "evidence-assessment-sidecar-v1"},
        {"original_cutoff", researchTime(cutoff)},
        {"assessed_at", researchTime(SampleResearchRuns::of(_backend).now())},
        {"assessment", sampleEvidenceAssessment(run.symbol, cutoff)}};
}

void installResearchAssessmentRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    backend.route(Method::Get, kAssessmentRoute,
        forAssessedRun(backend,
            [](SampleResearchAssessments &assessments, const SampleResearchRun &run,
                const HttpRequest &) { return recordAnswer(assessments, run, false); }));
    // Shares its path with the GET above but raises the version, so repeating it is not neutral:
    // each success outdates the hash before it.
    backend.route(Method::Post, kAssessmentRoute,
        forAssessedRun(backend,
            [](SampleResearchAssessments &assessments, const SampleResearchRun &run,
                const HttpRequest &) { return recordAnswer(assessments, run, true); }));
    backend.route(Method::Get, kAssessmentRoute + QStringLiteral("/checks"),
        forAssessedRun(backend, getChecks));
}

} // namespace orvex::sample

#include "moc_research_assessments.cpp"
