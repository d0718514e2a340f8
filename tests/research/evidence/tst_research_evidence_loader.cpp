/*
 * Checks which status an evidence loader gives to each kind of answer, what it stores for a run,
 * and when it sends a new request. Three tests drive a loader over the sample backend, where
 * requests can be counted; the fourth feeds a loader canned records. The order matters: setRun()
 * names the run before load() fetches an id, and loadFor() then reads the stored outcome. A change
 * of run or dispose() cuts fetches under way off from the loader's state and its changed signal.
 */
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "sample_backend/research_evidence.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;
using Status = OrvexResearchEvidenceLoadStatus;

namespace {

constexpr const char *kEvidenceRoute
    = "/api/v1/orvex-research/runs/{run_id}/evidence/{evidence_id}";

struct EvidenceLoaderFixture : test::ResearchControllerFixture {
    // The base is built first, so its session and research are ready when these members use them.
    // The evidence pointer is borrowed from the backend and is not deleted here.
    EvidenceLoaderFixture()
        : evidence(&sample::SampleResearchEvidence::of(session->backend)),
          loader(OrvexResearchEvidenceLoader::fromApi(research))
    {
    }
    int evidenceRequests() const { return requests(kEvidenceRoute); }

    sample::SampleResearchEvidence *evidence;
    std::unique_ptr<OrvexResearchEvidenceLoader> loader;
};

// A loader whose every fetch answers `item`, for records the sample service never sends.
std::unique_ptr<OrvexResearchEvidenceLoader> loaderAnswering(OrvexResearchEvidenceResult item)
{
    return std::make_unique<OrvexResearchEvidenceLoader>([item](QString, QString) {
        // The answer is a parameter rather than a capture: a coroutine copies its parameters into
        // its own frame, while captures live in the lambda object, which is gone after this
        // statement.
        return [](OrvexResearchEvidenceResult answer) -> QCoro::Task<OrvexResearchEvidenceResult> {
            co_return answer;
        }(item);
    });
}

} // namespace

Q_DECLARE_METATYPE(Status)

class ResearchEvidenceLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void recordsOfNoRunAreRefused();
    void cachedUntilRetried();
    void rebindingDropsLateAnswers();
};

// Only an id refused up front costs no request; the other rows send exactly one. An item is kept
// for the two statuses that hold a record of this run, loaded and unsupportedVersion.
void ResearchEvidenceLoaderTest::outcomes_data()
{
    using Evidence = sample::SampleResearchEvidence;
    QTest::addColumn<QString>("evidenceId");
    QTest::addColumn<int>("failure"); // HTTP status of a refused request, 0 for none
    QTest::addColumn<Status>("expected");
    QTest::addColumn<bool>("itemKept");
    QTest::addColumn<int>("requestsSent");
    const QString profile = QString::fromLatin1(Evidence::kProfileId);
    QTest::newRow("loaded") << profile << 0 << Status::loaded << true << 1;
    QTest::newRow("blanks around the id") << "  " + profile + "\n"
                                          << 0 << Status::loaded << true << 1;
    QTest::newRow("uppercase id sends nothing")
        << profile.toUpper() << 0 << Status::invalidId << false << 0;
    QTest::newRow("item of another run")
        << QString::fromLatin1(Evidence::kForeignId) << 0 << Status::foreignRun << false << 1;
    QTest::newRow("schema version 2") << QString::fromLatin1(Evidence::kVersion2Id) << 0
                                      << Status::unsupportedVersion << true << 1;
    QTest::newRow("unknown item") << "5e0c1a2b-0009-4000-8000-00000000e009" << 0 << Status::notFound
                                  << false << 1;
    QTest::newRow("401") << profile << 401 << Status::signedOut << false << 1;
    QTest::newRow("403") << profile << 403 << Status::forbidden << false << 1;
    QTest::newRow("503") << profile << 503 << Status::unavailable << false << 1;
}

