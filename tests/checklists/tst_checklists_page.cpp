/*
 * Checks the checklists page from the inside out: text helpers, then ChecklistsController and
 * ChecklistRunController with a pane but no page, then the whole ChecklistsScreen driven by
 * clicks, commands and injected faults. The sample backend answers asynchronously, so tests await
 * a task or poll with QTRY before they look at results; checks made without polling assert that a
 * change happens at once. Slowed token pacing keeps an answer streaming while its state is
 * examined. The last test saves pictures instead of comparing values.
 */
#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/checklists_controller.h"
#include "app/checklists/page/checklist_evidence_cell.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/checklists/page/checklist_question_card.h"
#include "app/checklists/page/checklist_run_pane.h"
#include "app/checklists/page/checklist_run_pane_view.h"
#include "app/checklists/page/checklists_screen.h"
#include "app/ui/app_theme.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "tests/checklists/checklist_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/test_main.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace orvex;
using orvex::test::await;

namespace {

// The checklists page over the sample backend, shown and active.
struct ChecklistsPage {
    // Returns once the first load is through, so tests can read runs and lists right away. The
    // longer limit of ten seconds covers building the whole screen and its first requests.
    explicit ChecklistsPage(QSize size = {1240, 860})
        : preferences(folder.filePath(QStringLiteral("prefs.json"))),
          services(*fixture.api, preferences)
    {
        screen = std::make_unique<ChecklistsScreen>(services.context);
        screen->resize(size);
        screen->show();
        screen->setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(controller().loaded(), 10000);
    }
    ChecklistsController &controller() const { return *screen->controller(); }
    // Finds a descendant by object name and type, or gives nullptr. It searches anew on each call,
    // which matters because the page replaces widgets when it rebuilds; call it again after a
    // change rather than keep the pointer.
    template<typename W = QWidget>
    W *find(const QString &key) const
    {
        return screen->findChild<W *>(key);
    }

    // The order of these members matters. The preferences need the folder's path, the services
    // need the fixture's api and the preferences, and the screen uses the services' context; being
    // last, it is also destroyed first.
    test::ChecklistFixture fixture;
    QTemporaryDir folder;
    UiPreferences preferences;
    test::PageContextFixture services;
    std::unique_ptr<ChecklistsScreen> screen;
};

} // namespace

class ChecklistsPageTest : public QObject {
    Q_OBJECT
private slots:
    void textsOfThePane()
    {
        // Underscores in the metric become spaces, and the window adds its length and unit;
        // without a window the text ends after the number.
        QCOMPARE(formatChecklistClause({"revenue_growth", "gte", 10, ChecklistWindow {3, "fy"}}),
            QStringLiteral("revenue growth gte 10 over 3 fy"));
        QCOMPARE(formatChecklistClause({"m", "lt", 1.5, std::nullopt}), QStringLiteral("m lt 1.5"));
        // A whole number loses its decimals, while 1.5 above keeps them.
        QCOMPARE(formatChecklistClause({"m", "lt", 3.0, std::nullopt}), QStringLiteral("m lt 3"));
        // Built in local time so that the expected text holds in whatever time zone the test runs.
        QCOMPARE(formatChecklistDate(QDateTime(QDate(2025, 1, 3), QTime(9, 5), Qt::LocalTime)),
            QStringLiteral("2025-01-03 09:05"));
        QCOMPARE(formatChecklistDate(std::nullopt), QStringLiteral("Not started"));
        ChecklistRunView run;
        run.symbol = QStringLiteral("KO");
        run.title = QStringLiteral("Quality");
        QCOMPARE(checklistDeleteMessage(run),
            QStringLiteral("Delete this KO run of \"Quality\"? This cannot be undone."));
    }

