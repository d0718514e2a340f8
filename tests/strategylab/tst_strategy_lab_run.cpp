/*
 * Tests the controllers behind a strategy lab run and its trading plan against a sample backend
 * whose clock the test moves by hand. A test usually takes a queued or a seeded run, builds a
 * controller, which starts reading by itself, and waits for the first answer. It then advances the
 * clock and looks at the poller and the read count to see whether polling went on. Answers arrive
 * through the real event loop, hence the QTRY waits, and a poller should be armed before the clock
 * moves. Faults are injected into the backend for reads and into the lab for commands.
 */
#include "app/strategylab/page/strategy_lab_plan_controller.h"
#include "app/strategylab/page/strategy_lab_run_controller.h"
#include "app/strategylab/page/strategy_lab_run_view.h"
#include "sample_backend/sample_accounts.h"
#include "tests/strategylab/strategy_lab_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;

namespace {

const QString kSucceededRun = QStringLiteral("sl-seed-succeeded");

// A confirmed run of the sample lab, queued at the fixture's now.
QString runQueued(test::StrategyLabFixture &fixture)
{
    // The prompt has to be one the lab supports, since std::get throws on a refusal. Compiling
    // leaves the run awaiting confirmation, and the confirm call queues it. Neither call shows up
    // in fixture.reads(), so a controller's first read counts as 1.
    const auto compiled = std::get<StrategyLabCompiled>(await(StrategyLabApi::compileStrategy(
        *fixture.api, QStringLiteral("Buy the 20 highest quality large caps monthly"))));
    await(StrategyLabApi::confirmStrategyLabRun(*fixture.api, compiled.run.id));
    return compiled.run.id;
}

// Saves nothing; records what it was given and answers as told.
struct RecordingSave {
    QStringList names;
    QStringList texts;
    // A path stands for a file that was saved, nullopt for a save that was called off, and fails
    // for one that throws.
    std::optional<QString> answer = QStringLiteral("/tmp/chosen.csv");
    bool fails = false;

    // The function keeps a pointer to this record, so the record has to outlive the controller;
    // the tests declare it first. The pointer also lets a test change the answer between two
    // downloads.
    StrategyLabSaveCsv function()
    {
        return [this](QString name, QString csv) -> QCoro::Task<std::optional<QString>> {
            names.append(name);
            texts.append(csv);
            if (fails)
                throw std::runtime_error("Disk full");
            co_return answer;
        };
    }
};

} // namespace

