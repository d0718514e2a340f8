/*
 * Tests how the inspect controller and its call ledger move between idle, loading, loaded and
 * failed. Most tests run over the sample backend through the shared fixture; the failure tests use
 * a scripted fetch whose answer they change between loads. Races are staged by starting a task
 * without awaiting it, then changing the run, stopping or disposing, and awaiting the task last. A
 * run must be set before anything is loaded, and setting another one clears both the report and
 * the calls.
 */
#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/orvex_research_errors.h"
#include "tests/research/inspect/inspect_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using orvex::test::await;
using orvex::test::InspectFixture;

namespace {

// A well-formed run id that the sample account does not own. Over the backend it leads to a
// refusal; in the scripted tests it is simply the selected run.
const QString kInspectedRun = QStringLiteral("6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b");

// An answer of the fetch: a report naming `reportRunId`, or the failure.
QCoro::Task<OrvexResearchDiagnosticsReport> answerDiagnostics(
    QString reportRunId, std::exception_ptr failure)
{
    // Thrown inside the coroutine, the exception is stored in the task and reaches the controller
    // when it awaits the fetch. The parameters are taken by value so that they live as long as the
    // coroutine does.
    if (failure)
        std::rethrow_exception(failure);
    OrvexResearchDiagnosticsReport report;
    report.run.id = reportRunId;
    co_return report;
}

// The inspect controller needs a ledger, but the scripted tests look at the diagnostics alone, so
// an empty page without a cursor is enough.
QCoro::Task<OrvexResearchCallPage> noCallPage(QString, std::optional<QString>, int)
{
    co_return OrvexResearchCallPage {};
}

// A controller whose every fetch answers with a report of `*reportRunId`, or throws `*failure`.
std::unique_ptr<OrvexResearchInspectController> scriptedInspect(
    const QString *reportRunId, const std::exception_ptr *failure)
{
    auto ledger = std::make_unique<OrvexResearchCallLedgerController>(&noCallPage);
    // The pointers are read at each fetch, not when the controller is made, so a test can change
    // the answer between two loads. Both variables must outlive every load of the returned
    // controller.
    auto inspect = std::make_unique<OrvexResearchInspectController>(
        [reportRunId, failure](QString) { return answerDiagnostics(*reportRunId, *failure); },
        std::move(ledger));
    inspect->setRun(kInspectedRun);
    return inspect;
}

QStringList ledgerIds(const OrvexResearchCallLedgerController &ledger)
{
    QStringList ids;
    for (const OrvexResearchCallRecord &call : ledger.calls())
        ids.append(call.id);
    return ids;
}

} // namespace

// The diagnostics and the call ledger of a run against the sample backend: loading, refusals,
// answers that arrive for a run no longer shown, paging with its limit, Stop and Try again.
class ResearchInspectControllerTest : public QObject {
    Q_OBJECT
private slots:
    void loadsDiagnosticsAndDropsAnswersForAnotherRun()
    {
        InspectFixture f;
        OrvexResearchInspectController &inspect = *f.inspect;
        const QString failed = f.runOf("failed");
        inspect.setRun(failed);
        await(inspect.load());
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::loaded);
        QCOMPARE(inspect.report()->run.id, failed);
        QCOMPARE(inspect.report()->failures.size(), 2);
        QVERIFY(inspect.report()->inputVsCeiling.available);

