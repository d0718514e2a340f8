/*
 * Exercises the controller that researches a checklist run item by item, and the function that
 * folds tool events into the live item on display. Most tests create a run in a fixture backend,
 * give it to a controller and start its loop, then compare the controller's view with the server's
 * copy. Waits between reads go through the fixture's clock, which the tests advance by hand, while
 * network steps complete on the event loop. A start() that is not awaited therefore moves on only
 * while a later await or QTRY_VERIFY lets events run.
 */
#include "app/checklists/checklist_run_controller.h"
#include "tests/checklists/checklist_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;

namespace {

// A null status becomes an absent one, which differs from an empty text. The payload must be a
// JSON object, because as_object() throws on anything else.
AskToolUse toolUse(const char *tool, const char *status, const char *payload = "{}")
{
    return {QString::fromLatin1(tool),
        status ? std::optional(QString::fromLatin1(status)) : std::nullopt,
        freezeAskPayload(boost::json::parse(payload).as_object())};
}

// Flattens the cells into one line in display order, so a single comparison covers their number,
// order and wording.
QString cellsText(const ChecklistLiveItem &live)
{
    QStringList parts;
    for (const ChecklistCell &cell : live.cells)
        parts.append(QStringLiteral("%1/%2/%3").arg(cell.kind, cell.title, cell.summary));
    return parts.join(u'|');
}

} // namespace

class ChecklistRunControllerTest : public QObject {
    Q_OBJECT
private slots:
    void toolUsesPlaceLiveCells()
    {
        ChecklistLiveItem live {2, QStringLiteral("so far"), {}, QStringLiteral("Researching…")};
        // A verdict proposal and a tool use with a blank name yield no new live item, so the
        // caller has to test the result before using it. The dereferences below rely on their
        // events being ones that do yield an item.
        QVERIFY(!checklistLiveItemAfterToolUse(live, toolUse("propose_checklist_verdict", "done")));
        QVERIFY(!checklistLiveItemAfterToolUse(live, toolUse(" ", nullptr)));

        live = *checklistLiveItemAfterToolUse(live, toolUse("search_web", "loading"));
        QCOMPARE(cellsText(live), QStringLiteral("Estimate/search web/Reading search web…"));
        QCOMPARE(live.activity, QStringLiteral("Reading search web…"));
        // The second event from the same tool updates its cell in place instead of adding one.
        // Only the cell's summary moves on; the activity line keeps the text set while loading.
        live = *checklistLiveItemAfterToolUse(live, toolUse("search_web", "done"));
        QCOMPARE(cellsText(live), QStringLiteral("Estimate/search web/Saving evidence…"));
        QCOMPARE(live.activity, QStringLiteral("Reading search web…"));

        // The name may come in the payload; a missing source names the cell's source.
        live = *checklistLiveItemAfterToolUse(live,
            toolUse("", nullptr,
                R"({"name": "get_dividends", "status": "unavailable", "missing_source": "Dividend history"})"));
        // The event's own name and status are empty, so both come from the payload. The title is
        // the tool name without its "get_" prefix.
        QCOMPARE(live.cells[1].state, QStringLiteral("unavailable"));
        QCOMPARE(live.cells[1].source, QStringLiteral("Dividend history"));
        QCOMPARE(live.cells[1].title, QStringLiteral("dividends"));

        // A streamed cell replaces the cell of its address.
        live = *checklistLiveItemAfterToolUse(live,
            toolUse("get_a", "done",
                R"({"cell": {"kind": "Fact", "title": "A", "summary": "a", "address": "x1"}})"));
        live = *checklistLiveItemAfterToolUse(live,
            toolUse("get_b", "done",
                R"({"cell": {"kind": "Judgment", "title": "B", "summary": "b", "address": "x1"}})"));
        // Both cells carry the address "x1", so B takes A's slot and the count stays at three. The
        // tool list is replaced as well, not merged: get_a is gone.
        QCOMPARE(live.cells.size(), 3);
        QCOMPARE(live.cells[2].title, QStringLiteral("B"));
        QCOMPARE(live.cells[2].tools, QStringList({"get_b"}));

        for (const char *tool : {"get_c", "get_d", "get_e", "get_f"})
            live = *checklistLiveItemAfterToolUse(live, toolUse(tool, "loading"));
        // The list is capped at five. With three cells present, c and d fill the last two slots,
        // and e and f are left out rather than pushing out older cells.
        QCOMPARE(live.cells.size(), 5);
        QCOMPARE(live.cells[4].title, QStringLiteral("d"));
        QCOMPARE(live.text, QStringLiteral("so far"));
    }

