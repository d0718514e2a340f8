/*
 * Drives a whole DesktopShell over the sample backend with key presses, links and application
 * states, and checks what comes out: signals of ShellCommands, the page in the navigation, badges
 * and focus. Most tests build a Fixture, attach a QSignalSpy to the shell's commands before the
 * input, then count the emissions. Tests that open account pages by link or article await
 * completeSignIn first. Effects that arrive on a later turn of the event loop are checked with the
 * QTRY macros, the others directly. Two tests build their shell by hand, one to place it inside a
 * window and one to keep it hidden.
 */
#include "app/core/orvex_api.h"
#include "app/markets/news/news_screen.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/page/orvex_research_page.h"
#include "app/research/page/orvex_research_page_state.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_sidebar.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/window_layer.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// A shown shell over the sample backend's ordinary user, who has no rail, Panels or voice.
struct Fixture {
    // Pass false to get a shell that starts signed out; the sample session still exists then,
    // because its backend serves both cases.
    explicit Fixture(bool signedIn = true)
    {
        // The second client is given only the backend's origin, so the sign-in held by session.api
        // plays no part in what the shell sees.
        if (!signedIn)
            signedOutApi
                = std::make_unique<OrvexApi>(ApiOptions {session.backend.origin().toString()});
        shell = std::make_unique<DesktopShell>(
            signedOutApi ? *signedOutApi : *session.api, preferences);
        shell->resize(940, 680);
        shell->show();
    }
    // The shell goes before the API objects and preferences it was built from. Being the last
    // member it would go first anyway; the reset keeps that true if a member is added below it.
    ~Fixture() { shell.reset(); }
    // The key goes straight to the shell widget. A modifiers argument replaces the Control default
    // instead of adding to it, so Ctrl+Shift has to be passed as both flags.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(shell.get(), key, modifiers);
    }

    // The order of the members matters, since each initialiser uses earlier ones: session takes
    // the clock, and preferences asks dir for its file path. The temporary directory gives each
    // test its own preferences file.
    ManualClock clock;
    test::SampleSession session {clock};
    std::unique_ptr<OrvexApi> signedOutApi;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    std::unique_ptr<DesktopShell> shell;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with a twin ending in _data once per row of
