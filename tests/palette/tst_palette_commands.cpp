/*
 * Runs palette commands against a whole shell with a sample backend, and checks where each one
 * ends: the page, the open stock, the snack bar or the error in the palette. Most tests type into
 * the palette through PaletteFixture; others hold a GlobalPalette and call its commands directly,
 * to change the shell or the account between opening and running. Commands return an optional
 * message, where none means nothing has to be said. The order of open, change and run matters
 * throughout, because a command is checked against the state the palette was opened in.
 */
#include "app/core/api_connection.h"
#include "app/core/orvex_api.h"
#include "app/palette/command_palette_dialog.h"
#include "app/palette/palette_thesis_ticker_dialog.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/inspector_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/global_palette.h"
#include "app/shell/page_table.h"
#include "app/shell/shell_compass.h"
#include "app/shell/sign_in_session.h"
#include "app/stock/page/detail_screen.h"
#include "app/ui/snack_bar.h"
#include "base/task_runner.h"
#include "sample_backend/ask_streams.h"
#include "tests/palette/palette_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;
using test::PaletteFixture;

namespace {

// Returned by a command whose palette was opened for an earlier page or account.
const QString kStale = "This command is no longer current. Open the palette again.";

} // namespace

class PaletteCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void commands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("dialogError");
        // The columns are declared as int, and QTest requires streamed values to have exactly the
        // column's type, so the Qt enums are converted here and at Key_2 below.
        const int enter = Qt::Key_Return, none = Qt::NoModifier, cmd = Qt::ControlModifier;
        // Opening a stock leaves the page as it was: the expected page is still the dashboard,
        // with AAPL open over it.
        QTest::newRow("open a ticker") << "$aapl" << enter << none << "dashboard"
                                       << "AAPL"
                                       << ""
                                       << "";
        QTest::newRow("show alerts") << "show alerts" << enter << none << "alerts"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("new research") << "new research" << enter << none << "orvexResearch"
                                      << ""
                                      << ""
                                      << "";
        // The palette starts loading the panels as it opens; a command chosen at once finds them
        // still loading.
        QTest::newRow("a panel command while the panels load")
            << "new screen" << enter << none << "dashboard"
            << ""
            << "Panels are loading. Try again shortly."
            << "";
        // Ctrl+2 takes the second row for a ticker, the one that adds it to a panel. The palette
        // has closed by then, so the refusal appears in the snack bar.
        QTest::newRow("add a ticker to a panel") << "$aapl" << int(Qt::Key_2) << cmd << "dashboard"
                                                 << ""
                                                 << "Panels are loading. Try again shortly."
                                                 << "";
        QTest::newRow("a question goes to Compass")
            << "what is a moat" << enter << none << "dashboard"
            << ""
            << ""
            << "";
        // Input that can't be run keeps the palette open, so the message is expected in the dialog
        // and the snack bar stays empty.
        QTest::newRow("lone dollar") << "$" << enter << none << "dashboard"
                                     << ""
                                     << ""
                                     << "Enter one ticker, such as $AAPL.";
        QTest::newRow("no panels") << "#" << enter << none << "dashboard"
                                   << ""
                                   << ""
                                   << "No matching panels. Check the panel name.";
        // The same text on the Panels page gets past this check, as the Panels tests further down
        // show.
        QTest::newRow("change off Panels") << "make it red" << enter << cmd << "dashboard"
                                           << ""
                                           << ""
                                           << "Change this panel is available only on Panels.";
    }
    void commands()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, stock);
        QFETCH(QString, dialogError);
        PaletteFixture f;
        // Opens the palette, types the text and presses the key, without first waiting for the
        // panels to load.
        f.run(text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(QString::fromLatin1(pageInfo(f.shell->navigation().page()).value), "page");
        const auto &open = f.shell->navigation().stock();
        QCOMPARE(open ? open->symbol() : QString(), stock);
        QTEST(f.snack(), "snack");
        CommandPaletteDialog *dialog = f.palette();
        // A palette that is gone or hidden counts as having no error, so a row with an empty
        // dialogError also passes when the command closed it.
        QCOMPARE(dialog && dialog->isVisible() ? dialog->model().error().value_or("") : QString(),
            dialogError);
    }

    // The question row asks in the rail's scope and opens the rail on its Ask tab; a scope
    // changed since the opening refuses.
    void aQuestionAsksCompassInTheRail()
    {
        PaletteFixture f;
        // A fast token pace lets the whole answer arrive well within the wait below.
        sample::SampleAsk::of(f.session.backend).setTokenPaceMs(1);
        f.run("is the backlog growing", Qt::Key_Return);
        QCOMPARE(f.snack(), QString());
        CompassSessions &sessions = f.shell->compass().sessions();
        // Two messages are the question and its answer. The session is tested first because it may
        // not exist until the question has been sent.
        QTRY_VERIFY_WITH_TIMEOUT(
            sessions.session() && sessions.session()->messages().size() == 2, 10000);
        QVERIFY(f.shell->compass().inspector().open());
        QCOMPARE(f.shell->compass().inspector().tab(), InspectorTab::ask);

        f.open();
        // The scope has to change after the palette opened and before Return; that gap is what the
        // refusal detects. The task is started without waiting for it.
        spawn(&sessions, sessions.selectScope(CompassScope::ticker("ALPN")), ignoreFailure);
        QTest::keyClicks(f.palette()->findChild<QLineEdit *>(), "why");
        QTest::keyClick(f.palette()->findChild<QLineEdit *>(), Qt::Key_Return);
        QTRY_COMPARE(f.snack(), "Ask scope changed. Open the palette again.");
    }

    // "Ask about" on a stock page opens the rail on the ticker; the stop key stops its answer.
    void askAboutAStockThenStop()
    {
        PaletteFixture f;
        // A slow pace keeps the answer streaming long enough to be stopped midway; a quick one
        // could finish before the stop arrives.
        sample::SampleAsk::of(f.session.backend).setTokenPaceMs(200);
        f.shell->openStock(Stock(Stock::Fields {.symbol = "ALPN", .name = "ALPN"}), false);
        Q_EMIT f.shell->commands().askAbout("ALPN");
        CompassSessions &sessions = f.shell->compass().sessions();
        QTRY_COMPARE(sessions.scope().key(), "ticker:ALPN");
        QVERIFY(f.shell->compass().inspector().open());
        QCOMPARE(f.shell->compass().inspector().tab(), InspectorTab::ask);
        // Started rather than awaited, so the test can go on while the answer streams.
        spawn(&sessions, sessions.send("Is the backlog growing?"), ignoreFailure);
        // More than 30 characters prove that text is arriving, so the stop below interrupts a
        // running answer and not one that hasn't begun.
        QTRY_VERIFY_WITH_TIMEOUT(sessions.thread().snapshot().text.size() > 30, 15000);
        // Not a check: the stock page with the rail beside it while the answer streams.
        QVERIFY(QDir().mkpath(test::outputPath("compass-rail")));
        QVERIFY(f.shell->grab().save(test::outputPath("compass-rail/stock-page-streaming.png")));
        Q_EMIT f.shell->commands().stopAnswer();
        QTRY_VERIFY(!sessions.sending());
        QCOMPARE(sessions.thread().snapshot().streaming, false);
        // Stopping is a normal end, so it must not leave an error behind.
        QVERIFY(!sessions.error());
    }

    void onPanelsAChangeGoesThroughThePanelsChecks()
    {
        PaletteFixture f;
        QVERIFY(f.shell->navigate(AppPage::panels));
        // On this page the change is accepted as a command, and it fails only because the panels
        // haven't loaded yet; on the dashboard the palette itself refuses it.
        f.run("make it red", Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.snack(), "Panels are loading. Try again shortly.");
    }

    // A change on Panels goes through the conversation: a question back is said, an applied
    // change is not.
    void onPanelsAChangeIsSentThroughTheConversation()
    {
        PaletteFixture f;
        QVERIFY(f.shell->navigate(AppPage::panels));
        // Loads the panels first, since otherwise both changes would end in the loading message.
        test::await(f.shell->panelsWorkspace().load());
        f.run("sort by nothing", Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(f.snack(), "Which column should I sort by?");
        // Both prompts go to the same tab, so its latest entry shows first the question back and
        // then the applied change.
        const auto tabId = f.shell->panelsWorkspace().activeTabId();
        QCOMPARE(f.shell->panelConversation().latestOf(tabId)->status, "clarification");
        f.run("add CDRW", Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(f.shell->panelConversation().latestOf(tabId)->status, "applied");
    }

    void rowsOfAnAccountWithoutGatesAreUnavailable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("new screen") << "new screen"
                                    << "Panels is unavailable for this account.";
        QTest::newRow("new thesis") << "new thesis"
                                    << "Panels is unavailable for this account.";
        QTest::newRow("research") << "new research"
                                  << "OrvexResearch is unavailable for this account.";
        // The ticker's form is checked before the account's access, so the malformed "A B" is
        // reported even though the account has no gates.
        QTest::newRow("invalid ticker wins") << "$A B"
                                             << "Enter one ticker, such as $AAPL.";
    }
    void rowsOfAnAccountWithoutGatesAreUnavailable()
    {
        QFETCH(QString, error);
        PaletteFixture f;
        // The gates are removed before the palette opens, so its rows are built for the restricted
        // account.
        f.withoutGates();
        QFETCH(QString, text);
        f.run(text);
        // An unavailable row doesn't close the palette; its reason is shown in place.
        QVERIFY(f.palette() && f.palette()->isVisible());
        QCOMPARE(f.palette()->model().error().value_or(""), error);
    }

    void theGuardKeepsOnePaletteAndClearsOnClose()
    {
        PaletteFixture f;
        CommandPaletteDialog *first = f.open();
        QVERIFY(first);
        QVERIFY(f.shell->commands().paletteOpen());
        // A second request while the palette is open must add no second dialog.
        Q_EMIT f.shell->commands().openPalette();
        QCOMPARE(f.shell->window()->findChildren<CommandPaletteDialog *>().size(), 1);
        QTest::keyClick(first->field(), Qt::Key_Escape);
        // The flag has to clear on closing, or the guard would block every later opening.
        QTRY_VERIFY(!f.shell->commands().paletteOpen());
    }

    void aCommandAfterTheShellMovedOnIsRefused()
    {
        PaletteFixture f;
        // Gives the palette's commands without typing into a dialog, so the shell can be moved
        // between opening and running.
        const auto palette = GlobalPalette::open(*f.shell);
        QVERIFY(palette->current());
        f.shell->navigate(AppPage::movers);
        QCOMPARE(test::await(palette->openStock("AAPL")), kStale);
        QCOMPARE(test::await(palette->showAlerts()), kStale);
        // The refusal must come before any effect: no stock is open and the page is still the one
        // navigated to.
        QVERIFY(!f.shell->navigation().stock());
        QCOMPARE(f.shell->navigation().page(), AppPage::movers);
    }

    void anAccountChangeIsLatchedEvenWhenUndone()
    {
        PaletteFixture f;
        const auto palette = GlobalPalette::open(*f.shell);
        const auto original = f.session.api->user();
        // A copy with equal contents still counts as another account, because the user object
        // itself is a different one.
        f.session.api->connection().setUser(std::make_shared<boost::json::object>(*original));
        QVERIFY(!palette->accountCurrent());
        // Putting the original object back would satisfy a comparison made at run time; the
        // palette must remember that a change happened in between.
        f.session.api->connection().setUser(original);
        QVERIFY(!palette->accountCurrent());
        QCOMPARE(test::await(palette->openStock("AAPL")), kStale);
        QVERIFY(!f.shell->navigation().stock());
    }

    void anOpenStockOffersItsSectionsFirst()
    {
        PaletteFixture f;
        f.shell->openStock(Stock(Stock::Fields {.symbol = "AAPL", .name = "AAPL"}), false);
        auto *page = f.shell->findChild<DetailScreen *>();
        QVERIFY(page);
        CommandPaletteDialog *dialog = f.open();
        const QList<PaletteResult> rows = dialog->model().results();
        const QList<StockSectionItem> sections = page->sections();
        // Also guards the index below, where the row just after the last section is read.
        QVERIFY(rows.size() > sections.size());
        QCOMPARE(rows.first().id, sections.first().id);
        // The page has just been opened, so its first section is the current one and carries the
        // prefix.
        QCOMPARE(*rows.first().subtitle, "Current section · " + sections.first().description);
        // Commands begin right after the sections, so with n sections the row "screen" sits at
        // index n.
        QCOMPARE(rows[sections.size()].id, "screen");
        const auto research = std::find_if(rows.begin(), rows.end(),
            [](const PaletteResult &row) { return row.id == "orvexresearch-current"; });
        QVERIFY(research != rows.end());
        QCOMPARE(*research->subtitle, "Open the builder for AAPL");

        // The last section, chosen by keyboard, is brought into view.
        const StockSectionItem target = sections.last();
        QTest::keyClicks(dialog->field(), target.title);
        // Down is needed because a section's exact title doesn't make it the default; without a
        // highlight Return would ask the title as a question.
        QTest::keyClick(dialog->field(), Qt::Key_Down);
        QCOMPARE(dialog->model().results().first().id, target.id);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // Accepts the section that the page is moving to or, when no such target is set, the
        // active one, so the check doesn't depend on how far the scrolling has come.
        QTRY_COMPARE(page->programmaticTarget().value_or(page->activeSectionId()), target.id);
    }

    // "New Thesis" asks for the ticker only when Panels is open to the account; a cancel ends
    // quietly, a shell that moved on while asking refuses, and a ticker opens its thesis panel
    // on the Panels page.
    void newThesis_data()
    {
        QTest::addColumn<bool>("panels");
        QTest::addColumn<QString>("ticker"); // empty: cancelled
        QTest::addColumn<bool>("moveOn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("page");
        // The leading "$" is accepted in the ticker dialog too; the next but one row leaves it
        // out.
        QTest::newRow("a ticker") << true << "$nvda" << false << ""
                                  << "panels";
        QTest::newRow("cancelled") << true << "" << false << ""
                                   << "dashboard";
        QTest::newRow("moved on while asking")
            << true << "nvda" << true << "This command is no longer current."
            << "movers";
        QTest::newRow("no Panels")
            << false << "" << false << "Panels is unavailable for this account."
            << "dashboard";
    }
    void newThesis()
    {
        QFETCH(bool, panels);
        QFETCH(QString, ticker);
        QFETCH(bool, moveOn);
        PaletteFixture f;
        if (!panels)
            f.withoutGates();
        const auto palette = GlobalPalette::open(*f.shell);
        // The task runs as far as the ticker dialog before the call returns, and is kept so that
        // its message can be read after the dialog is answered.
        QCoro::Task<std::optional<QString>> running = palette->newThesis();
        auto *dialog = f.shell->window()->findChild<PaletteThesisTickerDialog *>();
        // Without Panels the refusal comes before any dialog, so there is nothing to answer and
        // both branches below are skipped.
        QCOMPARE(dialog != nullptr, panels);
        // Moves while the dialog is still open, so the later ticker is valid and only the check
        // after asking can refuse it.
        if (moveOn)
            f.shell->navigate(AppPage::movers);
        if (dialog && ticker.isEmpty()) {
            f.shell->window()
                ->findChild<QAbstractButton *>("palette-thesis-ticker-cancel")
                ->click();
        } else if (dialog) {
            QTest::keyClicks(dialog->field(), ticker);
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        }
        // A Task can't be copied, so it is moved into await. Success and cancelling both give no
        // message, and the page tells them apart: panels after a ticker, dashboard after a cancel.
        QTEST(test::await(std::move(running)).value_or(""), "message");
        QTEST(QString::fromLatin1(pageInfo(f.shell->navigation().page()).value), "page");
        // However the command ends, the ticker dialog must not be left behind.
        QVERIFY(!f.shell->window()->findChild<PaletteThesisTickerDialog *>());
    }

    // Pictures to look at, written only when ORVEX_SCREENSHOT_DIR names a folder.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        PaletteFixture f;
        QTest::keyClicks(f.open()->field(), "new");
        QTest::keyClick(f.palette()->field(), Qt::Key_Down);
        // Lets the window repaint before it is grabbed; the longer wait after opening the stock
        // gives its page time to fill.
        QTest::qWait(100);
        QVERIFY(f.shell->window()->grab().save(folder + "/palette-commands.png"));
        QTest::keyClick(f.palette()->field(), Qt::Key_Escape);
        // The palette has to be fully closed before the next opening, since only one may be open
        // at a time.
        QTRY_VERIFY(!f.shell->commands().paletteOpen());
        f.shell->openStock(Stock(Stock::Fields {.symbol = "BLUF", .name = "BLUF"}), false);
        QTest::qWait(500);
        QTest::keyClicks(f.open()->field(), "fin");
        QTest::qWait(100);
        QVERIFY(f.shell->window()->grab().save(folder + "/palette-stock-sections.png"));
        QTest::keyClick(f.palette()->field(), Qt::Key_Escape);
        QTRY_VERIFY(!f.shell->commands().paletteOpen());
        QTest::keyClicks(f.open()->field(), "$bluf");
        QTest::qWait(100);
        QVERIFY(f.shell->window()->grab().save(folder + "/palette-ticker.png"));
        QTest::keyClick(f.palette()->field(), Qt::Key_Escape);
        QTRY_VERIFY(!f.shell->commands().paletteOpen());
        const auto palette = GlobalPalette::open(*f.shell);
        QCoro::Task<std::optional<QString>> asking = palette->newThesis();
        auto *ticker = f.shell->window()->findChild<PaletteThesisTickerDialog *>();
        QVERIFY(ticker);
        // "A B" is not a valid ticker, so Return leaves the dialog open for the picture.
        QTest::keyClicks(ticker->field(), "A B");
        QTest::keyClick(ticker->field(), Qt::Key_Return);
        QTest::qWait(300);
        QVERIFY(f.shell->window()->grab().save(folder + "/palette-new-thesis.png"));
        // Escape ends the waiting command without a message, the same as the cancel button.
        QTest::keyClick(ticker->field(), Qt::Key_Escape);
        QCOMPARE(test::await(std::move(asking)), std::nullopt);
    }
};

ORVEX_TEST_MAIN(PaletteCommandsTest)
#include "tst_palette_commands.moc"