    void loopResearchesEveryItemLive()
    {
        test::ChecklistFixture f;
        const ChecklistRunView created = f.newRun();
        // The run is handed over at construction, so the controller can start without a load()
        // first.
        ChecklistRunController run(*f.api, f.clock, created.id, created, true);
        QVERIFY(run.canRun());
        QStringList activities;
        int mostCells = 0;
        bool tokenClearedActivity = false;
        // The live item is gone once the loop ends, so what it went through has to be collected on
        // each change signal, connected before start().
        connect(&run, &ChecklistRunController::changed, this, [&] {
            if (const auto &live = run.liveItem()) {
                if (!live->activity.isEmpty() && !activities.contains(live->activity))
                    activities.append(live->activity);
                mostCells = std::max(mostCells, int(live->cells.size()));
                // Looks for a moment when answer text and cells are present but the activity line
                // is empty, which shows that arriving text clears the activity without removing
                // the cells.
                tokenClearedActivity = tokenClearedActivity
                    || (!live->text.isEmpty() && live->activity.isEmpty()
                        && !live->cells.isEmpty());
            }
        });
        await(run.start());
        QCOMPARE(run.error(), QString());
        QVERIFY(!run.running());
        QVERIFY(run.hasStarted());
        QVERIFY(!run.liveItem());
        QCOMPARE(run.currentRun()->status, QStringLiteral("completed"));
        QCOMPARE(run.currentRun()->counts.answered, 3);
        QVERIFY(!run.canRun());
        QCOMPARE(activities,
            QStringList({"Researching…", "Reading income statement…", "Reading search web…"}));
        QCOMPARE(mostCells, 3);
        QVERIFY(tokenClearedActivity);
        // One request per item for the three items; a finished run does not ask for another.
        QCOMPARE(f.requests(QStringLiteral("/next")), 3);
        QVERIFY(run.currentRun()->items[0].blurb.contains(u"[income statement](#c1)"));
    }

    void runningItemsAreReadAgainEveryThreeSeconds()
    {
        test::ChecklistFixture f;
        f.store().faults().finishingReads = 1;
        const ChecklistRunView created = f.newRun();
        ChecklistRunController run(*f.api, f.clock, created.id, created, true);
        // Not awaited, because the loop will stop at a wait that ends only when the test advances
        // the clock.
        run.start();
        QTRY_VERIFY(run.waiting());
        QCOMPARE(run.currentRun()->items[0].status, QStringLiteral("running"));
        const int reads = f.requests({});
        // Tests both sides of the limit: at 2999 ms no new request has been made, and one more
        // millisecond lets the loop read item 1 as completed and go on to item 2.
        f.clock.advance(Millis(2999));
        QCOMPARE(f.requests({}), reads);
        f.clock.advance(Millis(1));
        QTRY_VERIFY(run.liveItem() && run.liveItem()->ordinal == 2);
        QCOMPARE(run.currentRun()->items[0].status, QStringLiteral("completed"));
        // The loop is in the middle of item 2 here, so it is stopped before the objects it uses go
        // out of scope.
        run.pause();
    }