    void pageControllerRequestsAndSelection()
    {
        test::ChecklistFixture f;
        ChecklistsController page(*f.api, f.clock);
        page.openStart(QStringLiteral(" $brk.b "));
        QCOMPARE(page.startSymbol(), QStringLiteral("BRK.B"));
        const int serial = page.startRequestSerial();
        // "$" holds no symbol, yet it is still a request to open the sheet: the symbol is cleared
        // and the serial goes up by one, so the same request made twice can be told apart.
        page.openStart(QStringLiteral("$"));
        QVERIFY(!page.startSymbol());
        QCOMPARE(page.startRequestSerial(), serial + 1);
        QVERIFY(page.loading());
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.runs().size(), 5);

        const QString completed = f.seededRun(QStringLiteral("completed"));
        // Baseline for the next two steps together: selecting the run and then opening it again
        // may add two requests in total.
        const int reads = f.requests({});
        await(page.selectRun(completed));
        ChecklistRunController *first = page.selectedRun();
        page.openRun(completed);
        QTRY_COMPARE(f.requests({}), reads + 2);
        // Opening the run that is already selected keeps its controller, and with it whatever
        // state the pane holds.
        QCOMPARE(page.selectedRun(), first);

        // A started run shows at once, first in the list, without a request.
        const ChecklistRunView created = f.newRun();
        const int before = f.requests({});
        QVERIFY(await(page.handleRunStarted(created)));
        QCOMPARE(f.requests({}), before);
        QCOMPARE(page.runs().first().id, created.id);
        QVERIFY(!page.startRequested());

        // A known run's row is replaced in place and keeps its template.
        const qsizetype position = std::find_if(page.runs().begin(), page.runs().end(),
                                       [&](const auto &run) { return run.id == completed; })
            - page.runs().begin();
        await(page.selectRun(completed));
        QCOMPARE(page.runs()[position].id, completed);
        // Guards against the reloaded run overwriting the row with data that lacks the template
        // id.
        QCOMPARE(page.runs()[position].sourceTemplateId, QStringLiteral("quality-compounder"));