void ResearchEvidenceLoaderTest::outcomes()
{
    QFETCH(QString, evidenceId);
    QFETCH(int, failure);
    QFETCH(Status, expected);
    QFETCH(bool, itemKept);
    QFETCH(int, requestsSent);
    EvidenceLoaderFixture f;
    const QString run = f.startRun();
    f.loader->setRun(run);
    // Armed after the run exists and before load(), so that the single request of this row meets
    // the failure.
    if (failure != 0)
        f.evidence->failNext(run, failure);

    const OrvexResearchEvidenceLoad load = test::await(f.loader->load(evidenceId));
    QCOMPARE(load.status, expected);
    QCOMPARE(bool(load.result), itemKept);
    QCOMPARE(f.evidenceRequests(), requestsSent);
    // Looked up with the raw text of the row, so a padded id must still find its entry, and a
    // refused id must leave an entry too.
    const auto stored = f.loader->loadFor(evidenceId);
    QVERIFY(stored);
    QCOMPARE(stored->status, expected);
    if (itemKept)
        QCOMPARE(load.result->runId, std::optional<QString>(run));
}

void ResearchEvidenceLoaderTest::recordsOfNoRunAreRefused()
{
    const QString run = QStringLiteral("5e0c1a2b-00aa-4000-8000-0000000000aa");
    const QString id = QString::fromLatin1(sample::SampleResearchEvidence::kProfileId);
    OrvexResearchEvidenceResult withoutRun;
    withoutRun.id = id;
    // An optional that holds a null string, not an empty optional: a present but blank run must
    // not pass as a match.
    withoutRun.runId = QString();
    OrvexResearchEvidenceResult otherId = withoutRun;
    otherId.runId = run;
    otherId.id = QString::fromLatin1(sample::SampleResearchEvidence::kNestedId);
    for (const OrvexResearchEvidenceResult &answer : {withoutRun, otherId}) {
        const auto loader = loaderAnswering(answer);
        loader->setRun(run);
        QCOMPARE(test::await(loader->load(id)).status, Status::foreignRun);
    }
}

void ResearchEvidenceLoaderTest::cachedUntilRetried()
{
    EvidenceLoaderFixture f;
    const QString run = f.startRun();
    const QString id = QString::fromLatin1(sample::SampleResearchEvidence::kProfileId);
    f.loader->setRun(run);
    test::await(f.loader->load(id));
    test::await(f.loader->load(id));
    f.loader->setRun(run); // the same run keeps the cache
    test::await(f.loader->load(id));
    QCOMPARE(f.evidenceRequests(), 1);

    // The forced load is request two and its 503 replaces the good entry; the plain load after it
    // is request three.
    f.evidence->failNext(run, 503);
    QCOMPARE(test::await(f.loader->load(id, true)).status, Status::unavailable);
    // A failed entry is fetched again without asking.
    QCOMPARE(test::await(f.loader->load(id)).status, Status::loaded);
    QCOMPARE(f.evidenceRequests(), 3);
}

void ResearchEvidenceLoaderTest::rebindingDropsLateAnswers()
{
    EvidenceLoaderFixture f;
    const QString first = f.startRun();
    const QString second = f.startRun();
    const QString id = QString::fromLatin1(sample::SampleResearchEvidence::kProfileId);
    f.loader->setRun(first);
    // The task is held without awaiting it; load() has already stored the loading entry by the
    // time it returns.
    auto pending = f.loader->load(id);
    QCOMPARE(f.loader->loadFor(id)->status, Status::loading);
    int notified = 0;
    // Connected after load() so that only signals from setRun() onwards are counted.
    connect(f.loader.get(), &OrvexResearchEvidenceLoader::changed, this, [&] { ++notified; });
    f.loader->setRun(second);
    QCOMPARE(notified, 1);
    QVERIFY(!f.loader->loadFor(id));

    // The first run's answer reaches its caller but is neither kept nor announced.
    QCOMPARE(test::await(std::move(pending)).status, Status::loaded);
    QVERIFY(!f.loader->loadFor(id));
    QCOMPARE(notified, 1);

    // Nor after disposal.
    auto late = f.loader->load(id);
    f.loader->dispose();
    // Read after dispose(), so signals sent by starting the load or by disposing do not count.
    const int before = notified;
    QCOMPARE(test::await(std::move(late)).status, Status::loaded);
    QCOMPARE(notified, before);
}

ORVEX_TEST_MAIN(ResearchEvidenceLoaderTest)
#include "tst_research_evidence_loader.moc"
