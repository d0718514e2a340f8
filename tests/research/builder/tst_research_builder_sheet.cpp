/*
 * Runs the builder dialog as a user would, mostly by clicks and key presses on real widgets over
 * the fixture's sample service, and checks what the sheet shows and what it sends. SheetWindow
 * opens the dialog and keeps its pending result; the tests find parts by object name and go
 * through ready() and then confirm() before they start a run. The fixture outlives a window, which
 * lets one test reopen the builder over the submission that the first window left. The last test
 * saves pictures instead of comparing values.
 */
#include "app/research/builder/orvex_research_builder_sheet.h"
#include "app/research/builder/orvex_research_builder_sheet_text.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "tests/research/builder/research_builder_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>

using namespace orvex;
using orvex::test::ResearchBuilderFixture;

namespace {

// Looks below the root at any depth. The result is null when name or type does not match, and
// lineOf() and click() use it without a check, so the keys must follow the names set in the sheet.
template<typename T = QWidget>
T *sheetPart(QWidget *root, const char *key)
{
    return root->findChild<T *>(QString::fromLatin1(key));
}

QLineEdit *lineOf(QWidget *root, const char *key)
{
    return qobject_cast<QLineEdit *>(sheetPart<KitTextField>(root, key)->editor());
}

// A window holding the builder dialog over the fixture's sample service.
struct SheetWindow {
    explicit SheetWindow(ResearchBuilderFixture &f, QSize size = {1240, 860},
        std::optional<OrvexResearchCloneDraft> draft = std::nullopt)
    {
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The sheet is built while the call is still pending, so it can be looked up right after;
        // the task is stored because it carries the dialog's answer.
        dialog.emplace(showOrvexResearchBuilderSheet(&window, f.research, f.clock,
            {QStringLiteral("alpn"), std::move(draft), true, &f.keeper,
                QString::fromLatin1(ResearchBuilderFixture::kAccount)}));
        sheet = window.findChild<OrvexResearchBuilderSheet *>();
        // The symbol given at opening is not selected at once; waiting here lets the tests start
        // from a selected symbol.
        QTRY_VERIFY(sheet->controller().selectedSymbol().has_value());
    }
    OrvexResearchBuilderController &builder() { return sheet->controller(); }
    // A disabled button ignores click(), so a step taken too early leaves the state as it was and
    // a later check fails.
    void click(const char *key) { sheetPart<QAbstractButton>(sheet, key)->click(); }
    // Horizon chosen and readiness checked.
    void ready()
    {
        click("orvex-research-horizon-style-investing");
        click("orvex-research-horizon-duration-12");
        click("orvex-research-check-readiness-button");
        QTRY_VERIFY(builder().canConfirm());
    }
    // Needs ready() first. The ticker is typed key by key and has to match the selected symbol,
    // which is ALPN in each test that calls this.
    void confirm()
    {
        click("orvex-research-confirm-opt-in-checkbox");
        QTest::keyClicks(
            lineOf(sheet, "orvex-research-confirm-symbol-input"), QStringLiteral("ALPN"));
    }

    QWidget window;
    std::optional<QCoro::Task<std::optional<OrvexResearchCreateResponse>>> dialog;
    // Belongs to the window's widget tree and goes away when the dialog closes, so tests search
    // the window again to see whether the sheet is gone.
    OrvexResearchBuilderSheet *sheet = nullptr;
};

} // namespace

class ResearchBuilderSheetTest : public QObject {
    Q_OBJECT
private slots:
    void sheetSizeFollowsTheSpaceOffered_data()
    {
        QTest::addColumn<QSize>("offered");
        QTest::addColumn<QSize>("bounds");
        // In the first two rows the height is 92 percent of the 900 offered, 828. The width stops
        // at 920 when 1200 is offered and is 24 less than the 700 of the second row, 676. The last
        // row gets its 300 by 100 unchanged.
        QTest::newRow("wide") << QSize(1200, 900) << QSize(920, 828);
        QTest::newRow("narrow") << QSize(700, 900) << QSize(676, 828);
        QTest::newRow("tiny width takes it all") << QSize(300, 100) << QSize(300, 100);
    }
    void sheetSizeFollowsTheSpaceOffered()
    {
        QFETCH(QSize, offered);
        QFETCH(QSize, bounds);
        QCOMPARE(orvexResearchBuilderSheetBounds(offered), bounds);
    }

