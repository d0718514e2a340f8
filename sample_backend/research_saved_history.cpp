#include "sample_backend/research_runs.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_universe.h"

namespace orvex::sample {

namespace {

constexpr int kOrdinaryHistoryRuns = 38; // beside the seven sample runs
constexpr int kAdministratorHistoryRuns = 3;
constexpr int kHistoryCompanies = 8;
// Runs of the history that went through the whole graph: one failed as it published its
// report, one finished without a directional view.
constexpr int kPublishFailedRun = 1;
constexpr int kAbstainedRun = 2;

const char *const kHistoryStatuses[] {"succeeded", "failed", "succeeded", "canceled", "expired",
    "succeeded", "running", "queued", "canceling"};

struct HistoryShape {
    const char *preset;
    const char *style;
    int duration;
    const char *unit;
};
const HistoryShape kHistoryShapes[] {
    {"balanced", "investing", 12, "months"},
    {"fast", "trading", 1, "sessions"},
    {"thorough", "investing", 3, "years"},
    {"economy", "trading", 2, "weeks"},
    {"deep", "investing", 1, "quarters"},
};

} // namespace

QStringList SampleResearchRuns::seedHistoryOf(const QString &userId, int count)
{
    ensureSampleRuns(userId);
    const auto &companies = SampleUniverse::instance().companies();
    const QDateTime oldest = runsOf(userId).last()->createdAt;
    QStringList seeded;
    for (int i = 0; i < count; ++i) {
        const QString symbol
            = companies[std::size_t(i % kHistoryCompanies) % companies.size()].symbol;
        const QString status = QLatin1String(kHistoryStatuses[i % std::size(kHistoryStatuses)]);
        // One a day, newest first, each at its own hour.
        const QDateTime at = oldest.addDays(-(i + 1)).addSecs(-1800 * (i % 7));
        const SampleResearchScript script = i == kPublishFailedRun
            ? SampleResearchScript::publishFailed
            : i == kAbstainedRun ? SampleResearchScript::abstained
                                 : SampleResearchScript::hold;
        SampleResearchRun &run = createWithStatus(userId, symbol, at, status, script);
        const HistoryShape &shape = kHistoryShapes[std::size_t(i) % std::size(kHistoryShapes)];
        run.config["preset"] = {{"id", shape.preset}, {"version", "2026.11"}};
        run.config["horizon"]
            = {{"style", shape.style}, {"duration", shape.duration}, {"unit", shape.unit}};
        seeded.append(run.id);
    }
    return seeded;
}

void SampleResearchRuns::seedSavedHistory()
{
    if (std::exchange(_historySeeded, true))
        return;
    const QString ordinary = QString::fromLatin1(SampleAccounts::kOrdinaryUserId);
    const QStringList seeded = seedHistoryOf(ordinary, kOrdinaryHistoryRuns);

    // Started at 23:30 five hours west of Greenwich: its UTC day is the next one.
    SampleResearchRun &lateEvening = *find(seeded[3]);
    const QDateTime local
        = QDateTime(lateEvening.createdAt.date(), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600);
    lateEvening.createdAt = local.toUTC();
    lateEvening.createdAtText = local.toString(Qt::ISODate);

    // A clone of an earlier run on the evidence that run had captured.
    SampleResearchRun &clone = *find(seeded[5]);
    const SampleResearchRun &parent = *find(seeded[12]);
    clone.inputMode = QStringLiteral("saved");
    clone.parentRunId = parent.id;
    clone.evidenceCutoff = parent.createdAt;

    // A clone whose parent run is no longer kept.
    SampleResearchRun &orphan = *find(seeded[14]);
    orphan.inputMode = QStringLiteral("saved");
    orphan.parentRunId = sampleResearchUuid(QStringLiteral("research-run/removed-parent"));
    orphan.evidenceCutoff = orphan.createdAt.addDays(-3);

    // An id the client must refuse to follow.
    SampleResearchRun malformed = _runs.take(seeded[8]);
    malformed.id = malformed.id.toUpper();
    _runs.insert(malformed.id, malformed);
    _byUser[ordinary].replace(_byUser[ordinary].indexOf(seeded[8]), malformed.id);

    seedHistoryOf(QString::fromLatin1(SampleAccounts::kAdministratorId), kAdministratorHistoryRuns);
    // The saved history is older than every run made so far: it goes behind them.
    for (QStringList &ids : _byUser) {
        std::stable_sort(ids.begin(), ids.end(), [this](const QString &left, const QString &right) {
            return find(left)->createdAt < find(right)->createdAt;
        });
    }
}

} // namespace orvex::sample