    void pausingMidStreamLeavesNoError()
    {
        test::ChecklistFixture f;
        // Slows the answer down so that the test can catch the stream with part of its text
        // received.
        sample::SampleAsk::of(f.backend).setTokenPaceMs(20);
        const ChecklistRunView created = f.newRun();
        ChecklistRunController run(*f.api, f.clock, created.id, created, true);
        run.start();
        QTRY_VERIFY(run.liveItem() && !run.liveItem()->text.isEmpty());
        run.pause();
        // Checked without letting events run in between: pause() must clear the running state and
        // the live item before it returns. The run stays startable, and the interrupted stream is
        // not reported as an error.
        QVERIFY(!run.running());
        QVERIFY(!run.liveItem());
        QVERIFY(run.hasStarted());
        QCOMPARE(run.error(), QString());
        QCOMPARE(run.canRun(), true);

        // Hidden pages pause too; becoming active again does not resume.
        run.start();
        QTRY_VERIFY(run.liveItem());
        run.setActive(false);
        QVERIFY(!run.running());
        run.setActive(true);
        QVERIFY(!run.running());
    }

    void answersPerItemAreCappedWithGrowingWaits()
    {
        test::ChecklistFixture f;
        f.store().faults().stuck = true;
        const ChecklistRunView created = f.newRun();
        ChecklistRunController run(*f.api, f.clock, created.id, created, true);
        run.start();
        // The wait doubles after each unfinished answer. Each round stops one millisecond short,
        // for example at 2999 of 3000, to prove that the loop is still waiting, and then lets the
        // wait run out.
        for (const int seconds : {3, 6, 12}) {
            QTRY_VERIFY(run.waiting());
            f.clock.advance(Millis(seconds * 1000 - 1));
            QVERIFY(run.waiting());
            f.clock.advance(Millis(1));
        }
        QTRY_VERIFY(!run.running());
        QCOMPARE(run.error(),
            QStringLiteral(
                "This question could not be answered after 3 attempts. Retry it or resume later."));
        // Giving up on item 1 ends the whole loop: after its three answers, item 2 has not been
        // tried once.
        QCOMPARE(f.serverRun(created.id).items[0].answers, 3);
        QCOMPARE(f.serverRun(created.id).items[1].answers, 0);
    }