class StrategyLabRunTest : public QObject {
    Q_OBJECT
private slots:
    void firstReadRefusalsNeverPoll_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("failure");
        QTest::newRow("404") << 404 << int(StrategyLabRunController::LoadFailure::notFound);
        QTest::newRow("403") << 403 << int(StrategyLabRunController::LoadFailure::gated);
        QTest::newRow("500") << 500 << int(StrategyLabRunController::LoadFailure::other);
    }
    void firstReadRefusalsNeverPoll()
    {
        QFETCH(int, status);
        QFETCH(int, failure);
        test::StrategyLabFixture fixture;
        const QString id = runQueued(fixture);
        sample::Fault refusal;
        refusal.status = status;
        // The fault must be in place before the controller is built, because building it starts
        // the first read.
        fixture.backend.injectFault(QStringLiteral("/api/v1/strategy-lab/runs/") + id, refusal);
        StrategyLabRunController run(*fixture.api, id, {}, true);
        QTRY_VERIFY(run.loadFailure());
        QCOMPARE(int(*run.loadFailure()), failure);
        QVERIFY(!run.poller().armed());
        // An advance of 3 is enough for a poll elsewhere in this class, so a poller left running
        // would raise the count above 1 here.
        fixture.advance(10);
        QCOMPARE(fixture.reads(), 1);

        // A retry that succeeds starts polling.
        fixture.backend.clearFaults();
        run.read();
        QTRY_VERIFY(run.detail());
        QVERIFY(!run.loadFailure());
        QVERIFY(run.poller().armed());
    }

    // Follows one run from queued to succeeded through an unchanged answer, an outage and a spell
    // off screen. What was last read stays on show until a newer answer replaces it.
    void pollsWhileMovingAndKeepsTheLastStatusThroughOutages()
    {
        test::StrategyLabFixture fixture;
        const QString id = runQueued(fixture);
        StrategyLabRunController run(*fixture.api, id, {}, true);
        QTRY_VERIFY(run.poller().armed());
        QCOMPARE(run.detail()->run.status, QStringLiteral("queued"));

        // An answer equal to the one shown changes nothing on screen.
        QSignalSpy changes(&run, &StrategyLabRunController::changed);
        // Moves the clock by exactly one poll delay, which must bring exactly one more read.
        fixture.clock.advance(StrategyLabPoller::kDelay);
        QTRY_COMPARE(fixture.reads(), 2);
        QTRY_VERIFY(run.poller().armed());
        QCOMPARE(changes.size(), 0);

        // A fault with no status set is taken as a lost connection. It puts up a message but
        // leaves the poller running, unlike a 404, which ends polling.
        fixture.backend.injectFault(
            QStringLiteral("/api/v1/strategy-lab/runs/") + id, sample::Fault {});
        fixture.advance(3);
        QTRY_VERIFY(run.statusMessage());
        QCOMPARE(*run.statusMessage(),
            QStringLiteral("Lost connection to the server. Showing the last known status; it will "
                           "update when the connection returns."));
        QCOMPARE(run.detail()->run.status, QStringLiteral("queued"));
        QTRY_VERIFY(run.poller().armed());

        fixture.backend.clearFaults();
        fixture.advance(3);
        QTRY_VERIFY(!run.statusMessage());
        QCOMPARE(run.detail()->run.status, QStringLiteral("running"));

        // Off screen nothing is read; back on screen it reads at once.
        run.setActive(false);
        QVERIFY(!run.poller().armed());
        // Counted after the controller goes off screen, so the comparison does not depend on how
        // many polls came before.
        const int reads = fixture.reads();
        fixture.advance(9);
        QCOMPARE(fixture.reads(), reads);
        run.setActive(true);
        QTRY_COMPARE(fixture.reads(), reads + 1);
        QTRY_VERIFY(run.poller().armed());

        // Long enough for the sample run to finish. The report comes with the succeeded status,
        // and the poller then has nothing left to wait for.
        fixture.advance(40);
        QTRY_COMPARE(run.detail()->run.status, QStringLiteral("succeeded"));
        QVERIFY(run.detail()->report);
        QVERIFY(!run.poller().armed());
    }

    // A 404 on a later poll differs from one on the first read: the details already shown stay,
    // and a message is set instead of a load failure. The two reads are the first one and the one
    // that was refused.
    void aVanishedRunStopsPollingForGood()
    {
        test::StrategyLabFixture fixture;
        const QString id = runQueued(fixture);
        StrategyLabRunController run(*fixture.api, id, {}, true);
        QTRY_VERIFY(run.poller().armed());
        sample::Fault gone;
        gone.status = 404;
        fixture.backend.injectFault(QStringLiteral("/api/v1/strategy-lab/runs/") + id, gone);
        fixture.advance(3);
        QTRY_COMPARE(run.statusMessage(), QStringLiteral("This run is no longer available."));
        QVERIFY(run.stopped());
        QVERIFY(run.detail());
        fixture.advance(9);
        QCOMPARE(fixture.reads(), 2);
    }

    void cancelAnsweredSucceededReadsOnceMore()
    {
        test::StrategyLabFixture fixture;
        const QString id = runQueued(fixture);
        StrategyLabRunController run(*fixture.api, id, {}, true);
        QTRY_VERIFY(run.poller().armed());
        // Despite its name, refuseNextCommand here supplies a successful answer, one that says the
        // run has already succeeded. The controller reads the run again, and as the lab still has
        // it queued, polling resumes.
        fixture.lab().refuseNextCommand(sample::HttpResponse::json(
            boost::json::object {{"run", {{"id", id.toStdString()}, {"status", "succeeded"}}}}));
        run.cancel();
        // The flag is set within the call, before any answer can have come in.
        QVERIFY(run.cancelling());
        QTRY_VERIFY(!run.cancelling());
        QTRY_COMPARE(fixture.reads(), 2);
        QTRY_VERIFY(run.poller().armed());

        // A failed cancel keeps the run and tells why.
        fixture.lab().refuseNextCommand(sample::HttpResponse::error(
            409, QStringLiteral("Already finished."), QStringLiteral("run_finished")));
        run.cancel();
        // The message joins a fixed sentence with the server's own reason.
        QTRY_COMPARE(run.statusMessage(),
            QStringLiteral("This run is no longer available to cancel. Already finished."));
        QCOMPARE(run.detail()->run.status, QStringLiteral("queued"));
        QVERIFY(!run.cancelling());
    }

    void tradesAreSavedUnderABaseName()
    {
        test::StrategyLabFixture fixture;
        RecordingSave save;
        StrategyLabRunController run(*fixture.api, kSucceededRun, save.function(), true);
        QTRY_VERIFY(run.detail());
        run.downloadTrades();
        // Downloading is flagged at once, so the wait below cannot pass before the download has
        // begun.
        QVERIFY(run.downloading());
        QTRY_VERIFY(!run.downloading());
        // The server offers "../../etc/x.csv".
        QCOMPARE(save.names, QStringList {QStringLiteral("x.csv")});
        QVERIFY(save.texts.first().startsWith(u"date,symbol,side,shares,price\n"));
        QCOMPARE(run.savedMessage(), QStringLiteral("Saved the trades to /tmp/chosen.csv."));

        // No path means the save was called off, which is neither a success nor an error. The
        // message from the first download has to go as well.
        save.answer.reset();
        run.downloadTrades();
        QTRY_COMPARE(save.names.size(), 2);
        QTRY_VERIFY(!run.downloading());
        QVERIFY(!run.savedMessage() && !run.downloadError());

        // The exception leaves through the awaited task, and its text ends up behind the fixed
        // part of the error message.
        save.fails = true;
        run.downloadTrades();
        QTRY_COMPARE(
            run.downloadError(), QStringLiteral("The trades could not be saved. Disk full"));
    }

    void tradesOfAnUnfinishedRunAreRefused()
    {
        test::StrategyLabFixture fixture;
        RecordingSave save;
        StrategyLabRunController run(*fixture.api, runQueued(fixture), save.function(), true);
        QTRY_VERIFY(run.detail());
        run.downloadTrades();
        QTRY_COMPARE(run.downloadError(),
            QStringLiteral("The trades can be downloaded once the backtest has succeeded."));
        // The refusal comes before the save function is called, so no file name is asked for.
        QVERIFY(save.names.isEmpty());
    }

    // The view is deleted while its first read is under way. The request still reaches the
    // backend, and the short wait at the end gives its answer time to arrive with no view left to
    // receive it.
    void aViewGoneMidReadLeavesNothingBehind()
    {
        test::StrategyLabFixture fixture;
        auto *view = new StrategyLabRunView(*fixture.api, kSucceededRun, [] {}, true, {});
        delete view;
        QTRY_COMPARE(fixture.reads(), 1);
        QTest::qWait(20);
    }

    void planGeneratesFailsAndRetries()
    {
        test::StrategyLabFixture fixture;
        StrategyLabPlanController plan(*fixture.api, kSucceededRun, {}, true);
        plan.start();
        QVERIFY(plan.starting());
        QTRY_VERIFY(plan.state().generating());
        QVERIFY(plan.poller().armed());
        // One poll after 3 still finds the plan generating; the second, at 6 in all, finds it
        // finished.
        fixture.advance(3);
        QTRY_VERIFY(plan.poller().armed());
        QVERIFY(plan.state().generating());
        fixture.advance(3);
        // The seeded run's first plan fails, and may be retried.
        QTRY_COMPARE(plan.state().status, QStringLiteral("failed"));
        QVERIFY(plan.state().retryable);
        QVERIFY(!plan.poller().armed());

        plan.start();
        QTRY_VERIFY(plan.state().generating());
        // The lab goes on with the plan while the controller is off screen. Coming back reads at
        // once, so the finished plan appears without another move of the clock.
        plan.setActive(false);
        QVERIFY(!plan.poller().armed());
        fixture.advance(6);
        plan.setActive(true);
        QTRY_COMPARE(plan.state().status, QStringLiteral("succeeded"));
        QCOMPARE(plan.state().plan->sections.size(), 7);
        QVERIFY(!plan.message());
    }

    void planStartRefusalsAndNonRetryableFailures()
    {
        test::StrategyLabFixture fixture;
        StrategyLabPlanController early(*fixture.api, runQueued(fixture), {}, true);
        early.start();
        QTRY_COMPARE(early.message(),
            QStringLiteral("A trading plan can be generated once the backtest has succeeded."));
        // A refused start leaves the state as it was, so the plan can still be asked for later.
        QCOMPARE(early.state().status, QStringLiteral("not_requested"));

        // Judging by the checks below, false makes the next plan fail without a retry. It is set
        // before the second controller starts its plan, and the advance of 40 lets the queued run
        // succeed first.
        fixture.lab().setPlanFailure(false);
        fixture.advance(40);
        // The id went straight into the first controller, so the run is taken from the end of the
        // lab's list for the user.
        const QString id = fixture.lab()
                               .runs(QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId))
                               .last()
                               .id;
        StrategyLabPlanController plan(*fixture.api, id, {}, true);
        plan.start();
        QTRY_VERIFY(plan.state().generating());
        fixture.advance(6);
        QTRY_COMPARE(plan.state().status, QStringLiteral("failed"));
        QVERIFY(!plan.state().retryable);
    }
};

ORVEX_TEST_MAIN(StrategyLabRunTest)
#include "tst_strategy_lab_run.moc"
