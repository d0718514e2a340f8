/*
 * Keeps each account's research runs in memory and moves them through a scripted life. `create`
 * stores a queued run and `advance` turns its step counter into stage starts and commits, while
 * `failRun`, `cancel` and `recover` turn it off that path or back onto it. Progress is recorded
 * through `append`, whose event count is the run's revision and sets its times, and `finish` is
 * the one way into a final status. `_byUser` holds ids and `_runs` the runs, so both must change
 * together.
 */
#include "sample_backend/research_runs.h"

#include "sample_backend/http_types.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/research_artifacts.h"
#include "sample_backend/research_run_json.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"

#include <QCryptographicHash>

namespace orvex::sample {

namespace {

// Steps of the script: 0 creates the run, 2i + 1 starts stage i, 2i + 2 commits its artifact,
// and the step after the last commit finishes the run.
int finishStep(const SampleResearchRun &run)
{
    // With three stages, steps 1 to 6 start and commit them and step 7 finishes the run.
    return int(run.plans().size()) * 2 + 1;
}

// The sample set of one account: status and company index.
struct SampleRunSpec {
    const char *status;
    int company;
    SampleResearchScript script = SampleResearchScript::hold;
};
// Listed oldest first: `ensureSampleRuns` dates the entries by position, from 7 hours ago down to
// 1, which keeps `_byUser` oldest first.
constexpr SampleRunSpec kSampleRuns[] {
    {"succeeded", 0, SampleResearchScript::publishedBuy},
    {"running", 1},
    {"queued", 2},
    {"canceling", 3},
    {"canceled", 4},
    {"failed", 5},
    {"expired", 6},
};

// Steps a run of each status took before it stopped where it is.
int stepsBefore(const SampleResearchRun &run, const QString &status)
{
    // A run whose publication fails stops as its last stage, the publish stage, starts.
    if (run.script == SampleResearchScript::publishFailed)
        return finishStep(run) - 2;
    // 1000 lies past the end of the script, where `advance` stops by itself. An odd count leaves a
    // stage started: after 5 steps, stage index 2 is under way when the cancel arrives. 12 ends on
    // a commit, so `failRun` picks the stage after it, if there is one. "queued" has no entry and
    // gets 0 steps.
    static const QHash<QString, int> steps {{QStringLiteral("succeeded"), 1000},
        {QStringLiteral("running"), 9}, {QStringLiteral("canceling"), 5},
        {QStringLiteral("canceled"), 7}, {QStringLiteral("failed"), 12},
        {QStringLiteral("expired"), 3}};
    return steps.value(status);
}

HttpResponse conflict(const QString &sentence)
{
    return HttpResponse::error(409, sentence, QStringLiteral("lifecycle_conflict"));
}

boost::json::object lifecycleAnswer(const SampleResearchRun &run)
{
    return {{"run_id", run.id.toStdString()}, {"status", run.status.toStdString()},
        {"generation", run.generation}, {"revision", run.revision()}};
}

} // namespace

const char *sampleResearchRecommendation(SampleResearchScript script)
{
    switch (script) {
    case SampleResearchScript::hold:
        return "hold";
    case SampleResearchScript::abstained:
        return "";
    case SampleResearchScript::publishedBuy:
    case SampleResearchScript::publishFailed:
        break;
    }
    return "buy";
}

QString sampleResearchUuid(const QString &seed)
{
    // An MD5 digest is 32 hex digits, cut here into groups of 8, 4, 4, 4 and 12. `toHex` writes
    // them in lowercase.
    const QByteArray hex = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-'
        + hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

// "canceling" is not final: such a run still takes one more step, in which `advance` finishes it
// as canceled.
bool SampleResearchRun::terminal() const
{
    return status == u"succeeded" || status == u"failed" || status == u"canceled"
        || status == u"expired";
}

SampleResearchRuns::SampleResearchRuns(QObject *parent)
    : QObject(parent), _backend(*static_cast<SampleBackend *>(parent))
{
    connect(&_pace, &QTimer::timeout, this, &SampleResearchRuns::advanceLiveRuns);
}

// The runs live as a direct child of the backend, made on first use and deleted with it, so two
// backends share nothing.
SampleResearchRuns &SampleResearchRuns::of(SampleBackend &backend)
{
    if (auto *runs = backend.findChild<SampleResearchRuns *>(QString(), Qt::FindDirectChildrenOnly))
        return *runs;
    return *new SampleResearchRuns(&backend);
}

void SampleResearchRuns::setStepInterval(int ms)
{
    if (ms > 0)
        _pace.start(ms);
    else
        _pace.stop();
}

QDateTime SampleResearchRuns::now() const
{
    return SampleMarketClock::of(_backend).now();
}

SampleResearchRun &SampleResearchRuns::create(
    const QString &userId, const QString &symbol, const QDateTime &at, SampleResearchScript script)
{
    SampleResearchRun run;
    // The running count keeps ids apart when one account researches a symbol twice. It also ties
    // an id to the order of creation.
    run.id = sampleResearchUuid(
        QStringLiteral("research-run/%1/%2/%3").arg(userId, symbol).arg(++_created));
    run.userId = userId;
    run.symbol = symbol;
    run.status = QStringLiteral("queued");
    run.script = script;
    run.config = sampleResearchConfig(symbol);
    run.createdAt = at;
    run.updatedAt = at;
    for (const boost::json::value &stage : newSampleResearchStages(run.id, at, run.plans()))
        run.stages.append(stage.as_object());
    _byUser[userId].append(run.id);
    // From here on, work on the stored copy: an event appended to `run` would be lost. Use the
    // reference at once, since later inserts may move the hash's entries.
    SampleResearchRun &stored = *_runs.insert(run.id, run);
    append(stored, QStringLiteral("run.created"));
    stored.nextStep = 1;
    return stored;
}

QString SampleResearchRuns::startRun(const QString &userId, const QString &symbol)
{
    // The sample set has to come first. `ensureSampleRuns` skips an account that already has a
    // run, so creating this one before it would leave the account without its set.
    ensureSampleRuns(userId);
    return create(userId, symbol, now()).id;
}

void SampleResearchRuns::ensureSampleRuns(const QString &userId)
{
    if (_byUser.contains(userId))
        return;
    const auto &companies = SampleUniverse::instance().companies();
    int age = int(std::size(kSampleRuns));
    for (const SampleRunSpec &spec : kSampleRuns) {
        const QString symbol = companies[std::size_t(spec.company) % companies.size()].symbol;
        createWithStatus(
            userId, symbol, now().addSecs(-3600 * age--), QLatin1String(spec.status), spec.script);
    }
}

SampleResearchRun &SampleResearchRuns::createWithStatus(const QString &userId,
    const QString &symbol, const QDateTime &at, const QString &status, SampleResearchScript script)
{
    SampleResearchRun &run = create(userId, symbol, at, script);
    advance(run.id, stepsBefore(run, status));
    if (status == u"failed") {
        failRun(run.id);
    } else if (status == u"expired") {
        finish(run, status, QStringLiteral("timeout"));
    } else if (status == u"canceling" || status == u"canceled") {
        // Once a stage has started, cancelling only records the request; the extra step for
        // "canceled" lets `advance` act on it.
        cancel(run);
        if (status == u"canceled")
            advance(run.id);
    }
    return run;
}

bool SampleResearchRuns::advance(const QString &runId, int steps)
{
    SampleResearchRun *run = find(runId);
    if (!run || run->terminal())
        return false;
    const auto plans = run->plans();
    for (int done = 0; done < steps && !run->terminal(); ++done) {
        // A pending cancel is honoured before the next step is taken, so no further stage starts
        // or commits.
        if (run->cancelRequested) {
            finish(*run, QStringLiteral("canceled"), QStringLiteral("canceled"));
            break;
        }
        const int step = run->nextStep++;
        run->status = QStringLiteral("running");
        if (step >= finishStep(*run)) {
            finish(*run, QStringLiteral("succeeded"));
            break;
        }
        // Steps 7 and 8 both give stage index 3: the odd one starts it, the even one commits its
        // artifact.
        const auto &plan = plans[std::size_t((step - 1) / 2)];
        boost::json::object &stage = run->stages[(step - 1) / 2];
        const QString stageId = QString::fromStdString(std::string(stage.at("id").as_string()));
        // The same sum `append` makes for this step's event, so stage and event carry equal times.
        // It must be taken before `append` raises the revision.
        const QDateTime at = run->createdAt.addSecs(20 * (run->revision() + 1));
        stage["updated_at"] = researchTime(at);
        if (step % 2 == 1) {
            stage["status"] = "running";
            stage["attempt_count"] = stage.at("attempt_count").as_int64() + 1;
            append(*run, QStringLiteral("stage.started"), QLatin1String(plan.nodeKey));
            continue;
        }
        // The publish stage commits the final report the stage before it wrote.
        const std::string kind = plan.artifactKind ? plan.artifactKind : "final_dossier";
        QString artifactId;
        if (plan.artifactKind) {
            boost::json::object artifact = sampleResearchArtifact(*run, plan, stageId, at);
            artifactId = QString::fromStdString(std::string(artifact.at("id").as_string()));
            run->artifacts.insert(artifactId, artifact);
            run->artifactOrder.removeAll(artifactId);
            run->artifactOrder.append(artifactId);
        } else {
            // Reads the previous entry of `stages`, so a plan without an artifact kind can't come
            // first, and the stage before it must have committed.
            artifactId
                = QString::fromStdString(std::string(std::as_const(run->stages)[(step - 1) / 2 - 1]
                                                         .at("current_artifact_id")
                                                         .as_string()));
        }
        stage["status"] = "succeeded";
        stage["current_artifact_id"] = artifactId.toStdString();
        stage["last_error_category"] = nullptr;
        append(*run, QStringLiteral("artifact.committed"), QLatin1String(plan.nodeKey), artifactId,
            {{"kind", kind}});
    }
    // One signal covers all steps of the call, so a listener may find several new events, or none
    // when `steps` was 0.
    emit runChanged(runId);
    return true;
}

void SampleResearchRuns::failRun(const QString &runId)
{
    SampleResearchRun *run = find(runId);
    if (!run || run->terminal())
        return;
    // The stage under way (or the next one) is the one that failed.
    const qsizetype index
        = std::min(qsizetype((run->nextStep - 1) / 2), qsizetype(run->stages.size() - 1));
    // For `nextStep` 8 this is stage index 3, already started; for 9 it is index 4, still waiting.
    // The bound keeps to the last stage when all have committed and only the finish is left.
    boost::json::object &stage = run->stages[index];
    stage["status"] = "failed";
    stage["last_error_category"] = "provider_unavailable";
    finish(*run, QStringLiteral("failed"), QStringLiteral("provider_unavailable"));
    emit runChanged(runId);
}

void SampleResearchRuns::bumpGeneration(const QString &runId)
{
    SampleResearchRun *run = find(runId);
    if (!run)
        return;
    ++run->generation;
    append(*run, QStringLiteral("run.recovery_started"));
    emit runChanged(runId);
}

void SampleResearchRuns::append(SampleResearchRun &run, const QString &type, const QString &nodeKey,
    const QString &artifactId, boost::json::object payload)
{
    // One past the event count, so an event's index is its sequence minus 1. Sequence 3 is dated
    // 60 seconds after creation, whatever the clock says.
    const qint64 sequence = run.revision() + 1;
    const QDateTime at = run.createdAt.addSecs(20 * sequence);
    run.updatedAt = at;
    boost::json::value stageId = nullptr;
    for (const boost::json::object &stage : run.stages) {
        if (!nodeKey.isEmpty() && stage.at("node_key").as_string() == nodeKey.toStdString())
            stageId = stage.at("id");
    }
    boost::json::object event {
        {"id",
            sampleResearchUuid(run.id + QStringLiteral("/event/") + QString::number(sequence))
                .toStdString()},
        {"run_id", run.id.toStdString()}, {"sequence", sequence}, {"generation", run.generation},
        {"type", type.toStdString()}, {"created_at", researchTime(at)},
        {"node_key",
            nodeKey.isEmpty() ? boost::json::value(nullptr)
                              : boost::json::value(nodeKey.toStdString())},
        {"stage_id", stageId}, {"payload", std::move(payload)}};
    if (!artifactId.isEmpty())
        event["artifact_id"] = artifactId.toStdString();
    run.events.append({{"version", 1}, {"revision", sequence}, {"event", std::move(event)}});
}

void SampleResearchRuns::finish(
    SampleResearchRun &run, const QString &status, const QString &category)
{
    run.status = status;
    run.terminalCategory = category;
    run.cancelRequested = false;
    append(run, QStringLiteral("run.finished"), {}, {}, {{"status", status.toStdString()}});
    // `append` has just set `updatedAt` to the final event's time, so this must follow it.
    run.completedAt = run.updatedAt;
}

void SampleResearchRuns::advanceLiveRuns()
{
    // `keys` returns a copy, so a `runChanged` listener may add runs during the loop. Finished
    // runs are skipped by `advance`.
    for (const QString &id : _runs.keys())
        advance(id);
}

SampleResearchRun *SampleResearchRuns::find(const QString &runId, const QString &userId)
{
    SampleResearchRun *run = find(runId);
    return run && run->userId == userId ? run : nullptr;
}

SampleResearchRun *SampleResearchRuns::find(const QString &runId)
{
    auto found = _runs.find(runId);
    return found == _runs.end() ? nullptr : &*found;
}

QList<const SampleResearchRun *> SampleResearchRuns::runsOf(const QString &userId)
{
    ensureSampleRuns(userId);
    QList<const SampleResearchRun *> runs;
    // Every id here must also be in `_runs`, or a null pointer would land in the list. The loop
    // reads from the back because ids are stored oldest first.
    const QStringList &ids = _byUser[userId];
    for (auto id = ids.crbegin(); id != ids.crend(); ++id)
        runs.append(find(*id));
    return runs;
}

HttpResponse SampleResearchRuns::cancel(SampleResearchRun &run)
{
    if (run.terminal() || run.cancelRequested)
        return conflict(QStringLiteral("This research can no longer be cancelled."));
    run.cancelRequested = true;
    run.status = QStringLiteral("canceling");
    append(run, QStringLiteral("run.cancel_requested"));
    // A run that never started has nothing in flight.
    if (run.nextStep <= 1)
        finish(run, QStringLiteral("canceled"), QStringLiteral("canceled"));
    emit runChanged(run.id);
    return HttpResponse::json(lifecycleAnswer(run));
}

HttpResponse SampleResearchRuns::recover(
    SampleResearchRun &run, const QString &key, qint64 expectedGeneration)
{
    // Counted before any check, so replays and refusals are included.
    ++_keyRequests[key];
    // The replay must come before the generation check. The first success raised the generation,
    // so a retry that still expects 1 while the run is at 2 would be refused instead of getting
    // its answer.
    if (const auto replay = _keyedAnswers.find(key); replay != _keyedAnswers.end()) {
        if (replay->runId != run.id)
            return HttpResponse::error(409, QStringLiteral("This key was used for another run."),
                QStringLiteral("idempotency_conflict"));
        HttpResponse answer;
        answer.status = replay->status;
        answer.body = replay->body;
        return answer;
    }
    if (expectedGeneration != run.generation)
        return conflict(QStringLiteral("This run changed since it was shown."));
    if (run.status != u"failed")
        return conflict(QStringLiteral("Only failed research can be recovered."));
    ++run.generation;
    run.status = QStringLiteral("running");
    run.terminalCategory.clear();
    run.completedAt.reset();
    // The failed stage runs again from its start.
    if (run.nextStep % 2 == 0)
        --run.nextStep;
    // Committed stages keep their status and artifacts. With `nextStep` 8 the failed stage had
    // started, so the step back to 7 starts it again; 9 means it had not, and stays.
    for (boost::json::object &stage : run.stages) {
        if (stage.at("status") == "failed") {
            stage["status"] = "queued";
            stage["last_error_category"] = nullptr;
        }
    }
    append(run, QStringLiteral("run.recovery_started"));
    const HttpResponse answer = HttpResponse::json(lifecycleAnswer(run));
    // Only a success is stored, so a refused key can be tried again. A replay returns the revision
    // of that first answer even if the run has moved on.
    _keyedAnswers.insert(key, {run.id, answer.status, answer.body});
    emit runChanged(run.id);
    return answer;
}

} // namespace orvex::sample

#include "moc_research_runs.cpp"
