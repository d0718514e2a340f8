/*
 * Exercises starting a checklist run at three levels: free functions that judge ticker texts and
 * run sources, ChecklistStartController without widgets, and the sheet shown in a ModalOverlay.
 * Controller tests pass either ready lists of templates and lists, so that start() can be called
 * at once, or std::nullopt, after which the catalogue loads and has to be waited for. Tests that
 * talk to the sample backend build their own ChecklistFixture, so runs created in one do not show
 * up in another. Injected delays hold requests open long enough to check the state in between.
 */
#include "app/checklists/checklist_start_controller.h"
#include "app/checklists/checklist_start_rules.h"
#include "app/checklists/page/checklist_start_sheet.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "tests/checklists/checklist_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::ChecklistFixture;

namespace {

// Sets just the four fields that the source and freshness checks below are tried with; the rest of
// the summary keeps its defaults.
ChecklistRunSummary existingRun(
    const QString &id, const QString &status, const QString &listId, const QString &symbol)
{
    ChecklistRunSummary run;
    run.id = id;
    run.status = status;
    run.listId = listId;
    run.symbol = symbol;
    return run;
}

} // namespace

// The start sheet: ticker texts, the run source, starting and its outcome.
class ChecklistStartSheetTest : public QObject {
    Q_OBJECT
private slots:
    // The two expected columns differ on purpose: normalizing tidies the text but may leave
    // something that is no ticker. ",KO," keeps its commas when normalized and still yields KO to
    // start with, while "KO, PEP" is left as typed and yields nothing.
    void tickerTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("startTicker");
        QTest::newRow("dollar and dot") << " $brk.b "
                                        << "BRK.B"
                                        << "BRK.B";
        QTest::newRow("dollar only") << "$"
                                     << ""
                                     << "";
        QTest::newRow("inner space") << "BRK B"
                                     << "BRK B"
                                     << "";
        QTest::newRow("comma pair") << "KO, PEP"
                                    << "KO, PEP"
                                    << "";
        QTest::newRow("space pair") << "KO PEP"
                                    << "KO PEP"
                                    << "";
        QTest::newRow("stray commas") << ",KO,"
                                      << ",KO,"
                                      << "KO";
        QTest::newRow("line breaks") << "\nKO\n"
                                     << "KO"
                                     << "KO";
        QTest::newRow("lower case") << "$msft"
                                    << "MSFT"
                                    << "MSFT";
        // Sixteen letters pass through normalizing unshortened, so the refusal has to come from
        // startTickerOf.
        QTest::newRow("too long") << "ABCDEFGHIJKLMNOP"
                                  << "ABCDEFGHIJKLMNOP"
                                  << "";
        QTest::newRow("leading dot") << ".KO"
                                     << ".KO"
                                     << "";
    }
    void tickerTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(QString, startTicker);
        QCOMPARE(normalizeSingleSymbol(text), normalized);
        // value_or turns a missing ticker into an empty string, which is how the rows with an
        // empty last column express "no ticker".
        QCOMPARE(startTickerOf(text).value_or(QString()), startTicker);
    }

    // runsReads is the number of requests for existing runs that the given symbol should cause on
    // its own. "BRK B" locks the field yet causes none, because it is not one ticker.
    void givenSymbolsLockTheTicker_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("ticker");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("runsReads");
        QTest::newRow("dollar and dot") << " $brk.b "
                                        << "BRK.B" << true << 1;
        QTest::newRow("dollar only") << "$"
                                     << "" << false << 0;
        QTest::newRow("inner space stays locked") << "BRK B"
                                                  << "BRK B" << true << 0;
    }
    void givenSymbolsLockTheTicker()
    {
        QFETCH(QString, given);
        QFETCH(QString, ticker);
        QFETCH(bool, locked);
        QFETCH(int, runsReads);
        ChecklistFixture f;
        // Empty lists, unlike std::nullopt, count as a loaded catalogue, so start() further down
        // reports its error straight away.
        ChecklistStartController sheet(
            *f.api, given, QList<ChecklistTemplate> {}, QList<ChecklistList> {});
        QCOMPARE(sheet.ticker(), ticker);
        QCOMPARE(sheet.tickerLocked(), locked);
        QTRY_VERIFY(!sheet.runsLoading());
        // Counted before setTicker below, because in the unlocked row a change to KO may send a
        // lookup of its own and spoil the expected 0.
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/checklists/runs")), runsReads);
        sheet.setTicker(QStringLiteral("KO"));
        // A locked ticker ignores the new text; after "$" nothing was locked, so KO is taken.
        QCOMPARE(sheet.ticker(), locked ? ticker : QStringLiteral("KO"));
        // The lock holds even for a symbol that cannot be started, so the user gets the ticker
        // error from start() instead of a chance to retype.
        if (given == u"BRK B") {
            sheet.start();
            QCOMPARE(
                sheet.error(), QStringLiteral("Choose exactly one ticker, such as KO or MSFT."));
        }
    }

    void aLateRunsAnswerIsDroppedOnceTheTickerMovesOn()
    {
        ChecklistFixture f;
        const ChecklistRunView run = f.newRun(QStringLiteral("KO"));
        // Holds the answer for KO back by 150 ms, which leaves time to change the ticker while the
        // lookup is still open.
        f.backend.injectFault(QStringLiteral("/api/v1/checklists/runs"),
            sample::Fault {.kind = sample::Fault::Kind::Delay, .delayMs = 150});
        ChecklistStartController sheet(*f.api, {}, std::nullopt, std::nullopt);
        sheet.setTicker(QStringLiteral("ko"));
        QVERIFY(sheet.runsLoading());
        QCOMPARE(sheet.runsSymbol(), QStringLiteral("KO"));
        // One trailing comma ends the lookup at once, although startTickerOf still finds KO in a
        // text like ",KO,". The lookup is therefore stricter than the start.
        sheet.setTicker(QStringLiteral("ko,"));
        QVERIFY(!sheet.runsLoading());
        // 400 ms outlasts the 150 ms delay, so the dropped answer has had time to arrive. An
        // immediate check would pass even if late answers were still accepted.
        QTest::qWait(400);
        QVERIFY(sheet.existingRuns().isEmpty());
        QTRY_VERIFY(!sheet.catalogLoading());
        // Typing the same symbol in another form must look it up afresh; this also proves that the
        // run was there to be found and that the empty list above came from dropping the answer.
        sheet.setTicker(QStringLiteral("$ko"));
        QTRY_COMPARE(sheet.existingRuns().size(), 1);
        QCOMPARE(sheet.existingRuns().first().id, run.id);
    }

    void startingTellsWhetherTheRunIsNew()
    {
        ChecklistFixture f;
        ChecklistStartController sheet(*f.api, QStringLiteral("$msft"), std::nullopt, std::nullopt);
        QVERIFY(sheet.catalogLoading());
        sheet.start(); // ignored while the catalogue loads
        QVERIFY(!sheet.starting());
        QTRY_VERIFY(!sheet.catalogLoading() && !sheet.runsLoading());
        // With std::nullopt passed, nothing was picked by hand: the loaded catalogue supplies a
        // template as the first choice.
        QVERIFY(sheet.choice().startsWith(u"template:"));
        // Shared by both controllers below, so index 0 is the first start and index 1 the second.
        QList<std::pair<QString, bool>> outcomes;
        connect(&sheet, &ChecklistStartController::started,
            [&](const ChecklistRunView &run, bool created) {
                outcomes.append({run.id, created});
            });
        sheet.start();
        QVERIFY(sheet.starting());
        QTRY_COMPARE(outcomes.size(), 1);
        QVERIFY(outcomes[0].second);

        // The server answers a second start with the run under way, which the sheet now shows.
        ChecklistStartController again(*f.api, QStringLiteral("MSFT"), std::nullopt, std::nullopt);
        connect(&again, &ChecklistStartController::started,
            [&](const ChecklistRunView &run, bool created) {
                outcomes.append({run.id, created});
            });
        // The runs must have arrived as well as the catalogue: the sheet can report the run as
        // already known only if it has it in its list before starting.
        QTRY_VERIFY(!again.catalogLoading() && !again.runsLoading());
        QCOMPARE(again.existingRuns().size(), 1);
        again.start();
        QTRY_COMPARE(outcomes.size(), 2);
        // Same run id as the first start, but created is now false.
        QCOMPARE(outcomes[1], std::make_pair(outcomes[0].first, false));
    }

    // The three ticker rows have a template to choose, so only the ticker can be at fault; the
    // last row has a valid ticker and nothing to choose. Each row thus isolates one of the two
    // messages.
    void startChecksTickerAndChoice_data()
    {
        QTest::addColumn<QString>("ticker");
        QTest::addColumn<bool>("withCatalogue");
        QTest::addColumn<QString>("error");
        const QString tickerError
            = QStringLiteral("Choose exactly one ticker, such as KO or MSFT.");
        QTest::newRow("two with comma") << "KO, PEP" << true << tickerError;
        QTest::newRow("two with space") << "KO PEP" << true << tickerError;
        QTest::newRow("empty") << " " << true << tickerError;
        QTest::newRow("nothing to pick") << "KO" << false
                                         << "Choose a template or create a list with at least one "
                                            "question.";
    }
    void startChecksTickerAndChoice()
    {
        QFETCH(QString, ticker);
        QFETCH(bool, withCatalogue);
        QFETCH(QString, error);
        ChecklistFixture f;
        const QList<ChecklistTemplate> templates {{QStringLiteral("dividend-safety"), "D"}};
        ChecklistStartController sheet(*f.api, {},
            withCatalogue ? templates : QList<ChecklistTemplate> {}, QList<ChecklistList> {});
        sheet.setTicker(ticker);
        sheet.start();
        QCOMPARE(sheet.error(), error);
        // A refused start must not leave the sheet in its starting state.
        QVERIFY(!sheet.starting());
    }

    void inlineEditsMoveTheListToTheEndAndSelectIt()
    {
        ChecklistFixture f;
        const ChecklistList first {QStringLiteral("a"), QStringLiteral("A"), {}};
        const ChecklistList second {QStringLiteral("b"), QStringLiteral("B"), {}};
        ChecklistStartController sheet(
            *f.api, {}, QList<ChecklistTemplate> {}, QList {first, second});
        // Without templates the first list becomes the choice.
        QCOMPARE(sheet.choice(), QStringLiteral("list:a"));
        QList<QList<ChecklistList>> changes;
        connect(&sheet, &ChecklistStartController::listsChanged,
            [&](const QList<ChecklistList> &lists) { changes.append(lists); });
        sheet.openEditor(QStringLiteral("a"));
        QVERIFY(sheet.editing());
        ChecklistList renamed = first;
        renamed.title = QStringLiteral("A2");
        sheet.listSaved(renamed);
        QVERIFY(!sheet.editing());
        // Saving moves the edited list behind the others, from a, b to b, a. The choice is kept by
        // id, so it still names the list after the move and the new title.
        QCOMPARE(sheet.lists(), (QList {second, renamed}));
        QCOMPARE(sheet.choice(), QStringLiteral("list:a"));
        sheet.listDeleted(QStringLiteral("a"));
        // Deleting the chosen list leaves nothing shown as chosen; the sheet does not fall back to
        // the remaining list b.
        QCOMPARE(sheet.shownChoice(), QString());
        // One signal for the save and one for the delete, with the full new order each time;
        // opening the editor sends none.
        QCOMPARE(changes, (QList<QList<ChecklistList>> {{second, renamed}, {second}}));
        // A group heading's key is not a source, so picking it leaves no choice.
        // ChecklistStartSource::fromChoice refuses the same key.
        sheet.pick(QStringLiteral("_group_lists"));
        QCOMPARE(sheet.choice(), QString());
    }

    void aStartUnderWayCannotBeDismissed()
    {
        ChecklistFixture f;
        // The 300 ms delay keeps the start open while Escape and the outside click are tried.
        f.backend.injectFault(QStringLiteral("/api/v1/checklists/runs"),
            sample::Fault {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        QWidget window;
        window.resize(900, 800);
        window.show();
        std::optional<ChecklistStartOutcome> outcome;
        bool ended = false;
        ModalOverlay *overlay = openChecklistStartSheet(&window, *f.api, QString(),
            {QList<ChecklistTemplate> {{QStringLiteral("dividend-safety"), "D"}},
                QList<ChecklistList> {}, {}},
            [&](const ChecklistStartOutcome &given) { outcome = given; });
        connect(overlay, &ModalOverlay::finished, [&] { ended = true; });
        auto *submit = overlay->findChild<KitButton *>(QStringLiteral("checklist-start-submit"));
        QVERIFY(submit);
        QVERIFY(submit->isEnabled());
        // Return in the ticker field starts as the button does.
        auto *ticker = overlay->findChild<KitTextField *>(QStringLiteral("checklist-start-ticker"));
        QVERIFY(ticker);
        QTest::keyClicks(ticker->editor(), QStringLiteral("ko"));
        QTest::keyClick(ticker->editor(), Qt::Key_Return);
        // The disabled button is the sign that the start is under way. Without this wait Escape
        // could come too early and close the sheet as it does in the second half.
        QTRY_VERIFY(!submit->isEnabled());
        QTest::keyClick(overlay, Qt::Key_Escape);
        // Two pixels from the overlay's corner, to try dismissal by clicking away from the sheet's
        // content.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        // QTest delivers the key and the click before returning, so an overlay that gave way would
        // already have set the flag.
        QVERIFY(!ended);
        QTRY_VERIFY(ended);
        QVERIFY(outcome && outcome->run);
        QVERIFY(outcome->created);
        QCOMPARE(outcome->run->symbol, QStringLiteral("KO"));

        // Without a start under way Escape closes with nothing.
        outcome.reset();
        // The flag is shared by both overlays and still true from the first one.
        ended = false;
        overlay = openChecklistStartSheet(&window, *f.api, QString(),
            {QList<ChecklistTemplate> {}, QList<ChecklistList> {}, {}},
            [&](const ChecklistStartOutcome &given) { outcome = given; });
        connect(overlay, &ModalOverlay::finished, [&] { ended = true; });
        QTest::keyClick(overlay, Qt::Key_Escape);
        // Checked without waiting: an idle sheet closes within the key press itself.
        QVERIFY(ended);
        // Still empty because dismissal does not report an outcome to the callback.
        QVERIFY(!outcome);
    }

    void createdOnlyForAnUntouchedRunNobodyShowed()
    {
        const auto source = *ChecklistStartSource::fromChoice(QStringLiteral("list:L1"));
        QVERIFY(!ChecklistStartSource::fromChoice(QStringLiteral("_group_lists")));
        QCOMPARE(ChecklistStartSource::fromChoice(QStringLiteral("template:t")).value().id,
            QStringLiteral("t"));
        // Each run misses on one count: r1 has the right list but is completed, r2 is pending but
        // comes from L2. Neither may count as active for L1.
        const QList<ChecklistRunSummary> shown {
            existingRun("r1", "completed", "L1", "ko"), existingRun("r2", "pending", "L2", "KO")};
        QVERIFY(!hasActiveRunOfSource(shown, QStringLiteral("KO"), source));
        // r3 matches in list and status, and its lower-case "ko" shows that symbols are compared
        // without regard to case.
        QVERIFY(hasActiveRunOfSource(
            shown + QList {existingRun("r3", "in_progress", "L1", "ko")}, "KO", source));

        ChecklistRunView fresh;
        fresh.id = QStringLiteral("new");
        QVERIFY(isFreshlyCreatedRun(fresh, shown, false));
        // The last argument alone turns the answer: the same untouched, unknown run no longer
        // counts as created.
        QVERIFY(!isFreshlyCreatedRun(fresh, shown, true));
        ChecklistRunView old = fresh;
        // Untouched as well, but its id is among the runs already shown.
        old.id = QStringLiteral("r2");
        QVERIFY(!isFreshlyCreatedRun(old, shown, false));
        ChecklistRunView answered = fresh;
        answered.counts.answered = 1;
        ChecklistRunView started = fresh;
        started.startedAt = QDateTime::currentDateTimeUtc();
        ChecklistRunView running = fresh;
        running.status = QStringLiteral("in_progress");
        // Each copy differs from the fresh run in a single field, so an answer, a start time or a
        // status of in_progress must be enough by itself.
        for (const ChecklistRunView &touched : {answered, started, running})
            QVERIFY(!isFreshlyCreatedRun(touched, shown, false));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included after
// it.
ORVEX_TEST_MAIN(ChecklistStartSheetTest)
#include "tst_checklist_start_sheet.moc"
