/*
 * Holds each user's runs in memory and works out their progress from the clock. Only commands
 * change a stored status; a queued run turns into running and then succeeded purely by the time
 * since it was confirmed. Anything that depends on progress must therefore ask statusAt, as the
 * JSON output and the active-run check do. One lab exists per backend, created on first use.
 */
#include "sample_backend/strategy_lab_runs.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"

namespace orvex::sample {

namespace {

// Runs every user starts with: one of each finished kind.
QList<SampleStrategyRun> seededRuns(const QString &)
{
    const QDateTime day(QDate(2026, 12, 1), QTime(14, 0), Qt::UTC);
    // The three seeds share this spec and echo, whatever their own prompts say.
    const SampleCompile compiled
        = sampleStrategyCompile(QStringLiteral("Buy the 20 highest quality large caps monthly"));
    SampleStrategyRun cancelled {QStringLiteral("sl-seed-cancelled"),
        QStringLiteral("Buy the 10 cheapest large caps quarterly"), QStringLiteral("cancelled"),
        day, day.addSecs(60), compiled.spec, compiled.echo, std::nullopt, std::nullopt};
    SampleStrategyRun failed {QStringLiteral("sl-seed-failed"),
        QStringLiteral("Buy the 30 fastest growing mid caps monthly"), QStringLiteral("failed"),
        day.addDays(1), day.addDays(1).addSecs(60), compiled.spec, compiled.echo,
        QStringLiteral("The price history for two holdings ended early."), std::nullopt};
    // Its first plan fails and may be retried; its trades file names a path outside the folder.
    SampleStrategyRun succeeded {QStringLiteral("sl-seed-succeeded"),
        QStringLiteral("Buy the 20 highest quality large caps monthly"),
        QStringLiteral("succeeded"), day.addDays(2), day.addDays(2).addSecs(60), compiled.spec,
        compiled.echo, std::nullopt, std::nullopt, true, QStringLiteral("../../etc/x.csv")};
    // Oldest first, because the page reads the list from the end to show the newest runs on top.
    return {cancelled, failed, succeeded};
}

} // namespace

SampleStrategyLab::SampleStrategyLab(SampleBackend &backend)
    : QObject(&backend), _backend(backend), _runs(seededRuns)
{
}

SampleStrategyLab &SampleStrategyLab::of(SampleBackend &backend)
{
    // The constructor makes the lab a child of the backend, so the next call finds it here, and
    // the backend deletes it.
    if (auto *lab = backend.findChild<SampleStrategyLab *>(QString(), Qt::FindDirectChildrenOnly))
        return *lab;
    return *new SampleStrategyLab(backend);
}

QDateTime SampleStrategyLab::now() const
{
    // Run ages are measured on this clock, so the times stored in a run must come from it too.
    return SampleMarketClock::of(_backend).now();
}

// Returns null for an unknown id. The pointer leads into the stored list and holds only until the
// next add for that user.
SampleStrategyRun *SampleStrategyLab::run(const QString &userId, const QString &runId)
{
    for (SampleStrategyRun &each : runs(userId)) {
        if (each.id == runId)
            return &each;
    }
    return nullptr;
}

SampleStrategyRun &SampleStrategyLab::add(const QString &userId, SampleStrategyRun run)
{
    runs(userId).append(std::move(run));
    return runs(userId).last();
}

QString SampleStrategyLab::nextId()
{
    // Four digits is a minimum width: 7 gives sl-0007 and 12345 gives sl-12345. The counter is
    // shared by all users, and the seeds' "sl-seed-" ids cannot clash with it.
    return QStringLiteral("sl-%1").arg(++_lastId, 4, 10, QChar(u'0'));
}

int SampleStrategyLab::secondsSinceConfirm(const SampleStrategyRun &run) const
{
    return run.confirmedAt ? int(run.confirmedAt->secsTo(now())) : 0;
}

QString SampleStrategyLab::statusAt(const SampleStrategyRun &run) const
{
    // Only "queued" moves with time; every other stored status is final or waits for a command.
    if (run.status != u"queued")
        return run.status;
    const int seconds = secondsSinceConfirm(run);
    if (seconds < kQueuedSeconds)
        return QStringLiteral("queued");
    // One work item takes one second, so the running phase lasts kWorkItems seconds.
    return seconds < kQueuedSeconds + kWorkItems ? QStringLiteral("running")
                                                 : QStringLiteral("succeeded");
}

boost::json::object SampleStrategyLab::runJson(const SampleStrategyRun &run) const
{
    const QString status = statusAt(run);
    // Equal prompts get equal fingerprints, since the hash covers nothing but the prompt.
    boost::json::object json {{"id", jsonString(run.id)}, {"prompt", jsonString(run.prompt)},
        {"status", jsonString(status)}, {"created_at", isoUtc(run.createdAt)},
        {"deterministic_echo", jsonString(run.echo)},
        {"fingerprint",
            jsonString(QStringLiteral("fp-%1").arg(qHash(run.prompt), 8, 16, QChar(u'0')))},
        {"error_message",
            run.errorMessage ? boost::json::value(jsonString(*run.errorMessage)) : nullptr}};
    if (status == u"queued" || status == u"running") {
        // While the run is queued the difference is still negative, and the clamp reports it as 0
        // completed.
        const int done = std::clamp(secondsSinceConfirm(run) - kQueuedSeconds, 0, kWorkItems);
        json["progress_json"] = {{"stage", status == u"queued" ? "queued" : "simulating"},
            {"message",
                jsonString(status == u"queued" ? QStringLiteral("Waiting for a worker.")
                                               : QStringLiteral("Simulating rebalances."))},
            {"completed", done}, {"total", kWorkItems}};
    }
    if (run.confirmedAt)
        json["trial_number"] = 1;
    return json;
}

bool SampleStrategyLab::hasActiveRun(const QString &userId) const
{
    // Going through statusAt means a run stops blocking new ones as soon as its time is up, with
    // no write needed.
    return std::ranges::any_of(_runs[userId], [this](const SampleStrategyRun &run) {
        const QString status = statusAt(run);
        return status == u"queued" || status == u"running";
    });
}

std::optional<HttpResponse> SampleStrategyLab::takeRefusal()
{
    // Hands over the pending refusal and empties the slot in one step, so the next command goes
    // through normally.
    return std::exchange(_nextRefusal, std::nullopt);
}

} // namespace orvex::sample

#include "moc_strategy_lab_runs.cpp"