    void failuresMapToTheirMessages_data()
    {
        // Each row names a fault, the expected controller error and unavailable flag, and the
        // status the first item should have on the server. An empty firstStatus skips that last
        // check.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("firstStatus");
        QTest::newRow("cut") << "cut"
                             << "The connection ended before the answer completed. Resume to "
                                "check the saved answer."
                             << false << "pending";
        QTest::newRow("server error") << "error"
                                      << "" << false << "failed";
        QTest::newRow("unavailable") << "unavailable"
                                     << "" << true << "";
    }
    void failuresMapToTheirMessages()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(bool, unavailable);
        QFETCH(QString, firstStatus);
        test::ChecklistFixture f;
        const ChecklistRunView created = f.newRun();
        // Injected after the run is created, so the fault can only touch the requests made by the
        // controller.
        QVERIFY(sample::injectChecklistFaults(f.backend, fault));
        ChecklistRunController run(*f.api, f.clock, created.id, created, true);
        if (fault == u"error") {
            // The failed item is shown; the loop goes on with the others.
            await(run.start());
            QCOMPARE(run.currentRun()->items[1].status, QStringLiteral("completed"));
        } else {
            await(run.start());
        }
        // In the server error row this is empty: the failure is kept on the item itself, and the
        // controller reports no error of its own.
        QCOMPARE(run.error(), error);
        QCOMPARE(run.unavailable(), unavailable);
        QVERIFY(!run.running());
        if (!firstStatus.isEmpty())
            QCOMPARE(f.serverRun(created.id).items[0].status, firstStatus);
    }

    void mutationsRetryRestartsVerifyDoesNot()
    {
        test::ChecklistFixture f;
        const QString completed = f.seededRun(QStringLiteral("completed"));
        // Built from an id alone, so load() has to succeed before currentRun() can be used.
        ChecklistRunController run(*f.api, f.clock, completed, std::nullopt, true);
        QVERIFY(await(run.load()));
        QVERIFY(!run.canRun());

        QVERIFY(await(run.verify(1)));
        QVERIFY(run.currentRun()->items[0].verifiedAt);
        // The counts bar tallies the grades the answers now carry.
        QHash<QString, qint64> tally;
        // Unfinished items add 0, and value() gives 0 for a grade that never occurs, so each known
        // grade can be compared with the counts.
        for (const ChecklistItem &item : run.currentRun()->items)
            tally[item.grade] += item.status == u"completed" ? 1 : 0;
        for (const QString &grade : checklistGrades())
            QCOMPARE(run.currentRun()->counts.grade(grade), tally.value(grade));
        // Verifying must not restart the research loop, which would show up here as a request for
        // the next item. The retry further down is expected to cause one.
        QCOMPARE(f.requests(QStringLiteral("/next")), 0);
        QVERIFY(await(run.overrideVerdict(2, QStringLiteral("fail"))));
        QCOMPARE(run.currentRun()->items[1].verdict, QStringLiteral("fail"));

        const auto retried = await(run.retry(3));
        QVERIFY(retried);
        // The returned run is the state just after the reset, with item 3 pending. By the time the
        // awaited task ends, the loop has answered the item again, so the controller's own copy is
        // already completed.
        QCOMPARE(retried->items[2].status, QStringLiteral("pending"));
        QCOMPARE(run.currentRun()->items[2].status, QStringLiteral("completed"));
        QVERIFY(f.requests(QStringLiteral("/next")) >= 1);

        // A delete while the loop runs is refused without a request.
        const auto deletes = [&f] {
            int count = 0;
            // Reads of a run use the same path, so the requests are told apart by their method.
            for (const auto &seen :
                f.backend.requestsTo(QStringLiteral("/api/v1/checklists/runs/{run}")))
                count += seen.method == u"DELETE" ? 1 : 0;
            return count;
        };
        const ChecklistRunView fresh = f.newRun();
        ChecklistRunController other(*f.api, f.clock, fresh.id, fresh, true);
        // Keeps the answer streaming long enough for the delete to arrive while the loop is
        // running.
        sample::SampleAsk::of(f.backend).setTokenPaceMs(20);
        other.start();
        QTRY_VERIFY(other.liveItem());
        QVERIFY(!await(other.deleteRun()));
        QCOMPARE(deletes(), 0);
        other.pause();
        const bool deleted = await(other.deleteRun());
        // Compared before the result itself, so that a failed delete shows its message in the test
        // output.
        QCOMPARE(other.error(), QString());
        QVERIFY(deleted);
        QVERIFY(other.deleted());
        QVERIFY(!f.store().run(test::ChecklistFixture::user(), fresh.id));
    }

    void staleLoadsAndSelectionsAreDropped()
    {
        test::ChecklistFixture f;
        const QString inProgress = f.seededRun(QStringLiteral("in_progress"));
        const QString completed = f.seededRun(QStringLiteral("completed"));
        ChecklistRunController run(*f.api, f.clock, inProgress, std::nullopt, true);
        // Left pending on purpose, so that the second load overtakes it. The overtaken load
        // returns nothing and must not replace the run that was asked for last.
        QCoro::Task<std::optional<ChecklistRunView>> first = run.load();
        const auto second = await(run.load(completed));
        const auto late = await(std::move(first));
        QVERIFY(!late);
        QVERIFY(second);
        QCOMPARE(run.currentRun()->id, completed);

        // History: an earlier run is shown read-only; the current run's id comes back at once.
        const QList<ChecklistRunSummary> earlier = run.selectableHistory();
        QVERIFY(!earlier.isEmpty());
        await(run.selectRun(earlier.first().id));
        QVERIFY(run.isHistory());
        // A selected earlier run changes view() only, and while it is on display a rerun is
        // refused.
        QCOMPARE(run.view()->id, earlier.first().id);
        QVERIFY(!await(run.rerun()));
        // Going back to the current run uses the copy already held, so the request count must not
        // change.
        const int reads = f.requests({});
        await(run.selectRun(completed));
        QVERIFY(!run.isHistory());
        QCOMPARE(run.view()->id, completed);
        QCOMPARE(f.requests({}), reads);

        // A 404 is the unavailable state.
        ChecklistRunController gone(
            *f.api, f.clock, QStringLiteral("no-such-run"), std::nullopt, true);
        QVERIFY(!await(gone.load()));
        QVERIFY(gone.unavailable());
    }
};

ORVEX_TEST_MAIN(ChecklistRunControllerTest)
#include "tst_checklist_run_controller.moc"