    void opensWithTheSymbolVerified()
    {
        ResearchBuilderFixture f;
        SheetWindow w(f);
        QCOMPARE(
            lineOf(w.sheet, "orvex-research-symbol-search-input")->text(), QStringLiteral("ALPN"));
        QCOMPARE(sheetPart<StyledText>(w.sheet, "orvex-research-builder-title")->text(),
            QStringLiteral("New OrvexResearch Run"));
        QTRY_VERIFY(
            w.sheet->findChild<KitChip *>(QStringLiteral("orvex-research-symbol-option-ALPN")));
        QVERIFY(!sheetPart<KitButton>(w.sheet, "orvex-research-start-run-button")->isEnabled());
    }

    // Typing keeps the caret where it is; a text the controller changes lands with the caret at
    // its end.
    void typingKeepsTheCaret()
    {
        ResearchBuilderFixture f;
        SheetWindow w(f);
        QLineEdit *cap = lineOf(w.sheet, "orvex-research-budget-cap-input");
        cap->setFocus();
        cap->selectAll();
        QTest::keyClicks(cap, QStringLiteral("25"));
        // The caret goes between 2 and 5; the typed 0 makes 205 and leaves it at 2. Setting the
        // whole text again would move it to the end, position 3.
        cap->setCursorPosition(1);
        QTest::keyClick(cap, Qt::Key_0);
        QCOMPARE(w.builder().budgetCapUsdInput(), QStringLiteral("205"));
        QCOMPARE(cap->cursorPosition(), 2);
        QLineEdit *symbol = lineOf(w.sheet, "orvex-research-symbol-search-input");
        // The symbol is trimmed and upper-cased on the way, so the field takes a changed text of
        // four characters and the caret lands behind the last.
        w.builder().selectSymbol({QStringLiteral(" nvln "), QStringLiteral("Novalen")});
        QCOMPARE(symbol->text(), QStringLiteral("NVLN"));
        QCOMPARE(symbol->cursorPosition(), 4);
    }

    void startButtonSaysWhatItWillDo()
    {
        ResearchBuilderFixture f;
        SheetWindow w(f);
        auto *start = sheetPart<KitButton>(w.sheet, "orvex-research-start-run-button");
        QCOMPARE(start->text(), QStringLiteral("Start Paid Research Run"));
        w.ready();
        w.confirm();
        QVERIFY(start->isEnabled());
        // Holding the answer keeps the submission in flight long enough to see the busy label and
        // the locked field.
        f.research->hold.held.insert(QStringLiteral("create"));
        start->click();
        QTRY_COMPARE(start->text(), QStringLiteral("Submitting…"));
        QVERIFY(!start->isEnabled());
        QVERIFY(!sheetPart<KitTextField>(w.sheet, "orvex-research-budget-cap-input")->isEnabled());
        // Has to be set before the release, which lets the answer go; without a run id the outcome
        // is unclear and the button offers the retry.
        f.research->withoutRunId = true;
        f.research->hold.release(QStringLiteral("create"));
        QTRY_COMPARE(start->text(), QStringLiteral("Retry Submission (Same Idempotency Key)"));
        QVERIFY(start->isEnabled());
        QVERIFY(sheetPart(w.sheet, "orvex-research-submit-error-banner"));
    }