        // A quiet refresh that fails keeps the data and shows nothing.
        f.store().faults().refreshFails = true;
        page.refresh();
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.error(), QString());
        QVERIFY(!page.runs().isEmpty());

        // 404 withdraws the start request and drops the run.
        page.openStart(QStringLiteral("ko"));
        f.store().faults().unavailable = true;
        page.load();
        QTRY_VERIFY(page.unavailable());
        // With the service gone no sheet can be offered, so the pending request must not linger
        // and open one later.
        QVERIFY(!page.startRequested());
        QVERIFY(!page.selectedRun());

        // Disposing mid-load drops the answer.
        f.store().faults().unavailable = false;
        ChecklistsController other(*f.api, f.clock);
        other.load();
        other.dispose();
        // Gives the dropped answer time to arrive; checked at once, loaded() would be false in
        // either case.
        QTest::qWait(50);
        QVERIFY(!other.loaded());
    }

    void paneButtonsFollowTheRun()
    {
        test::ChecklistFixture f;
        const QString cancelled = f.seededRun(QStringLiteral("cancelled"));
        ChecklistRunController run(*f.api, f.clock, cancelled, std::nullopt, true);
        await(run.load());
        ChecklistPaneActions actions = checklistPaneActions(run);
        // A cancelled run cannot be taken up again, but it can be rerun, have its list edited and
        // be deleted.
        QVERIFY(!actions.start && actions.rerun && actions.editList && actions.deleteRun);

        const ChecklistRunView created = f.newRun();
        // Handing over the created view spares the load(): the start button is usable as soon as
        // the pane is shown.
        ChecklistRunController fresh(*f.api, f.clock, created.id, created, true);
        ChecklistRunPane pane(&fresh, {}, f.clock);
        pane.resize(900, 700);
        pane.show();
        auto *startButton = pane.findChild<KitButton *>(QStringLiteral("checklist-start-button"));
        QVERIFY(startButton && startButton->isEnabled());
        QCOMPARE(startButton->text(), QStringLiteral("Start checklist"));
        // Twenty milliseconds a token keep the answer streaming through the checks that follow.
        sample::SampleAsk::of(f.backend).setTokenPaceMs(20);
        fresh.start();
        // Waiting for text, not just for a live item, makes sure that tokens are flowing before
        // the buttons are compared.
        QTRY_VERIFY(fresh.liveItem() && !fresh.liveItem()->text.isEmpty());
        QVERIFY(
            !pane.findChild<KitButton *>(QStringLiteral("checklist-start-button"))->isEnabled());
        QVERIFY(pane.findChild<KitButton *>(QStringLiteral("checklist-pause-button"))->isEnabled());
        QVERIFY(!pane.findChild<KitButton *>(QStringLiteral("checklist-delete-run-button"))
                     ->isEnabled());
        // Only the live card changes with a token.
        const int quiet = pane.card(2)->rebuilds();
        const int live = pane.card(1)->rebuilds();
        const QString before = fresh.liveItem()->text;
        QTRY_VERIFY(fresh.liveItem() && fresh.liveItem()->text != before);
        QCOMPARE(pane.card(2)->rebuilds(), quiet);
        // The live card must not be rebuilt either: its text grows inside the existing card, and a
        // rise here would mean that tokens recreate it.
        QCOMPARE(pane.card(1)->rebuilds(), live);
        QCOMPARE(
            pane.findChild<StyledText *>(QStringLiteral("checklist-question-status-1"))->text(),
            QStringLiteral("running"));
        // The label is read right after the call, so pausing has to update the pane without
        // waiting for the server.
        fresh.pause();
        QCOMPARE(pane.findChild<KitButton *>(QStringLiteral("checklist-start-button"))->text(),
            QStringLiteral("Resume checklist"));

        // A citation selects its cell; the same citation again gives a new serial.
        const QString completed = f.seededRun(QStringLiteral("completed"));
        ChecklistRunController done(*f.api, f.clock, completed, std::nullopt, true);
        await(done.load());
        ChecklistRunPane shown(&done, {}, f.clock);
        // Link indexes start at 0, while cards go by question number: this is the first link of
        // question 2, hence the "-q2-c1" in the anchor.
        shown.card(2)->tapAnswerLink(0);
        QCOMPARE(shown.selectedCitation()->anchorId, completed + QStringLiteral("-q2-c1"));
        QCOMPARE(shown.selectedCitation()->serial, 1);
        shown.card(2)->tapAnswerLink(0);
        // The serial is what makes a repeated tap visible as a change, since the anchor id stays
        // the same.
        QCOMPARE(shown.selectedCitation()->serial, 2);
        // Evidence cells are named after the anchor id, which is how a citation finds its cell.
        auto *cell = shown.findChild<ChecklistEvidenceCell *>(
            QStringLiteral("checklist-cell-") + completed + QStringLiteral("-q2-c1"));
        QVERIFY(cell && cell->isHighlighted() && cell->isExpanded());
    }

    void aClickedRunTileOpensItsRun()
    {
        ChecklistsPage page;
        // Copied before the click, so the name searched for afterwards does not depend on the list
        // being rebuilt.
        const QString id = page.controller().runs().first().id;
        // The click rebuilds the list, the tile clicked included.
        QTest::mouseClick(page.find(QStringLiteral("checklists-run-") + id), Qt::LeftButton);
        QTRY_VERIFY(page.find(QStringLiteral("checklists-detail-run-") + id));
    }

    void verifyingAnAnswerKeepsThePanesPlace()
    {
        // The low window forces the pane to scroll; at the default height of 860 there might be
        // less to scroll.
        ChecklistsPage page({1240, 520});
        const QString completed = page.fixture.seededRun(QStringLiteral("completed"));
        Q_EMIT page.services.commands.openChecklistRun(completed);
        QTRY_VERIFY(page.find(QStringLiteral("checklist-verify-4")));
        // Widgets get real keyboard focus only in an active window, so the click below moves the
        // focus as it would for a user.
        QVERIFY(QTest::qWaitForWindowActive(page.screen.get()));
        auto *scroll = page.find<QScrollArea>(QStringLiteral("checklist-run-scroll"));
        auto *verify = page.find<KitButton>(QStringLiteral("checklist-verify-4"));
        QVERIFY(verify->isEnabled());
        // The range stays 0 until the content has been laid out, and ensureWidgetVisible could not
        // scroll before that.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(verify);
        const int place = scroll->verticalScrollBar()->value();
        // At 0 the final comparison would also hold for a pane that jumps back to the top.
        QVERIFY(place > 0);

        QTest::mouseClick(verify, Qt::LeftButton);
        // Searched for again, because the update may have replaced the button clicked.
        QTRY_VERIFY(!page.find<KitButton>(QStringLiteral("checklist-verify-4"))->isEnabled());
        QTRY_COMPARE(page.find<KitButton>(QStringLiteral("checklist-verify-4"))->text(),
            QStringLiteral("Verified"));
        // Leaves time for a late layout pass, which could still move the scroll position after the
        // text has changed.
        QTest::qWait(50);
        QCOMPARE(scroll->verticalScrollBar()->value(), place);
    }

    void pageStatesAndRefreshFailure()
    {
        ChecklistsPage page;
        QVERIFY(page.find(QStringLiteral("checklists-empty-detail")));
        QVERIFY(
            page.find(QStringLiteral("checklists-list-") + page.controller().lists().first().id));
        auto *refresh = page.find<QAbstractButton>(QStringLiteral("checklists-refresh"));
        QVERIFY(refresh->isEnabled());

        page.fixture.store().faults().refreshFails = true;
        page.screen->refreshPressed();
        // Disabled within the call itself, so a second press cannot start another refresh; it
        // comes back when the answer is in, even a failed one.
        QVERIFY(!refresh->isEnabled());
        QTRY_VERIFY(refresh->isEnabled());
        // A refresh asked for by the user reports its failure here, unlike the quiet one in
        // pageControllerRequestsAndSelection.
        auto *snack = page.screen->findChild<SnackBar *>();
        QVERIFY(snack);
        QCOMPARE(
            snack->text(), QStringLiteral("The checklist service is busy. Try again shortly."));
        QVERIFY(page.find(QStringLiteral("checklists-master-pane"))->isVisible());

        // Links open a run; hidden pages and the background pause its research.
        const QString pending = page.fixture.seededRun(QStringLiteral("pending"));
        Q_EMIT page.services.commands.openChecklistRun(pending);
        QTRY_VERIFY(page.find(QStringLiteral("checklists-detail-run-") + pending));
        sample::SampleAsk::of(page.fixture.backend).setTokenPaceMs(20);
        ChecklistRunController *run = page.controller().selectedRun();
        // The run's own data must be there before start(); the detail view can appear earlier.
        QTRY_VERIFY(run->currentRun());
        run->start();
        QTRY_VERIFY(run->running());
        page.screen->setAppResumed(false);
        QVERIFY(!run->running());
        // Coming back does not resume the research; it stays paused until started again.
        page.screen->setAppResumed(true);
        QVERIFY(!run->running());

        page.fixture.store().faults().unavailable = true;
        page.controller().load();
        QTRY_VERIFY(page.find(QStringLiteral("checklists-unavailable")));
    }

    void startRequestsOpenOneSheetEachAndSelectTheRun()
    {
        ChecklistsPage page;
        page.controller().openStart(QStringLiteral("kstl"));
        QTRY_COMPARE(page.screen->findChildren<ModalOverlay *>().size(), 1);
        page.controller().refresh(true); // a redraw keeps the one sheet
        // A second sheet would need time to appear, so the count is checked after a pause.
        QTest::qWait(100);
        QCOMPARE(page.screen->findChildren<ModalOverlay *>().size(), 1);
        auto *submit = page.find<KitButton>(QStringLiteral("checklist-start-submit"));
        QTRY_VERIFY(submit->isEnabled());
        submit->click();
        QTRY_VERIFY(!page.controller().selectedRunId().isEmpty());
        const QString started = page.controller().selectedRunId();
        // Read from the server's own record, which confirms that the lower-case "kstl" reached it
        // as KSTL.
        QCOMPARE(page.fixture.serverRun(started).symbol, QStringLiteral("KSTL"));
        QVERIFY(!page.controller().startRequested());
        QTRY_COMPARE(page.screen->findChildren<ModalOverlay *>().size(), 0);

        // A second request opens a second sheet; "Open" selects that run by its id.
        page.controller().clearSelectedRun();
        // The same symbol again: the sheet now finds the run just started and offers to open it.
        page.controller().openStart(QStringLiteral("KSTL"));
        QTRY_VERIFY(page.find(QStringLiteral("checklist-open-run-") + started));
        page.find<KitButton>(QStringLiteral("checklist-open-run-") + started)->click();
        QTRY_COMPARE(page.controller().selectedRunId(), started);
        // Opening an existing run settles the request just as a start does.
        QVERIFY(!page.controller().startRequested());
    }

    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        // Runs only when a target folder is set, so an ordinary test run writes no pictures.
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Set before the page is built, so its widgets are created with the right colours.
            setCurrentPalette(brightness);
            const QString suffix = brightness == Brightness::dark ? "dark" : "light";
            const AppTheme theme = buildAppTheme(brightness);
            ChecklistsPage page;
            page.screen->setPalette(theme.palette);
            page.screen->setFont(theme.font);
            // The %1 stays open and is filled per picture: "live" in the dark round gives
            // checklists-live-dark.png. The pictures build on one another, so their order matters.
            const QString save = folder + "/checklists-%1-" + suffix + ".png";

            sample::SampleAsk::of(page.fixture.backend).setTokenPaceMs(15);
            const QString pending = page.fixture.seededRun(QStringLiteral("pending"));
            await(page.controller().selectRun(pending));
            ChecklistRunController *run = page.controller().selectedRun();
            run->start();
            // More than 200 characters make the picture show a real passage; at 15 ms a token that
            // can take several seconds, hence the longer limit.
            QTRY_VERIFY_WITH_TIMEOUT(run->liveItem() && run->liveItem()->text.size() > 200, 15000);
            // The streaming text is taken on the page's clock.
            page.fixture.clock.advance(Millis(200));
            QTest::qWait(150);
            QVERIFY(page.screen->grab().save(save.arg("live")));
            // Stops the stream so that it does not run on behind the pictures that follow.
            run->pause();

            const QString completed = page.fixture.seededRun(QStringLiteral("completed"));
            await(page.controller().selectRun(completed));
            QTest::qWait(100);
            ChecklistRunPane *pane = page.screen->runPane();
            // Selects a citation, so the picture includes a highlighted evidence cell.
            pane->card(1)->tapAnswerLink(0);
            QTest::qWait(150);
            QVERIFY(page.screen->grab().save(save.arg("completed")));

            ChecklistRunController *done = page.controller().selectedRun();
            await(done->selectRun(done->selectableHistory().first().id));
            QTest::qWait(150);
            QVERIFY(page.screen->grab().save(save.arg("history")));

            page.screen->resize(940, 680);
            QTest::qWait(150);
            QVERIFY(page.screen->grab().save(save.arg("narrow")));

            // Comes last because an unavailable service drops the selected run. The window is
            // still at its narrow size here.
            page.fixture.store().faults().unavailable = true;
            page.controller().load();
            QTRY_VERIFY(page.find(QStringLiteral("checklists-unavailable")));
            QTest::qWait(100);
            QVERIFY(page.screen->grab().save(save.arg("unavailable")));
        }
        // The palette is global and would otherwise stay dark for whatever runs later in this
        // process.
        setCurrentPalette(Brightness::light);
    }
};

ORVEX_TEST_MAIN(ChecklistsPageTest)
#include "tst_checklists_page.moc"
