/*
 * Tests what happens around a followed run: how read errors are sorted, how failed artifacts are
 * retried or given up, and how the controller reacts when its window, account or owner goes away.
 * Each slot gets a new fixture with a sample session, a manual clock and a controller. Faults are
 * set on the backend before the run is selected, and the results are read from the controller's
 * state, its changed signal and the backend's request counts. Several tests let an answer arrive
 * after it has lost its purpose and check that it leaves no trace.
 */
#include "app/core/api_failure.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/orvex_research_errors.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;
using Mode = OrvexResearchConnectionMode;
using Problem = OrvexResearchReadProblem;
using namespace std::chrono_literals;

// Lets QTest carry these types through addColumn and QFETCH. The declarations must stand at global
// scope, before the test class uses the types.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::optional<OrvexResearchReadProblem>)

// Around the followed run: artifacts that fail, the window's activity, account changes and
// completions that arrive after the controller moved on or went away.
class ResearchControllerLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { _f = std::make_unique<test::ResearchControllerFixture>(); }
    void cleanup() { _f.reset(); }

    // Pairs an exception with the problem it must be sorted under. The problem travels as an int,
    // which is why the rows and the comparison cast it.
    void classifiesFailures_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("problem");
        // Makes an API refusal with a status and, if given, a code; a null pointer becomes an
        // absent code, not an empty one.
        const auto refusal = [](int status, const char *code = nullptr) {
            return std::make_exception_ptr(OrvexResearchApiException(
                QStringLiteral("x"), status, code ? std::optional<QString>(code) : std::nullopt));
        };
        QTest::newRow("session expired")
            << std::make_exception_ptr(SessionExpired()) << int(Problem::forbidden);
        QTest::newRow("429") << refusal(429) << int(Problem::rateLimited);
        // The quota code outweighs the status: a plain 503 would not be a rate limit.
        QTest::newRow("quota code")
            << refusal(503, "quota_unavailable") << int(Problem::rateLimited);
        // Here the code is absent and the status is 409, so only the preflight reason can lead to
        // the rate limit.
        QTest::newRow("quota reason") << std::make_exception_ptr(OrvexResearchApiException(
            QStringLiteral("x"), 409, std::nullopt, {}, QStringLiteral("quota_unavailable")))
                                      << int(Problem::rateLimited);
        QTest::newRow("401") << refusal(401) << int(Problem::forbidden);
        QTest::newRow("403") << refusal(403) << int(Problem::forbidden);
        QTest::newRow("404") << refusal(404) << int(Problem::notFound);
        QTest::newRow("500") << refusal(500) << int(Problem::unavailable);
        // Without a status there is nothing to match, so the general problem is used, as for a
        // stall or a foreign exception type.
        QTest::newRow("no status")
            << std::make_exception_ptr(OrvexResearchApiException("x")) << int(Problem::unavailable);
        QTest::newRow("backend 429")
            << std::make_exception_ptr(ApiFailure("x", 429)) << int(Problem::rateLimited);
        QTest::newRow("backend 403")
            << std::make_exception_ptr(ApiFailure("x", 403)) << int(Problem::forbidden);
        QTest::newRow("stall") << std::make_exception_ptr(StreamStalled())
                               << int(Problem::unavailable);
        QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("x"))
                               << int(Problem::unavailable);
    }
    void classifiesFailures()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, problem);
        QCOMPARE(int(classifyOrvexResearchReadError(error)), problem);
    }

    // The fingerprint joins parts with bars, beginning with the server's origin and the user id,
    // so the same user id on another server counts as another account. Signed out, it is empty and
    // so differs from that of any signed-in account.
    void fingerprintsTheAccount()
    {
        OrvexApi &api = *_f->session->api;
        const QString origin = api.originText();
        QCOMPARE(orvexResearchAccountFingerprint(api), origin + QStringLiteral("|u-1001|"));
        await(api.signOut());
        QCOMPARE(orvexResearchAccountFingerprint(api), QString());
    }

    // The columns are the number of 500 answers to give, whether access is refused, whether the
    // artifact is held in the end, the requests the backend counts and the problem left showing.
    void artifactsAreFetchedUntilTheyArriveOrAreGivenUp_data()
    {
        QTest::addColumn<int>("serverErrors");
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("requests");
        QTest::addColumn<std::optional<Problem>>("problem");
        // The notice of the failed tries stays until a snapshot is read.
        QTest::newRow("500, 500, 200")
            << 2 << false << true << 3 << std::optional(Problem::unavailable);
        // The third failure is the last: the artifact goes to the failed ids and no fourth request
        // follows.
        QTest::newRow("500 three times")
            << 3 << false << false << 3 << std::optional(Problem::unavailable);
        // The sample backend counts only reads past its access check.
        QTest::newRow("403 at once")
            << 0 << true << false << 0 << std::optional(Problem::forbidden);
    }
    void artifactsAreFetchedUntilTheyArriveOrAreGivenUp()
    {
        QFETCH(int, serverErrors);
        QFETCH(bool, forbidden);
        QFETCH(bool, held);
        QFETCH(int, requests);
        QFETCH(std::optional<Problem>, problem);
        const QString run = _f->startRun(2);
        const QString artifact = _f->runs->find(run)->artifactOrder.value(0);
        // Guards the test itself: without an artifact in the started run, the counts below would
        // be about an empty id.
        QVERIFY(!artifact.isEmpty());
        _f->runs->faults(run).artifactFailures = serverErrors;
        _f->runs->faults(run).artifactsForbidden = forbidden;
        await(_f->controller->selectRun(run));
        // Each failure waits for the next retry (1 s, then 2 s) while the stored delay doubles.
        const QList<std::pair<Millis, Millis>> retries {{1000ms, 2000ms}, {2000ms, 4000ms}};
        // Runs between requests, so three requests mean two waits, and for the refused artifact
        // the loop does not run at all. Waiting for the doubled delay shows that the failure has
        // been handled before the clock moves.
        for (int attempt = 1; attempt < requests; ++attempt) {
            QTRY_COMPARE(_f->controller->reconnectDelay(), retries[attempt - 1].second);
            _f->clock.advance(retries[attempt - 1].first);
        }
        QTRY_COMPARE(_f->runs->artifactRequests(artifact), requests);
        // The request count rises before the answer has been processed, so wait until the artifact
        // is in one of the two sets; the next lines then check which.
        QTRY_COMPARE(_f->controller->artifacts().contains(artifact)
                || _f->controller->failedArtifactIds().contains(artifact),
            true);
        QCOMPARE(_f->controller->artifacts().contains(artifact), held);
        QCOMPARE(_f->controller->failedArtifactIds().contains(artifact), !held);
        // Even in the row where the artifact arrives, the problem is still there: a successful
        // artifact read does not clear it.
        QCOMPARE(_f->controller->problem(), problem);
        // Held or given up: not asked for again.
        _f->clock.advance(60s);
        QTest::qWait(50);
        QCOMPARE(_f->runs->artifactRequests(artifact), requests);

        // A refresh asks again for one given up.
        _f->runs->faults(run).artifactFailures = 0;
        _f->runs->faults(run).artifactsForbidden = false;
        await(_f->controller->refresh());
        QTRY_VERIFY(_f->controller->artifacts().contains(artifact));
        QVERIFY(_f->controller->failedArtifactIds().isEmpty());
        // A held artifact is not read again, so its count stays at 3. One given up gets a single
        // new request: 3 becomes 4, and 0 becomes 1.
        QCOMPARE(_f->runs->artifactRequests(artifact), requests + (held ? 0 : 1));
    }

    void anInactiveWindowReadsNothingUntilActiveAgain()
    {
        const QString run = _f->startRun();
        await(_f->controller->selectRun(run));
        _f->runs->advance(run);
        QTRY_COMPARE(_f->connection(), Mode::live);
        QSignalSpy changed(_f->controller.get(), &OrvexResearchController::changed);
        _f->controller->setActive(false);
        // The repeated call changes nothing and must not signal, hence a count of one.
        _f->controller->setActive(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_f->connection(), Mode::idle);
        _f->runs->advance(run, 3);
        _f->clock.advance(60s);
        QTest::qWait(50);
        // The server has moved on to 5, while the controller stays where it was when it was made
        // inactive.
        QCOMPARE(_f->cursor(), 2);
        QCOMPARE(_f->clock.pendingTimers(), 0);

        // Active again: the snapshot catches up first, then the stream resumes from it.
        const int reads = _f->requests(_f->kRunRoute);
        // A single snapshot read brings the cursor from 2 to 5. The second stream then starts at
        // 5, so the events the snapshot covers are not sent again.
        _f->controller->setActive(true);
        QTRY_COMPARE(_f->cursor(), 5);
        QCOMPARE(_f->requests(_f->kRunRoute), reads + 1);
        QTRY_COMPARE(_f->research->resumes.size(), 2);
        QCOMPARE(_f->research->resumes.last().first, 5);
    }

    // The controller listens to the api, but only a change of account may drop the run. The unread
    // count changes the same api object without touching the account, so no signal may follow.
    void anAccountChangeDropsTheRun()
    {
        const QString run = _f->startRun();
        await(_f->controller->selectRun(run));
        QSignalSpy changed(_f->controller.get(), &OrvexResearchController::changed);
        _f->session->api->setUnreadNewsCount(3);
        QCOMPARE(changed.count(), 0);
        await(_f->session->api->signOut());
        // The whole drop is told in one signal, not one for each cleared field.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_f->controller->accountEpoch(), 1);
        QVERIFY(!_f->controller->selectedRunId());
        QVERIFY(!_f->controller->observation());
        QCOMPARE(_f->clock.pendingTimers(), 0);
    }

    void staleAndOrphanedReadsAreDropped()
    {
        const QString first = _f->startRun(2);
        const QString second = _f->startRun(3);
        const QString route = QString::fromLatin1(_f->kRunRoute);
        // Keeps reads of the run under way long enough for the test to change the selection, the
        // account or the controller before the answer arrives.
        _f->session->backend.injectFault(route, {sample::Fault::Kind::Delay, 150});

        // A then B: only B is followed.
        auto pendingFirst = _f->controller->selectRun(first);
        await(_f->controller->selectRun(second));
        await(std::move(pendingFirst));
        QCOMPARE(_f->observation().runId(), second);

        // The account changes while the run loads: the answer belongs to nobody.
        auto loading = _f->controller->selectRun(first);
        QVERIFY(_f->controller->isLoading());
        // The sign-out comes while the read is still open. Its result, good or bad, must leave no
        // run, no problem and no loading mark behind.
        await(_f->session->api->signOut());
        await(std::move(loading));
        QVERIFY(!_f->controller->observation());
        QVERIFY(!_f->controller->problem());
        QVERIFY(!_f->controller->isLoading());

        // The controller goes away while it loads.
        auto orphaned = _f->controller->selectRun(second);
        // Destroys the controller under a suspended task. The task must still finish when awaited,
        // without touching the object that is gone.
        _f->controller.reset();
        await(std::move(orphaned));
        // Longer than the injected delay, so a late answer still arrives within this test and a
        // fault in handling it would show here.
        QTest::qWait(200);
    }

    // An uppercase id must be refused before any state changes: no signal is sent and the
    // selection epoch stays at 0.
    void refusesRunIdsThatAreNotCanonical()
    {
        QSignalSpy changed(_f->controller.get(), &OrvexResearchController::changed);
        // Set only by the right exception with the right text, so a call that does not throw fails
        // the test too.
        bool refused = false;
        try {
            await(
                _f->controller->selectRun(QStringLiteral("7F3C0E4A-0000-4000-8000-000000000000")));
        } catch (const OrvexResearchArgumentError &error) {
            refused = error.message() == QStringLiteral("Must be a lowercase canonical UUID.");
        }
        QVERIFY(refused);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_f->controller->selectionEpoch(), 0);
    }

private:
    std::unique_ptr<test::ResearchControllerFixture> _f;
};

ORVEX_TEST_MAIN(ResearchControllerLifecycleTest)
#include "tst_research_controller_lifecycle.moc"