    // The whole road: verified symbol, horizon, readiness, opt-in, ticker, one paid run.
    void oneRunThroughTheSheet()
    {
        ResearchBuilderFixture f;
        SheetWindow w(f);
        w.ready();
        QVERIFY(sheetPart(w.sheet, "orvex-research-exact-config-summary")->isVisible());
        w.confirm();
        w.click("orvex-research-start-run-button");
        const std::optional<OrvexResearchCreateResponse> created
            = test::await(std::move(*w.dialog));
        QVERIFY(created.has_value());
        QVERIFY(!created->runId.isEmpty());
        QCOMPARE(f.runsForKey(f.research->createKeys.value(0)), 1);
        QVERIFY(!w.window.findChild<OrvexResearchBuilderSheet *>());
    }

    // Closing or editing while the server has not confirmed a paid run asks first; the kept
    // submission comes back when the builder opens again.
    void anUnconfirmedSubmissionIsNeverDroppedSilently()
    {
        ResearchBuilderFixture f;
        {
            // This block closes the first window before the second opens; the fixture outside it
            // holds the kept submission.
            SheetWindow w(f);
            w.ready();
            w.confirm();
            f.research->withoutRunId = true;
            w.click("orvex-research-start-run-button");
            QTRY_COMPARE(w.builder().submitState(), OrvexResearchSubmitState::ambiguous);
            // Picks the choice not in force, so the click is a real edit whatever the default is.
            const OrvexResearchFallbackPolicy before = w.builder().fallbackPolicy();
            w.click(before == OrvexResearchFallbackPolicy::disabled
                    ? "orvex-research-fallback-approved"
                    : "orvex-research-fallback-disabled");
            // One overlay is the builder itself, the other the question, which is expected last in
            // the list.
            QTRY_COMPARE(w.window.findChildren<ModalOverlay *>().size(), 2);
            // Answer 0 leaves the submission alone and drops the edit, as the unchanged policy
            // shows. Answer 1, given to the second question below, goes through with closing.
            w.window.findChildren<ModalOverlay *>().constLast()->finish(0);
            QCOMPARE(w.builder().fallbackPolicy(), before);
            QTRY_COMPARE(w.window.findChildren<ModalOverlay *>().size(), 1);
            w.click("orvex-research-cancel-button");
            QTRY_COMPARE(w.window.findChildren<ModalOverlay *>().size(), 2);
            w.window.findChildren<ModalOverlay *>().constLast()->finish(1);
            QTRY_VERIFY(!w.window.findChild<OrvexResearchBuilderSheet *>());
        }
        f.research->withoutRunId = false;
        SheetWindow again(f);
        auto *start = sheetPart<KitButton>(again.sheet, "orvex-research-start-run-button");
        // No readiness check or ticker is needed in this window, since the kept submission was
        // confirmed already.
        QCOMPARE(start->text(), QStringLiteral("Retry Submission (Same Idempotency Key)"));
        start->click();
        const std::optional<OrvexResearchCreateResponse> created
            = test::await(std::move(*again.dialog));
        QVERIFY(created.has_value());
        // Two sends, one key, one run: the service made the run at the first send though its
        // answer lacked the id.
        QCOMPARE(f.research->createKeys.size(), 2);
        QCOMPARE(f.research->createKeys[0], f.research->createKeys[1]);
        QCOMPARE(f.runsForKey(f.research->createKeys[0]), 1);
    }