// that twin. The shell and session are local to each run, so no navigation or spy count carries
// over.
class ShellCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Follows the open flag through two cycles: the key emits openPalette only while paletteOpen()
    // is false, and closing the palette must clear that flag.
    void thePaletteKeyOpensOnePalette()
    {
        Fixture f;
        QSignalSpy opened(&f.shell->commands(), &ShellCommands::openPalette);
        f.press(Qt::Key_K);
        QCOMPARE(opened.size(), 1);
        // Escape closes the palette that opened and hands the keys back to the shell.
        QTest::keyClick(f.shell->findChild<QLineEdit *>("command-palette-input"), Qt::Key_Escape);
        // The overlay may be removed on a later turn of the loop, so this waits for it before the
        // flag is read.
        QTRY_VERIFY(!f.shell->findChild<ModalOverlay *>());
        QVERIFY(!f.shell->commands().paletteOpen());
        // While it is open the key belongs to the dialog.
        f.shell->commands().setPaletteOpen(true);
        // The spy still holds the one emission from the first press; a second palette would make
        // it 2.
        f.press(Qt::Key_K);
        QCOMPARE(opened.size(), 1);
        f.shell->commands().setPaletteOpen(false);
        // An added Shift does not stop the palette key, so the total goes from 1 to 2.
        f.press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(opened.size(), 2);
    }

    // As in the main window, the shell sits inside a window that holds the dialogs.
    void keysOfAnOpenDialogStayWithItInsideAWindow()
    {
        // Built by hand because Fixture shows the shell as a window of its own, and here the
        // parent chain above the shell is what matters.
        ManualClock clock;
        test::SampleSession session {clock};
        QTemporaryDir dir;
        UiPreferences preferences {dir.filePath("ui_preferences.json")};
        QWidget window;
        // Adding the shell to the layout makes it a child of window, which deletes it. Window is
        // declared after session and preferences, so the shell is gone before either of them.
        auto *shell = new DesktopShell(*session.api, preferences);
        (new QVBoxLayout(&window))->addWidget(shell);
        window.resize(940, 680);
        window.show();
        QTRY_VERIFY(shell->signedIn());
        // Movers is the starting point because Ctrl+F leads to search: a key that slips through
        // shows up as a page change.
        QVERIFY(shell->navigate(AppPage::movers));
        auto *overlay = new ModalOverlay(shell, new QWidget, 300);
        // Qt hands a key event that a widget ignores on to its parent. The overlay therefore has
        // to keep Ctrl+F to itself, or the press could reach the shell's shortcuts.
        QTest::keyClick(overlay, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(shell->navigation().page(), AppPage::movers);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<ModalOverlay *>());
        // Escape closes the overlay and nothing more; the page under it stays.
        QCOMPARE(shell->navigation().page(), AppPage::movers);
        // Any layer over the window, such as a drop-down panel, holds the keys the same way.
        auto *layer = new WindowLayer(shell);
        layer->show();
        QTest::keyClick(layer, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(shell->navigation().page(), AppPage::movers);
        // The layer is deleted by hand so that nothing covers the window for the last press.
        delete layer;
        // The counter-check: the same key sent to the uncovered shell does change the page, so the
        // earlier presses were held back by the layers and not simply without effect.
        QTest::keyClick(shell, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(shell->navigation().page(), AppPage::search);
    }

    // The same press as in the palette test, but over the signed-out client, must emit nothing.
    void signedOutThePaletteKeyDoesNothing()
    {
        Fixture f(false);
        QSignalSpy opened(&f.shell->commands(), &ShellCommands::openPalette);
        f.press(Qt::Key_K);
        QCOMPARE(opened.size(), 0);
    }

    // Each key pressed here is bound, but what it acts on is missing for this user or page, so the
    // shell has to swallow the press without emitting its command.
    void keysWhoseTargetIsAbsentDoNothing()
    {
        Fixture f;
        ShellCommands &commands = f.shell->commands();
        QSignalSpy rail(&commands, &ShellCommands::toggleInspector);
        QSignalSpy expand(&commands, &ShellCommands::toggleInspectorExpanded);
        QSignalSpy prompt(&commands, &ShellCommands::focusPrompt);
        QSignalSpy voice(&commands, &ShellCommands::startVoice);
        QSignalSpy stop(&commands, &ShellCommands::stopAnswer);
        // States the precondition: if this user had a rail, the two Ctrl+Alt presses below would
        // have a target.
        QVERIFY(!f.shell->inspectorAvailable());
        f.press(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
        f.press(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        // Not on the Panels page.
        f.press(Qt::Key_L);
        // No voice permission.
        f.press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        // Gives anything queued by the presses a turn, so that a late emission is still counted.
        QCoreApplication::processEvents();
        // Sizes cannot be negative, so a sum of 0 means that each of the four spies is empty.
        QCOMPARE(rail.size() + expand.size() + prompt.size() + voice.size(), 0);
        // Ctrl+Period goes out even with no answer running. It also shows that presses do reach
        // the shell in this state.
        f.press(Qt::Key_Period);
        QCOMPARE(stop.size(), 1);
    }

    // The rows sit on the edges of the rule: zero and below give no text, 1 to 99 the plain
    // number, and from 100 on the text stays at 99+.
    void badgeText_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-3) << "";
        QTest::newRow("one") << qint64(1) << "1";
        QTest::newRow("99") << qint64(99) << "99";
        QTest::newRow("100") << qint64(100) << "99+";
    }
    void badgeText()
    {
        QFETCH(qint64, count);
        QTEST(sidebarBadgeText(count), "expected");
    }

    // The badge is read straight after each setUnreadNewsCount, with no turn of the event loop
    // between, so the item has to follow the count within that call.
    void theOrvexWireItemCountsUnreadBriefings()
    {
        Fixture f;
        auto *wire = f.shell->findChild<SidebarItem *>("nav-orvexwire");
        QVERIFY(wire);
        QCOMPARE(wire->badge(), QString());
        f.session.api->setUnreadNewsCount(100);
        QCOMPARE(wire->badge(), QStringLiteral("99+"));
        // Going back to zero must clear the old 99+ and not leave it standing.
        f.session.api->setUnreadNewsCount(0);
        QCOMPARE(wire->badge(), QString());
    }

    // A link to a page with an item of its own shows the page, then hands it the item.
    void linksHandTheirTargetToThePageTheyOpen_data()
    {
        const QString run = QStringLiteral("0f8e4a2c-1b3d-4e5f-8a9b-0c1d2e3f4a5b");
        // The handed column is the text the test builds from the signal it receives: a few words
        // for the kind of target, then its arguments. An empty string means that the page opens
        // and no signal follows.
        QTest::addColumn<QString>("link");
        QTest::addColumn<AppPage>("page");
        QTest::addColumn<QString>("handed");
        QTest::newRow("research run") << "/orvexresearch/runs/" + run + "/debate"
                                      << AppPage::orvexResearch << "research " + run + " debate";
        // The symbol is written in lower case in the link and must be handed over in upper case:
        // msft becomes MSFT.
        QTest::newRow("new research run")
            << "/orvexresearch/new?symbol=msft" << AppPage::orvexResearch << "research new MSFT";
        QTest::newRow("checklist run")
            << "/checklists/runs/" + run << AppPage::checklists << "checklist run " + run;
        QTest::newRow("new checklist")
            << "/checklists?symbol=aapl" << AppPage::checklists << "new checklist AAPL";
        QTest::newRow("checklists alone") << "/checklists" << AppPage::checklists << "";
        QTest::newRow("briefing") << "/orvexwire/42" << AppPage::orvexwire << "briefing 42";
    }
    // Each handler compares the shown page at the moment its signal arrives, which proves the
    // order: page first, target second. It then adds its text to seen, so a wrong, missing or
    // repeated signal changes the joined result.
    void linksHandTheirTargetToThePageTheyOpen()
    {
        QFETCH(QString, link);
        QFETCH(AppPage, page);
        QFETCH(QString, handed);
        Fixture f;
        test::await(f.session.api->completeSignIn()); // the account's pages and flags
        ShellCommands &commands = f.shell->commands();
        QStringList seen;
        const auto shownPage = [&] { return f.shell->navigation().page(); };
        connect(
            &commands, &ShellCommands::openResearch, this, [&](const OrvexResearchTarget &target) {
                // A failing QCOMPARE returns from the lambda only; the text is then not added, and
                // the comparison at the end fails as well.
                QCOMPARE(shownPage(), page);
                // startNew decides which optionals may be read: symbol for a new run, runId and
                // view for an existing one. The conditional evaluates just the chosen side, so an
                // empty optional is not dereferenced.
                seen << QStringLiteral("research %1 %2")
                            .arg(target.startNew ? QStringLiteral("new") : *target.runId,
                                target.startNew ? *target.symbol : *target.view);
            });
        connect(&commands, &ShellCommands::openChecklistRun, this, [&](const QString &id) {
            QCOMPARE(shownPage(), page);
            seen << "checklist run " + id;
        });
        connect(&commands, &ShellCommands::startChecklist, this, [&](const QString &symbol) {
            QCOMPARE(shownPage(), page);
            seen << "new checklist " + symbol;
        });
        connect(&commands, &ShellCommands::openWireArticle, this, [&](qint64 id) {
            QCOMPARE(shownPage(), page);
            seen << "briefing " + QString::number(id);
        });
        QVERIFY(test::await(f.shell->openLink(link)));
        QCOMPARE(shownPage(), page);
        QCOMPARE(seen.join(';'), handed);
    }

    // A story opened from another page shows in the news page's reader; closing it goes back.
    void aNewsArticleOpensInTheReaderAndClosingReturns()
    {
        Fixture f;
        test::await(f.session.api->completeSignIn());
        const auto shownPage = [&] { return f.shell->navigation().page(); };
        const AppPage before = shownPage();
        // Text that is no link is turned away before any navigation, so the page stays as it was.
        f.shell->openNewsArticle(QStringLiteral("not a link"));
        QCOMPARE(shownPage(), before);
        // A plain http address is accepted, and the title given with it is what the reader shows.
        f.shell->openNewsArticle(QStringLiteral("http://plain.example/story"), QStringLiteral("A"));
        QCOMPARE(shownPage(), AppPage::news);
        auto *page = f.shell->findChild<NewsScreen *>();
        QVERIFY(page);
        QVERIFY(page->directReader());
        QCOMPARE(page->directReader()->inputs().article.title(), QStringLiteral("A"));
        // The button is found by its object name, so renaming it in the reader breaks this line.
        page->directReader()->findChild<QAbstractButton *>("news-reader-back")->click();
        QCOMPARE(shownPage(), before);
    }

    // The research row makes the research page, which takes the link once it is drawn.
    void aResearchLinkOpensTheRunOnTheResearchPage()
    {
        Fixture f;
        test::await(f.session.api->completeSignIn());
        // The run is started on the backend first, for the ordinary user, so that the research
        // page has a real run to select.
        const QString run
            = sample::SampleResearchRuns::of(f.session.backend)
                  .startRun(QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId),
                      QStringLiteral("MRDN"));
        QVERIFY(test::await(f.shell->openLink("/orvexresearch/runs/" + run + "/risks")));
        auto *page = f.shell->findChild<OrvexResearchPage *>();
        QVERIFY(page);
        // Selection follows after openLink has finished, hence the retry. The layer below comes
        // from the last part of the link.
        QTRY_COMPARE(page->state().run().selectedRunId(), std::optional(run));
        QCOMPARE(page->state().selectedLayer(), OrvexResearchLayerSlug::risks);
    }

    void theSearchKeyFocusesTheSearchField()
    {
        Fixture f;
        // Asks the window for its focus widget and not the application, because the window keeps
        // one even when it is not the active window. No focus gives an empty name.
        const auto focusedName = [&f] {
            const QWidget *focused = f.shell->window()->focusWidget();
            return focused ? focused->objectName() : QString();
        };
        f.press(Qt::Key_F);
        QCOMPARE(f.shell->navigation().page(), AppPage::search);
        QTRY_COMPARE(focusedName(), QStringLiteral("search-field-input")); // after the frame
        // Leaving search must hand the focus back to the shell itself, out of a field that is no
        // longer shown.
        f.shell->navigate(AppPage::movers);
        QTRY_COMPARE(focusedName(), f.shell->objectName());
    }

    // Back in the foreground the flags are fetched again, at most once a minute.
    void resumingRefreshesTheFlags()
    {
        // Time moves only through advance, so the one-minute limit is tested without waiting.
        ManualClock clock;
        test::SampleSession session {clock};
        QTemporaryDir dir;
        UiPreferences preferences {dir.filePath("ui_preferences.json")};
        // Not shown, so only the calls below bring it to the foreground.
        DesktopShell shell(*session.api, preferences);
        const QString flags = QStringLiteral("/api/v1/client-flags");
        QSignalSpy adopted(session.api.get(), &OrvexApi::changed);
        shell.applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(session.backend.requestCount(flags), 1);
        // Waiting for the answer makes sure the next activation meets a finished fetch and not one
        // still under way.
        QTRY_VERIFY(!adopted.isEmpty()); // the answer is in
        clock.advance(30s);
        shell.applicationStateChanged(Qt::ApplicationActive);
        // Lets a request that should not have been made get going before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(session.backend.requestCount(flags), 1);
        // 30 s and 30 s make exactly one minute, which is already enough for the second fetch.
        clock.advance(30s);
        shell.applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(session.backend.requestCount(flags), 2);
    }

    // Inactive and Hidden both count as leaving the foreground, which gives two appInactive
    // signals for the three states; Active gives the one appResumed.
    void theLifecycleReachesItsListeners()
    {
        Fixture f;
        QSignalSpy resumed(&f.shell->commands(), &ShellCommands::appResumed);
        QSignalSpy inactive(&f.shell->commands(), &ShellCommands::appInactive);
        f.shell->applicationStateChanged(Qt::ApplicationInactive);
        f.shell->applicationStateChanged(Qt::ApplicationActive);
        f.shell->applicationStateChanged(Qt::ApplicationHidden);
        QCOMPARE(resumed.size(), 1);
        QCOMPARE(inactive.size(), 2);
    }
};

// The Q_OBJECT class is defined in this source, so moc's output is included after it, where the
// class is already known.
ORVEX_TEST_MAIN(ShellCommandsTest)
#include "tst_shell_commands.moc"
