/*
 * Runs simulated evidence preparations as small state machines that advance when they are polled,
 * not by a clock. createPreparation() checks the request and stores a running job,
 * getPreparation() counts polls until the job takes its planned outcome, and cancelPreparation()
 * stops it earlier. A success is recorded in _prepared under the user and the job's configuration
 * hash. Idempotency keys lead a repeated create back to its first job.
 */
#include "sample_backend/http_types.h"
#include "sample_backend/research_builder.h"
#include "sample_backend/research_preflight.h"
#include "sample_backend/research_runs.h"

#include <QCryptographicHash>

namespace orvex::sample {

namespace {

// Derives progress from the poll count: the stage is "filings" for polls 0 and 1 and "news" from 2
// on. The reason is present only for blocked and failed jobs.
boost::json::object preparationJson(const SampleResearchPreparation &job)
{
    const bool succeeded = job.status == u"succeeded";
    boost::json::object answer {{"id", job.id.toStdString()}, {"status", job.status.toStdString()},
        {"symbol", job.symbol.toStdString()}, {"config_hash", job.configHash.toStdString()},
        {"plan_hash", job.planHash.toStdString()},
        {"progress",
            {{"completed", std::min(job.polls, SampleResearchBuilder::kPreparationPolls)},
                {"expected", SampleResearchBuilder::kPreparationPolls},
                {"stage", job.polls < 2 ? "filings" : "news"}}},
        {"qualification",
            succeeded ? boost::json::object {{"status", "qualified"}, {"sources", 2}}
                      : boost::json::object {}}};
    if (job.status == u"blocked")
        answer["reason"] = "The filings of this company cannot be retrieved.";
    else if (job.status == u"failed")
        answer["reason"] = "The news source did not answer.";
    return answer;
}

HttpResponse preparationNotFound()
{
    return HttpResponse::error(
        404, QStringLiteral("This preparation does not exist."), QStringLiteral("not_found"));
}

} // namespace

// Returns null for another user's job as well as for an unknown id, so both get the same 404. The
// pointer leads into _preparations, which is how the changes made by the callers persist.
SampleResearchPreparation *SampleResearchBuilder::preparationOf(
    const QString &userId, const QString &id)
{
    const auto found = _preparations.find(id);
    return found != _preparations.end() && found->userId == userId ? &*found : nullptr;
}

HttpResponse SampleResearchBuilder::createPreparation(
    const QString &userId, const QString &key, const boost::json::value *body)
{
    if (!isSampleIdempotencyKey(key))
        return HttpResponse::error(400,
            QStringLiteral("An Idempotency-Key of 1 to 200 visible characters is required."),
            QStringLiteral("invalid_command"));
    const boost::json::value *config
        = body && body->is_object() ? body->get_object().if_contains("config") : nullptr;
    if (!config || !config->is_object())
        return HttpResponse::error(400, QStringLiteral("Send the research configuration."),
            QStringLiteral("invalid_configuration"));
    // Consumed by the first well-formed request, before anything is stored, so a retry with the
    // same key proceeds as a new request.
    if (const int status = std::exchange(_faults.preparationStatus, 0))
        return HttpResponse::error(status,
            QStringLiteral("Evidence preparation is unavailable right now."),
            status == 409       ? QStringLiteral("preflight_required")
                : status == 503 ? QStringLiteral("submission_unavailable")
                                : QStringLiteral("invalid_configuration"));
    // The prefix and the user id keep equal keys of other users or other kinds of request apart.
    const QString scopedKey = QStringLiteral("preparation/") + userId + u'/' + key;
    // Hashes the parsed body written out again, so whitespace in the request does not matter.
    const QByteArray bodyHash = QCryptographicHash::hash(
        QByteArray::fromStdString(boost::json::serialize(*body)), QCryptographicHash::Sha256);
    // Comes before the revision check, so a replay is answered even if its revision would no
    // longer pass. It shows the job as it stands now, not as it was when created. The same key
    // with a different body is a conflict.
    if (const auto seen = _keyed.constFind(scopedKey); seen != _keyed.cend()) {
        if (seen->bodyHash != bodyHash)
            return HttpResponse::error(409,
                QStringLiteral("This key was used for another request."),
                QStringLiteral("idempotency_conflict"));
        return HttpResponse::json(preparationJson(_preparations.value(seen->preparationId)));
    }
    const QString configHash = sampleResearchConfigHash(config->get_object());
    const auto *revision = body->get_object().if_contains("preflight_revision");
    if (auto refusal = checkRevision(userId, configHash,
            revision && revision->is_string()
                ? QString::fromStdString(std::string(revision->get_string()))
                : QString()))
        return *refusal;
    // Only the symbol and the plan hash are taken from the verdict.
    const SampleResearchVerdict verdict
        = sampleResearchVerdict(_catalog, config->get_object(), prepared(userId, configHash));
    SampleResearchPreparation job;
    // The counter rises with each job, so two jobs of one user derive their ids from different
    // names.
    job.id = sampleResearchUuid(
        QStringLiteral("research-preparation/%1/%2").arg(userId).arg(++_createdPreparations));
    job.userId = userId;
    job.symbol = verdict.symbol;
    // The fault applies to one job: it is bound to the hash of an unrelated configuration, and its
    // success is later recorded under that hash, leaving the requested configuration unprepared.
    job.configHash = std::exchange(_faults.preparationWrongBinding, false)
        ? sampleResearchConfigHash({{"another", "configuration"}})
        : configHash;
    job.planHash = verdict.planHash;
    // A symbol without a configured outcome keeps the job's default.
    job.outcome = _outcomes.value(verdict.symbol, job.outcome);
    _preparations.insert(job.id, job);
    _keyed.insert(scopedKey, {bodyHash, 201, {}, job.id});
    return HttpResponse::json(preparationJson(job), 201);
}

HttpResponse SampleResearchBuilder::getPreparation(const QString &userId, const QString &id)
{
    SampleResearchPreparation *job = preparationOf(userId, id);
    if (!job)
        return preparationNotFound();
    // Polls count only while the job is running, so a finished or cancelled job stays as it is.
    // The poll that reaches kPreparationPolls already answers with the final status.
    if (job->status == u"running" && ++job->polls >= kPreparationPolls) {
        job->status = job->outcome;
        if (job->status == u"succeeded")
            _prepared.insert(userId + u'/' + job->configHash);
    }
    return HttpResponse::json(preparationJson(*job));
}

HttpResponse SampleResearchBuilder::cancelPreparation(const QString &userId, const QString &id)
{
    SampleResearchPreparation *job = preparationOf(userId, id);
    if (!job)
        return preparationNotFound();
    // Cancelling a job that has ended changes nothing and returns its existing status, so
    // repeating the call is harmless.
    if (job->status == u"running")
        job->status = QStringLiteral("canceled");
    return HttpResponse::json(preparationJson(*job));
}

} // namespace orvex::sample