    // Not a check: pictures of the builder's states in both palettes and at both window sizes,
    // for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-builder")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            const test::PictureDisplayMode palette(mode);
            for (const QSize size : {QSize(1240, 860), QSize(940, 680)}) {
                const QString suffix = QStringLiteral("-%1x%2-%3.png")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(displayModeName(mode));
                ResearchBuilderFixture f;
                SheetWindow w(f, size);
                const auto shoot = [&](const QString &name, const char *scrollTo = nullptr) {
                    if (scrollTo) {
                        auto *scroll = w.sheet->findChild<QScrollArea *>(
                            QStringLiteral("orvex-research-builder-scroll"));
                        scroll->ensureWidgetVisible(sheetPart(w.sheet, scrollTo), 0, 40);
                    }
                    // Lets posted layout and paint events run, including those that earlier ones
                    // post, before the window is grabbed.
                    for (int turn = 0; turn < 5; ++turn)
                        QCoreApplication::processEvents();
                    QVERIFY(w.window.grab().save(folder + name + suffix));
                };
                shoot(QStringLiteral("1-symbol-selected"));
                w.click("orvex-research-horizon-style-investing");
                w.click("orvex-research-horizon-duration-12");
                lineOf(w.sheet, "orvex-research-budget-cap-input")->selectAll();
                QTest::keyClicks(
                    lineOf(w.sheet, "orvex-research-budget-cap-input"), QStringLiteral("0.25"));
                w.click("orvex-research-check-readiness-button");
                // Waits for the preview and not for canConfirm(), because the 0.25 cap is meant to
                // end blocked.
                QTRY_VERIFY(w.builder().preview().has_value());
                shoot(QStringLiteral("2-preflight-blocked"), "orvex-research-confirmation-section");
                lineOf(w.sheet, "orvex-research-budget-cap-input")->selectAll();
                QTest::keyClicks(
                    lineOf(w.sheet, "orvex-research-budget-cap-input"), QStringLiteral("15"));
                w.builder().setRoleModelOverride(
                    QStringLiteral("fundamentals"), QStringLiteral("northwind/nw-retired"));
                w.click("orvex-research-model-assignments-toggle");
                shoot(QStringLiteral("3-model-panel"), "orvex-research-model-assignments-reset");
                w.click("orvex-research-model-assignments-toggle");
                // The empty model takes the override away again, so that ready() checks the
                // configuration without it.
                w.builder().setRoleModelOverride(QStringLiteral("fundamentals"), QString());
                w.ready();
                if (w.builder().canPrepareEvidence()) {
                    QTest::mouseClick(
                        sheetPart<QAbstractButton>(w.sheet, "orvex-research-prepare-button"),
                        Qt::LeftButton);
                    QTRY_VERIFY(w.builder().preparationJob().has_value());
                    shoot(QStringLiteral("4-preparation-running"), "orvex-research-preparation");
                    // Stops early once the run can be confirmed, with four polls as the bound; the
                    // wait after the loop covers the readiness check that follows the preparation.
                    for (int poll = 0; poll < 4 && !w.builder().canConfirm(); ++poll) {
                        f.clock.advance(OrvexResearchBuilderController::kPreparationPollInterval);
                        QTRY_VERIFY(!w.builder().preparationBusy());
                    }
                    QTRY_VERIFY(w.builder().canConfirm());
                }
                w.confirm();
                shoot(QStringLiteral("5-ticker-typed"), "orvex-research-confirmation-section");
                f.research->withoutRunId = true;
                w.click("orvex-research-start-run-button");
                QTRY_COMPARE(w.builder().submitState(), OrvexResearchSubmitState::ambiguous);
                shoot(QStringLiteral("6-ambiguous"), "orvex-research-submit-error-banner");
                // The clone window below shares this fixture, and a submission left in its keeper
                // would come back there in place of the clone.
                w.builder().discardUnresolvedSubmission();
                f.research->withoutRunId = false;

                OrvexResearchCloneDraft draft {
                    QStringLiteral("0b9f6c1e-5d2a-4c3b-9e8f-7a6b5c4d3e2f"),
                    w.builder().localConfig().value(), OrvexResearchInputMode::refresh,
                    QDateTime(QDate(2026, 12, 10), QTime(21, 0), Qt::UTC), true};
                SheetWindow clone(f, size, draft);
                for (int turn = 0; turn < 5; ++turn)
                    QCoreApplication::processEvents();
                QVERIFY(clone.window.grab().save(folder + QStringLiteral("7-clone") + suffix));
            }
        }
    }
};

ORVEX_TEST_MAIN(ResearchBuilderSheetTest)
#include "tst_research_builder_sheet.moc"
