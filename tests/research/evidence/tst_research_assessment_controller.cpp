/*
 * Drives the assessment controller over a sample backend that can be told to fail, and checks what
 * it keeps, drops or refuses. The calls build on each other: setRun picks a run, load fetches its
 * record, loadChecks pages through the checks under that record's hash, and reassess replaces the
 * record. Results are judged from two sides: the controller's own state and changed signal, and
 * the backend's counts of requests and reassessments. Every test starts with a new session, client
 * and controller. Tests that need a request in flight keep the returned task and await it later.
 */
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "base/clock.h"
#include "sample_backend/research_assessments.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using orvex::test::await;

namespace {

// Route templates under which the backend files its requests and faults: "{id}" stays literal
// here, so one key covers every run.
const QString kRecordRoute = QStringLiteral("/api/v1/orvex-research/runs/{id}/evidence-assessment");
const QString kChecksRoute
    = QStringLiteral("/api/v1/orvex-research/runs/{id}/evidence-assessment/checks");
// Compared with the controller's error by exact text. A failure of load or reassess gives this
// one, a failed page of checks the one below, so the text also tells which read failed.
const QString kRecordUnavailableText
    = QStringLiteral("Frozen-input assessment unavailable. No paid rerun was started.");
const QString kChecksUnavailableText = QStringLiteral("Frozen check details unavailable.");

} // namespace

class ResearchAssessmentControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, on one and the same test
    // object, so whatever a test changed has to be rebuilt here.
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        _client = OrvexResearchClient::fromApi(*_session->api);
        _runs = &sample::SampleResearchRuns::of(_session->backend);
        _assessments = &sample::SampleResearchAssessments::of(_session->backend);
        const QString user = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
        _runs->ensureSampleRuns(user);
        // Without this the ids of earlier sessions would pile up in the list.
        _finished.clear();
        for (const sample::SampleResearchRun *run : _runs->runsOf(user)) {
            if (run->status == u"succeeded")
                _finished << run->id;
        }
        // The tests call _finished.first() unguarded. A failure here makes Qt Test skip the test
        // function instead of letting it read an empty list.
        QVERIFY(!_finished.isEmpty());
        _controller = std::make_unique<OrvexResearchAssessmentController>(*_client);
    }
    void cleanup()
    {
        // Reverse order of init: the controller was built on the client, and the client on the
        // session's api. _runs and _assessments point into the session's backend and dangle from
        // here until the next init.
        _controller.reset();
        _client.reset();
        _session.reset();
    }

    void readsPagesAndReassessesWithoutStartingARun()
    {
        const QString runId = _finished.first();
        _controller->setRun(runId);
        await(_controller->load());
        QVERIFY(!_controller->error());
        QCOMPARE(_controller->record()->runId, runId);
        const QString firstHash = _controller->record()->hash;
        // The second argument is the number of reassessments so far: 0 for the first record, 1
        // after the reassess further down.
        QCOMPARE(firstHash, sample::sampleAssessmentHash(runId, 0));
        // The record assessed this run's final report, and its grade stands.
        const auto finalId = await(_client->getRun(runId)).finalArtifactId;
        const OrvexResearchArtifact report = await(_client->getArtifact(runId, *finalId));
        QVERIFY(_controller->record()->binds(report));
        QCOMPARE(orvexResearchBoundQuality(report, _controller->record()).grade(),
            OrvexResearchEvidenceGrade::qualified);

        await(_controller->loadChecks());
        // The sample run has 60 checks: a first page of 50 with the cursor "k50", then a page of
        // 10 without a cursor. The new page replaces the old one, as the count is 10 and not 60.
        QCOMPARE(_controller->checks()->items.size(), 50);
        QCOMPARE(_controller->checks()->nextCursor, QStringLiteral("k50"));
        await(_controller->loadChecks(true));
        QCOMPARE(_controller->checks()->items.size(), 10);
        QVERIFY(_controller->checks()->nextCursor.isEmpty());
        const auto sent = _session->backend.requestsTo(kChecksRoute);
        QCOMPARE(sent.size(), size_t(2));
        // Both requests name the hash of the loaded record, which ties the pages to that record.
        // Passing true to loadChecks adds the cursor that the page before returned.
        QCOMPARE(sent[0].query, QStringLiteral("assessment_hash=%1&limit=50").arg(firstHash));
        QCOMPARE(
            sent[1].query, QStringLiteral("assessment_hash=%1&limit=50&cursor=k50").arg(firstHash));

        // A new record replaces the old one and the pages of the old one no longer apply.
        const int runsBefore = _runs->runsOf(_runs->find(runId)->userId).size();
        // The old pages belong to the replaced hash, so checks() must be empty afterwards. The
        // unchanged number of runs shows that reassessing started no new one.
        await(_controller->reassess());
        QCOMPARE(_controller->record()->hash, sample::sampleAssessmentHash(runId, 1));
        QVERIFY(!_controller->checks());
        QCOMPARE(_assessments->reassessments(runId), 1);
        QCOMPARE(_runs->runsOf(_runs->find(runId)->userId).size(), runsBefore);
    }

    void aFailedReadKeepsWhatWasShown_data()
    {
        // A row uses one of two failures: status 0 means no HTTP fault but an answer naming the
        // given run id, while a row with a status leaves the optional disengaged and so overrides
        // no id.
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("answeredRunId");
        QTest::newRow("another run")
            << 0 << std::optional<QString>(QStringLiteral("00000000-0000-4000-8000-000000000001"));
        QTest::newRow("no run id") << 0 << std::optional<QString>(QString());
        QTest::newRow("signed out") << 401 << std::optional<QString>();
        QTest::newRow("not found") << 404 << std::optional<QString>();
        QTest::newRow("unavailable") << 503 << std::optional<QString>();
    }
    void aFailedReadKeepsWhatWasShown()
    {
        QFETCH(int, status);
        QFETCH(std::optional<QString>, answeredRunId);
        const QString runId = _finished.first();
        _controller->setRun(runId);
        await(_controller->load());
        await(_controller->loadChecks());
        const QString hashBefore = _controller->record()->hash;

        // The faults are set after a good record and page were loaded, so there is something to
        // keep when reassess fails.
        _assessments->faults(runId).answeredRunId = answeredRunId;
        if (status)
            _session->backend.injectFault(kRecordRoute, sample::Fault {.status = status});
        await(_controller->reassess());
        // The rows share one error text, whether the answer was a 401 or a success for the wrong
        // run. The record and its 50 checks stay, and busy must be released on failure too.
        QCOMPARE(_controller->error(), std::optional<QString>(kRecordUnavailableText));
        QCOMPARE(_controller->record()->hash, hashBefore);
        QCOMPARE(_controller->checks()->items.size(), 50);
        QVERIFY(!_controller->busy());
    }

    void aPageOfMoreThanFiftyChecksIsRefused()
    {
        const QString runId = _finished.first();
        _controller->setRun(runId);
        await(_controller->load());
        await(_controller->loadChecks());
        // The refused page leaves the first one in place together with its cursor.
        _assessments->faults(runId).oversizedPages = true;
        await(_controller->loadChecks());
        QCOMPARE(_controller->error(), std::optional<QString>(kChecksUnavailableText));
        QCOMPARE(_controller->checks()->items.size(), 50);

        // The next request starts without the old error.
        _assessments->faults(runId).oversizedPages = false;
        // Continues from the cursor of the kept page, hence the last 10 checks. Had the refused
        // page replaced it, this could not go on from check 50.
        await(_controller->loadChecks(true));
        QVERIFY(!_controller->error());
        QCOMPARE(_controller->checks()->items.size(), 10);
    }

    void requestsWithoutARecordOrWhileBusyAreIgnored()
    {
        const QString runId = _finished.first();
        QSignalSpy changes(_controller.get(), &OrvexResearchAssessmentController::changed);
        // The spy counts the whole sequence: load without a run and loadChecks without a record
        // stay silent, so the single signal comes from setRun.
        await(_controller->load()); // no run yet
        _controller->setRun(runId);
        await(_controller->loadChecks()); // no record yet
        QCOMPARE(changes.size(), 1);
        QCOMPARE(_session->backend.requestCount(kChecksRoute), 0);
        QCOMPARE(_session->backend.requestCount(kRecordRoute), 0);

        await(_controller->load());
        // The task is kept rather than awaited. The controller turns busy before loadChecks
        // returns, so the two calls below meet a request in flight and return without sending one.
        auto page = _controller->loadChecks();
        QVERIFY(_controller->busy());
        await(_controller->reassess());
        await(_controller->load());
        await(std::move(page));
        // The one request is the load before the page was asked for; neither the ignored reassess
        // nor the ignored load added to it.
        QCOMPARE(_session->backend.requestCount(kRecordRoute), 1);
        QCOMPARE(_assessments->reassessments(runId), 0);
        QCOMPARE(_controller->checks()->items.size(), 50);

        // The same run again changes nothing.
        changes.clear();
        // Choosing the current run again must not reset it, or the record on show would be lost.
        _controller->setRun(runId);
        QCOMPARE(changes.size(), 0);
        QVERIFY(_controller->record());
    }

    void anInvalidRunIdIsRefusedBeforeAnyRequest()
    {
        // Unlike a missing run, which load ignores silently, a malformed id is reported as an
        // error, still without a request.
        _controller->setRun(QStringLiteral("RUN-1"));
        await(_controller->load());
        QCOMPARE(_controller->error(), std::optional<QString>(kRecordUnavailableText));
        QCOMPARE(_session->backend.requestCount(kRecordRoute), 0);
    }

    void checkPagesAskOnlyForAWellFormedHash()
    {
        const QString runId = _finished.first();
        // Four ways to be malformed: upper case, one digit short (63), a leading space (65
        // characters) and no hash at all. The space case fails if the client trims before it
        // checks.
        for (const QString &hash :
            {QString(64, u'A'), QString(63, u'a'), u' ' + QString(64, u'a'), QString()}) {
            try {
                await(_client->getAssessmentChecks(runId, hash));
                QFAIL("a malformed hash was sent");
            } catch (const OrvexResearchArgumentError &error) {
                QCOMPARE(error.message(), QStringLiteral("Invalid assessment page bounds"));
            }
        }
        QCOMPARE(_session->backend.requestCount(kChecksRoute), 0);
    }

    void anotherRunDropsTheAnswerOfTheReassessmentInFlight()
    {
        const QString first = _finished.first();
        // The second run is never loaded here, so a placeholder id will do when the sample has a
        // single finished run.
        const QString second = _finished.size() > 1 ? _finished[1] : QStringLiteral("none");
        _controller->setRun(first);
        await(_controller->load());
        auto reassessing = _controller->reassess();
        QVERIFY(_controller->busy());
        _controller->setRun(second);
        // setRun frees the controller at once instead of waiting for the old request, so the new
        // run can be read straight away.
        QVERIFY(!_controller->busy());
        QVERIFY(!_controller->record());
        await(std::move(reassessing));
        // The reassessment did happen on the backend; what gets dropped is its answer, which must
        // bring neither a record nor an error to the second run.
        QCOMPARE(_assessments->reassessments(first), 1);
        QVERIFY(!_controller->record());
        QVERIFY(!_controller->error());
        QVERIFY(!_controller->busy());
    }

    void disposingDropsLateAnswersSilently()
    {
        _controller->setRun(_finished.first());
        QSignalSpy changes(_controller.get(), &OrvexResearchAssessmentController::changed);
        auto loading = _controller->load();
        _controller->dispose();
        await(std::move(loading));
        // The spy was made after setRun, so the one signal is load turning busy. Neither dispose
        // nor the late answer may add another.
        QCOMPARE(changes.size(), 1); // the start only
        QVERIFY(!_controller->record());

        // Destroyed while a read is in flight.
        auto controller = std::make_unique<OrvexResearchAssessmentController>(*_client);
        controller->setRun(_finished.first());
        auto orphan = controller->load();
        // The pending read outlives its controller. Awaiting it afterwards proves that it can
        // finish without touching the destroyed object.
        controller.reset();
        await(std::move(orphan));
    }

private:
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<OrvexResearchClient> _client;
    // Both are borrowed from the session's backend and looked up again in init.
    sample::SampleResearchRuns *_runs = nullptr;
    sample::SampleResearchAssessments *_assessments = nullptr;
    QStringList _finished;
    std::unique_ptr<OrvexResearchAssessmentController> _controller;
};

ORVEX_TEST_MAIN(ResearchAssessmentControllerTest)
#include "tst_research_assessment_controller.moc"