        // Another run selected while its diagnostics load: the view falls back to idle and the
        // late answer is ignored.
        auto pending = inspect.load();
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::loading);
        // While the same run reloads, the old report stays available; it is the change of run
        // below that drops it.
        QVERIFY(inspect.report().has_value());
        const QString queued = f.runOf("queued");
        inspect.setRun(queued);
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::idle);
        QVERIFY(!inspect.report());
        await(std::move(pending));
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::idle);
        QVERIFY(!inspect.report());

        // The ignored answer must not block the new run: its own load goes through, and the report
        // is now that of the queued run.
        await(inspect.load());
        QCOMPARE(inspect.report()->readiness.activity.waitingSeconds, 185);

        // A run the account does not have.
        inspect.setRun(kInspectedRun);
        await(inspect.load());
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::failed);
        QCOMPARE(inspect.error(), QStringLiteral("Diagnostics are not available for this run."));

        // Not a run id: nothing is asked.
        inspect.setRun(QStringLiteral("not-a-run"));
        await(inspect.load());
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::idle);

        // Disposed: the answer changes nothing and nobody is told.
        inspect.setRun(failed);
        // Set up after setRun(), so the spy counts just what load() and dispose() cause. The one
        // signal expected at the end is the step to loading.
        QSignalSpy changes(&inspect, &OrvexResearchInspectController::changed);
        auto abandoned = inspect.load();
        inspect.dispose();
        await(std::move(abandoned));
        // Disposal freezes the state where it was, so the status stays at loading and the answer
        // that arrives later does not move it.
        QCOMPARE(inspect.status(), OrvexResearchInspectStatus::loading);
        QCOMPARE(changes.size(), 1);
    }

    void failuresSayWhatHappened_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("error");
        const auto refusal = [](int status) {
            return std::make_exception_ptr(OrvexResearchApiException(QStringLiteral("no"), status));
        };
        QTest::newRow("401") << refusal(401) << "Sign in again to inspect this run.";
        QTest::newRow("403") << refusal(403) << "Diagnostics are not available for this run.";
        QTest::newRow("500") << refusal(500)
                             << "Diagnostics could not be loaded. Your run is unchanged.";
        // An exception that is not an API refusal has no status to go by, so it gets the same
        // general text as a 500.
        QTest::newRow("no answer") << std::make_exception_ptr(std::runtime_error("offline"))
                                   << "Diagnostics could not be loaded. Your run is unchanged.";
    }
    void failuresSayWhatHappened()
    {
        QFETCH(std::exception_ptr, failure);
        const QString reportRunId = kInspectedRun;
        // Null at first, so the opening load succeeds and leaves a report. Setting it afterwards
        // makes the reload fail, which is the case where there is something to keep.
        std::exception_ptr thrown;
        const auto inspect = scriptedInspect(&reportRunId, &thrown);
        await(inspect->load());
        QCOMPARE(inspect->status(), OrvexResearchInspectStatus::loaded);

        // A failed reload keeps the report under the error.
        thrown = failure;
        await(inspect->load());
        QCOMPARE(inspect->status(), OrvexResearchInspectStatus::failed);
        QTEST(*inspect->error(), "error");
        QVERIFY(inspect->report().has_value());
    }

    void refusesAnotherRunsReport()
    {
        // Empty at first: a report that names no run is accepted. The second load names a
        // different run and must be refused.
        QString reportRunId;
        const std::exception_ptr none;
        const auto inspect = scriptedInspect(&reportRunId, &none);
        await(inspect->load());
        QCOMPARE(inspect->status(), OrvexResearchInspectStatus::loaded);

        reportRunId = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        await(inspect->load());
        QCOMPARE(inspect->status(), OrvexResearchInspectStatus::failed);
        QCOMPARE(
            inspect->error(), QStringLiteral("The diagnostics returned belong to another run."));
        // The empty id shows that the first report is still held and that the foreign one did not
        // replace it.
        QCOMPARE(inspect->report()->run.id, QString());
    }

    // Page 2 repeats page 1's last call; it shows once, in its first place. Twenty pages are the
    // most, and nothing is asked beyond them.
    void pagesUpToTheLimit()
    {
        InspectFixture f;
        OrvexResearchCallLedgerController &ledger = f.ledger();
        f.inspect->setRun(f.runOf("succeeded"));
        await(ledger.loadFirst());
        QCOMPARE(ledger.calls().size(), 50);
        const QString lastOfFirst = ledger.calls().last().id;
        await(ledger.loadMore());
        // Two pages of 50 share one call, so 50 + 49 = 99. The repeated call keeps index 49, its
        // place at the end of page 1.
        QCOMPARE(ledger.calls().size(), 99);
        QCOMPARE(ledger.calls()[49].id, lastOfFirst);
        QCOMPARE(ledgerIds(ledger).count(lastOfFirst), 1);
        QCOMPARE(
            ledger.calls()[0].exactInputTokens, QStringLiteral("123456789012345678901234567890"));

        // Ends by the number of pages, so it relies on each loadMore() adding one.
        while (ledger.pagesLoaded() < OrvexResearchCallLedgerController::kPageLimit)
            await(ledger.loadMore());
        // Only the second page repeats a call: 50 + 49 + 18 * 50 = 999. The run made 1,100 calls,
        // so there is more to fetch although the limit is reached, and both flags are true
        // together.
        QCOMPARE(ledger.calls().size(), 999);
        QVERIFY(ledger.hasMore() && ledger.reachedPageLimit());
        // The request count is compared as well as the list, because an unchanged list could also
        // come from a request whose answer was thrown away.
        const int asked = f.callRequests();
        await(ledger.loadMore());
        QCOMPARE(f.callRequests(), asked);
        QCOMPARE(ledger.calls().size(), 999);

        // Reloading the diagnostics clears the ledger, even for the same run.
        f.inspect->reset();
        QVERIFY(ledger.calls().isEmpty());
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::idle);
    }

    // Stop abandons the page by generation: its request runs on and its answer is ignored.
    void stopAbandonsThePage()
    {
        InspectFixture f;
        OrvexResearchCallLedgerController &ledger = f.ledger();
        f.inspect->setRun(f.runOf("succeeded"));
        auto first = ledger.loadFirst();
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::loading);
        ledger.cancel();
        // Nothing had been loaded yet, so stopping goes back to idle. Stopping a later page, as
        // below, goes back to loaded because the first page is still there.
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::idle);
        await(std::move(first));
        QVERIFY(ledger.calls().isEmpty());
        // The request had already been sent when Stop came, so it still counts; just its answer is
        // dropped.
        QCOMPARE(f.callRequests(), 1);

        await(ledger.loadFirst());
        auto more = ledger.loadMore();
        ledger.cancel();
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::loaded);
        await(std::move(more));
        QCOMPARE(ledger.calls().size(), 50);
        // The abandoned page counts neither as loaded nor as the end of the list, so the same page
        // can be asked for again.
        QCOMPARE(ledger.pagesLoaded(), 1);
        QVERIFY(ledger.hasMore());

        // A run change drops a page still on its way.
        auto late = ledger.loadMore();
        f.inspect->setRun(f.runOf("failed"));
        await(std::move(late));
        QVERIFY(ledger.calls().isEmpty());
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::idle);
    }

    void aFailedPageKeepsTheCallsAndItsCursor()
    {
        InspectFixture f;
        OrvexResearchCallLedgerController &ledger = f.ledger();
        const QString run = f.runOf("succeeded");
        f.inspect->setRun(run);
        // Lists the cursors that fail a single time: the null string is the first page, which is
        // asked for without a cursor, and "k50" is the second. Each retry then succeeds.
        f.callFaults(run).failOnce = {QString(), QStringLiteral("k50")};
        await(ledger.loadFirst());
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::failed);
        QCOMPARE(ledger.error(), QStringLiteral("Model call details could not be loaded."));
        // A failed first page brought no cursor, so there is nothing to continue from, and the way
        // on is loadFirst() again.
        QVERIFY(!ledger.hasMore());
        await(ledger.loadFirst());
        await(ledger.loadMore());
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::failed);
        QCOMPARE(ledger.calls().size(), 50);
        // The cursor of the failed page is kept, so the next loadMore() asks for "k50" once more
        // and no calls are skipped. The total is 99 because that page repeats one call.
        QVERIFY(ledger.hasMore());
        await(ledger.loadMore());
        QCOMPARE(ledger.status(), OrvexResearchLedgerStatus::loaded);
        QCOMPARE(ledger.calls().size(), 99);
    }

    void theClientChecksItsArguments()
    {
        InspectFixture f;
        const QString run = f.runOf("succeeded");
        QVERIFY_THROWS_EXCEPTION(
            OrvexResearchArgumentError, await(f.research->listCalls(run, std::nullopt, 101)));
        QVERIFY_THROWS_EXCEPTION(
            OrvexResearchArgumentError, await(f.research->getDiagnostics(QStringLiteral("x"))));
        // The limit of 101 was refused before a request was sent. This counter covers the calls
        // route alone, so it says nothing about the diagnostics call above.
        QCOMPARE(f.callRequests(), 0);
        const OrvexResearchCallPage page
            = await(f.research->listCalls(run, QStringLiteral("  k1090 "), 100));
        // The spaces around the cursor are trimmed and a limit of 100 is accepted. From 1090 of
        // 1,100 calls 10 remain, fewer than the limit, so this is the last page and it has no next
        // cursor.
        QCOMPARE(page.calls.size(), 10);
        QCOMPARE(page.nextCursor, std::nullopt);
    }
};

ORVEX_TEST_MAIN(ResearchInspectControllerTest)
#include "tst_research_inspect_controller.moc"
