/*
 * Drives the Compass rail and its pin actions against a sample server, checking both what the
 * widgets show and which requests were sent. A CompassFixture supplies the session, the
 * conversations and the panel workspace, and Rail puts a CompassInspector in a window on top of
 * them. Pin tests skip the rail and hand CompassPinActions a small artifact object directly. Most
 * work finishes asynchronously, so a test starts an action, waits on a condition with f.until, and
 * only then compares messages and recorded commands. Gates and scopes have to be set before the
 * widget that reads them is built.
 */
#include "app/ask/ask_thread.h"
#include "app/ask/ask_transports.h"
#include "app/core/endpoints/panel_ask_endpoints.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/compass/compass_inspector.h"
#include "app/panels/compass/compass_pin_actions.h"
#include "app/panels/compass/compass_sessions_dialog.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "tests/panels/compass/compass_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using namespace orvex;
using test::CompassFixture;

namespace {

// Reduces scopes to their labels so that a failed comparison prints readable text and the order of
// the scopes is checked along with their presence.
QStringList labelsOf(const QList<CompassScope> &scopes)
{
    QStringList labels;
    for (const CompassScope &scope : scopes)
        labels << scope.label();
    return labels;
}

// Builds an available artifact around one pin operation. The operation is spliced in as raw JSON
// text, so it must be valid JSON itself; otherwise the parse throws and the test ends there.
boost::json::object pinned(const char *operation)
{
    return boost::json::parse(
        std::string(R"({"label": "Orders", "status": "available", "pin": {"operation": )")
        + operation + "}}")
        .as_object();
}

// The rail over the fixture's sessions and workspace, with the panel Ask coordinator.
struct Rail {
    // The coordinator is built first because the inspector receives its address. The callback
    // captures the raw api pointer, so the fixture has to outlive the Rail; tests ensure this by
    // declaring the fixture first.
    explicit Rail(CompassFixture &f, CompassScope page = CompassScope::general())
        : coordinator(
            [api = f.session.api.get()](QString tab, QString widget) {
                return endpoints::getPanelAsk(*api, std::move(tab), std::move(widget));
            },
            std::make_shared<PanelAskTransport>(*f.session.api), f.workspace.get())
    {
        // The unsavedWork callback writes the latest label into the unsaved member, and an empty
        // optional means that nothing is pending. askBox reads the member to follow the draft
        // state.
        inspector = new CompassInspector(
            {.sessions = f.sessions.get(),
                .coordinator = &coordinator,
                .workspace = f.workspace.get(),
                .pageScope = std::move(page),
                .unsavedWork
                = [this](const void *, std::optional<QString> label) { unsaved = label; }},
            f.clock, &window);
        // The rail's own frame paints its surface in the shell.
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, surface());
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        window.resize(420, 760);
        // The inspector is sized by hand next to the window because no layout joins the two;
        // resizing the window alone would leave the inspector at its old size.
        inspector->resize(420, 760);
        window.show();
        // Lets the show and layout events run, so that isVisible() and findChild in the tests see
        // the rail as it stands after its first events.
        QCoreApplication::processEvents();
    }
    // Looks a child up by object name and type, and returns null when there is none. The gates
    // test relies on that null to prove that a control was not created.
    template<typename T>
    T *part(const char *key) const
    {
        return inspector->findChild<T *>(QString::fromLatin1(key));
    }

    // Declared ahead of the window on purpose. Members are destroyed in reverse order, so the
    // window and its child widgets go first and the coordinator they point to goes last.
    PanelAskCoordinator coordinator;
    QWidget window;
    CompassInspector *inspector;
    std::optional<QString> unsaved;
};

// Copies the signed-in user, replaces the whole "nav" object with the two flags and sets the copy
// as the new user. Other nav entries are lost in the copy. Call it before building an inspector,
// as the tests here do.
void setGates(CompassFixture &f, bool compass, bool panels)
{
    auto user = std::make_shared<boost::json::object>(*f.session.api->user());
    (*user)["nav"]
        = boost::json::object {{"tolvin_ai_enabled", compass}, {"panels_enabled", panels}};
    f.session.api->connection().setUser(user);
}

} // namespace

class CompassRailTest : public QObject {
    Q_OBJECT

private slots:
    void offeredScopes()
    {
        // The arguments are the Compass gate, the panels gate, the page's scope and the current
        // scope. A current scope that differs from the page's gets its own entry, so AAPL with
        // MSFT gives four labels, while AAPL with AAPL or with General gives three.
        const CompassScope aapl = CompassScope::ticker(QStringLiteral("AAPL"));
        const CompassScope msft = CompassScope::ticker(QStringLiteral("MSFT"));
        QCOMPARE(labelsOf(compassOfferedScopes(true, true, aapl, CompassScope::general())),
            QStringList({"General", "$AAPL", "This panel"}));
        QCOMPARE(labelsOf(compassOfferedScopes(true, true, aapl, msft)),
            QStringList({"General", "$AAPL", "$MSFT", "This panel"}));
        QCOMPARE(labelsOf(compassOfferedScopes(true, true, aapl, aapl)),
            QStringList({"General", "$AAPL", "This panel"}));
        // Without the Compass gate both tickers and General disappear and only the panel scope is
        // left; without either gate the list is empty.
        QCOMPARE(
            labelsOf(compassOfferedScopes(false, true, aapl, msft)), QStringList({"This panel"}));
        QVERIFY(compassOfferedScopes(false, false, aapl, msft).isEmpty());
    }

    void gates_data()
    {
        QTest::addColumn<bool>("compass");
        QTest::addColumn<bool>("panels");
        QTest::addColumn<QString>("shown");
        // Compass wins when both gates are open, so the first two rows expect the same body. The
        // panel Ask takes the rail over only when Compass is off.
        QTest::newRow("both") << true << true << "compass-body";
        QTest::newRow("Compass only") << true << false << "compass-body";
        QTest::newRow("panels only") << false << true << "panel-ask-inspector";
        QTest::newRow("neither") << false << false << "compass-unavailable";
    }
    void gates()
    {
        QFETCH(bool, compass);
        QFETCH(bool, panels);
        QFETCH(QString, shown);
        CompassFixture f;
        // The gates are set before the Rail exists, so the inspector is constructed with the flags
        // of this row.
        setGates(f, compass, panels);
        Rail rail(f);
        QWidget *body = rail.inspector->findChild<QWidget *>(shown);
        QVERIFY(body);
        QVERIFY(body->isVisible());
        // The sessions button depends on Compass alone, whereas the scope control is there as soon
        // as one of the two gates is open.
        QCOMPARE(rail.part<QWidget>("compass-sessions-button") != nullptr, compass);
        QCOMPARE(rail.part<QWidget>("compass-scope") != nullptr, compass || panels);
        if (shown == u"compass-unavailable")
            QCOMPARE(rail.part<StyledText>("compass-unavailable")->text(),
                "OrvexTolvin Compass is unavailable for this account.");
    }

    // Return on spaces sends nothing and keeps them; a question empties the box and asks.
    void askBox()
    {
        CompassFixture f;
        Rail rail(f, CompassScope::ticker(QStringLiteral("ALPN")));
        // The scope change finishes after the constructor returns. Typing before it is done could
        // mix the draft with the reset that a scope change brings.
        QVERIFY(f.until([&] { return f.sessions->scope().key() == u"ticker:ALPN"; }));
        auto *line = qobject_cast<QLineEdit *>(rail.inspector->askBox()->editor());
        // The placeholder uses the bare symbol, unlike the scope label, which would read $ALPN.
        QCOMPARE(line->placeholderText(), "Ask about ALPN…");
        QTest::keyClicks(line, QStringLiteral("   "));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(line->text(), "   ");
        // Spaces are no draft either: the inspector must not report unsaved work for them.
        QVERIFY(!rail.unsaved);
        QCOMPARE(f.questions().size(), 0);
        // Removes the spaces left by the refused Return, so that the question is typed into an
        // empty box.
        line->clear();
        QTest::keyClicks(line, QStringLiteral("Why did orders rise?"));
        QCOMPARE(rail.unsaved, "Text typed in the OrvexTolvin Compass ask box");
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(line->text().isEmpty());
        QVERIFY(!rail.unsaved);
        // Waits for both the end of sending and a stored session, since the question count and the
        // visible thread are only settled once the answer is complete.
        QVERIFY(f.until([&] { return !f.sessions->sending() && f.sessions->session(); }));
        QCOMPARE(f.questions().size(), 1);
        QVERIFY(rail.part<AskThread>("compass-thread")->isVisible());

        // A new page scope empties the box at once and follows after the frame.
        QTest::keyClicks(line, QStringLiteral("draft"));
        rail.inspector->setPageScope(CompassScope::ticker(QStringLiteral("MSFT")));
        QVERIFY(line->text().isEmpty());
        QVERIFY(f.until([&] { return f.sessions->scope().key() == u"ticker:MSFT"; }));
    }

    // Pins take only operations that add to a panel; anything else is refused unsent.
    void pinOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("sent");
        // Operations are kept as JSON text because pinned() splices them in as they are, and the
        // same text is parsed again to compare with what was sent.
        QTest::newRow("create_table")
            << R"({"op": "create_table", "widget": {"title": "Orders"}})" << true;
        QTest::newRow("create_stock_chart")
            << R"({"op": "create_stock_chart", "widget": {"symbol": "ALPN"}})" << true;
        QTest::newRow("create_screen_definition")
            << R"({"op": "create_screen_definition", "widget": {"title": "Growth"}})" << true;
        // A create_ prefix is not enough to be accepted. This known analysis kind passes, while
        // create_anything in the last row is refused.
        QTest::newRow("create_<analysis kind>")
            << R"({"op": "create_earnings_quality", "widget": {"symbol": "ALPN"}})" << true;
        QTest::newRow("add_companies") << R"({"op": "add_companies", "symbols": ["ALPN"]})" << true;
        QTest::newRow("add_stock_sections")
            << R"({"op": "add_stock_sections", "symbols": ["ALPN"], "section": "financials"})"
            << true;
        QTest::newRow("delete_tab") << R"({"op": "delete_tab"})" << false;
        QTest::newRow("archive_tab") << R"({"op": "archive_tab"})" << false;
        QTest::newRow("rename_tab") << R"({"op": "rename_tab", "title": "x"})" << false;
        QTest::newRow("update_table") << R"({"op": "update_table", "widget_id": "w"})" << false;
        QTest::newRow("create_alert") << R"({"op": "create_alert", "rule": {}})" << false;
        // An answer may not carry create_tab itself, although the New panel target sends that
        // operation on its own account, as newPanelSendsTwoOperations shows.
        QTest::newRow("create_tab from an answer") << R"({"op": "create_tab"})" << false;
        QTest::newRow("remove_widget") << R"({"op": "remove_widget", "widget_id": "w"})" << false;
        QTest::newRow("create_ of an unknown kind") << R"({"op": "create_anything"})" << false;
    }
    // Beside other pages the rail is made before the Panels page: the panel scope waits for that
    // page's coordinator instead of reaching for one that is not there, and then shows its Ask.
    void thePanelScopeWaitsForThePanelsCoordinator()
    {
        CompassFixture f;
        setGates(f, true, true);
        QWidget window;
        // The coordinator is left out here, which stands for a rail made while the Panels page
        // does not exist yet.
        auto *inspector = new CompassInspector({.sessions = f.sessions.get(),
                                                   .workspace = f.workspace.get(),
                                                   .pageScope = CompassScope::panel()},
            f.clock, &window);
        window.resize(420, 760);
        window.show();
        test::await(f.sessions->selectScope(CompassScope::panel()));
        QCoreApplication::processEvents();
        const QString panelAsk = QStringLiteral("panel-ask-inspector");
        // The panel scope is already selected at this point, so the missing widget shows that the
        // rail waits rather than that it is in another scope.
        QVERIFY(!inspector->findChild<QWidget *>(panelAsk));
        // This second rail is needed for its coordinator only. The final check still looks inside
        // the first inspector, which has to pick the coordinator up through the shared sessions
        // object.
        Rail rail(f);
        f.sessions->setPanelAsk(&rail.coordinator);
        // Leaving the panel scope and coming back makes the first rail go through a scope change
        // with the coordinator now in place.
        test::await(f.sessions->selectScope(CompassScope::general()));
        test::await(f.sessions->selectScope(CompassScope::panel()));
        QTRY_VERIFY(inspector->findChild<QWidget *>(panelAsk));
    }

    void pinOperations()
    {
        QFETCH(QString, operation);
        QFETCH(bool, sent);
        CompassFixture f;
        f.load();
        // The id and the title are read before pinning, so the expected message does not depend on
        // what the command changes in the workspace.
        const QString active = *f.workspace->activeTabId();
        const QString title = f.workspace->activeTab()->title();
        CompassPinActions pin(
            pinned(operation.toUtf8().constData()), *f.workspace, [] { return true; });
        pin.pin(active);
        // A message is required as well, because not being busy does not by itself tell a finished
        // pin from one that has no result yet.
        QVERIFY(f.until([&] { return !pin.busy() && !pin.message().isEmpty(); }));
        // A refused operation must leave the count at 0, so the refusal comes from the client and
        // not from a server answer.
        QCOMPARE(f.count("commands"), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(pin.message(), kCompassPinRefused);
            return;
        }
        QCOMPARE(pin.message(), "Pinned to " + title);
        const boost::json::object body = f.body("commands", 0);
        QCOMPARE(body.at("operations").as_array().size(), 1u);
        // Compares parsed values, which proves that the operation travels unchanged, with no
        // fields added or dropped on the way.
        QCOMPARE(body.at("operations").as_array()[0], boost::json::parse(operation.toStdString()));
    }

    void newPanelSendsTwoOperations()
    {
        CompassFixture f;
        f.load();
        CompassPinActions pin(pinned(R"({"op": "add_companies", "symbols": ["ALPN"]})"),
            *f.workspace, [] { return true; });
        // The target list begins with the active panel and ends with New panel. The second item of
        // each pair is the value that pin() takes.
        QCOMPARE(
            pin.targets().last(), std::make_pair(QStringLiteral("New panel"), kCompassPinNewPanel));
        QVERIFY(pin.targets().first().first.startsWith("Active panel · "));
        pin.pin(kCompassPinNewPanel);
        QVERIFY(f.until([&] { return !pin.busy() && !pin.message().isEmpty(); }));
        // Both operations are read from command 0: the new panel and its content travel in one
        // command, with create_tab in front.
        const boost::json::array operations = f.body("commands", 0).at("operations").as_array();
        QCOMPARE(operations.size(), 2u);
        QCOMPARE(operations[0],
            boost::json::parse(R"({"op": "create_tab", "title": "OrvexTolvin Compass evidence"})"));
        QCOMPARE(pin.message(), "Pinned to OrvexTolvin Compass evidence");
    }

    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("message");
        // The when column picks the obstacle that the test sets up, and the message column holds
        // the refusal that this obstacle must produce.
        QTest::newRow("another command queued")
            << "busy"
            << "Finish the pending panel command before pinning.";
        QTest::newRow("conversation changed")
            << "stale"
            << "Conversation changed. Reopen its evidence to pin.";
        QTest::newRow("panel gone") << "gone"
                                    << "This panel is no longer available.";
    }
    void refusedBeforeAnyRequest()
    {
        QFETCH(QString, when);
        QFETCH(QString, message);
        CompassFixture f;
        f.load();
        bool current = when != u"stale";
        // The last argument tells the pin whether its conversation is still the current one. In
        // the stale row it returns false from the start.
        CompassPinActions pin(pinned(R"({"op": "add_companies", "symbols": ["ALPN"]})"),
            *f.workspace, [&current] { return current; });
        // Kept outside the if block so that the rename task stays alive until the end of the test
        // instead of being destroyed while its command is pending.
        std::optional<QCoro::Task<PanelCommandOutcome>> blocker;
        int before = 0;
        if (when == u"busy") {
            // The server applies the rename but holds its answer back. The command is therefore
            // counted while the workspace still regards it as pending, which is the state that
            // this row needs.
            f.panels().withholdAnswersAfterApplying(1);
            blocker = f.workspace->renameTab(f.tabId(1), QStringLiteral("Blocker"));
            QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
            before = 1;
            // The menu is closed to it; a pin asked for anyway is refused.
            QVERIFY(!pin.findChild<QAbstractButton *>("compass-pin-to-panel")->isEnabled());
        }
        pin.pin(when == u"gone" ? QStringLiteral("00000000-0000-4000-8000-000000000000")
                                : *f.workspace->activeTabId());
        QVERIFY(f.until([&] { return !pin.busy(); }));
        QCOMPARE(pin.message(), message);
        // Only the blocker's own command may be there: 1 in the busy row and 0 in the other two.
        QCOMPARE(f.count("commands"), before);
        f.workspace->dispose();
    }

    void undoShowsThenGoes()
    {
        CompassFixture f;
        f.load();
        // The window has to be shown, because isVisible() is false for a child whose parent is
        // hidden and the checks on Undo would then prove nothing.
        QWidget window;
        auto *pin = new CompassPinActions(
            pinned(R"({"op": "add_companies", "symbols": ["ALPN"]})"), *f.workspace,
            [] { return true; }, &window);
        window.show();
        auto *undo = pin->findChild<QAbstractButton *>("compass-pin-undo");
        QVERIFY(!undo->isVisible());
        pin->pin(*f.workspace->activeTabId());
        QVERIFY(f.until([&] { return !pin->busy() && !pin->message().isEmpty(); }));
        QVERIFY(undo->isVisible());
        pin->undo();
        QVERIFY(f.until([&] { return pin->message() == u"Pin undone."; }));
        QVERIFY(!undo->isVisible());

        // Once another command is the one Undo reverts, the pin offers none.
        pin->pin(*f.workspace->activeTabId());
        // Waits for the text "Pinned" and not just for some message, because "Pin undone." is
        // still there from the step before and would end the wait too early.
        QVERIFY(f.until([&] { return !pin->busy() && pin->message().startsWith("Pinned"); }));
        QVERIFY(undo->isVisible());
        // An unrelated rename becomes the newest command. Undo would now revert that rename and
        // not the pin, so the button has to go.
        test::await(f.workspace->renameTab(f.tabId(0), QStringLiteral("Renamed")));
        QVERIFY(f.until([&] { return !undo->isVisible(); }));
    }

    void sessionsDialog()
    {
        CompassFixture f;
        Rail rail(f);
        rail.inspector->openSessions();
        QVERIFY(f.until([&] { return f.sessions->sessions().size() == 2; }));
        // Searched from the window rather than the inspector, since the list need not be a child
        // of the rail that opened it.
        auto *list = rail.window.findChild<CompassSessionsList *>();
        QVERIFY(list);
        // Export is disabled because no conversation is open yet.
        QVERIFY(!list->findChild<QAbstractButton *>("compass-sessions-export")->isEnabled());
        const QString id = f.sessions->sessions().first().id();
        list->openSession(id);
        QVERIFY(f.until([&] { return f.sessions->session() && !f.sessions->loading(); }));
        QCOMPARE(f.sessions->session()->id(), id);
    }

    // Not a check: the rail at 360 and 560 px, an answer with pins, the sessions dialog and the
    // off-topic notice, light and dark.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("compass-rail")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Lives for one pass of the loop and comes before the fixture and the rail, so that
            // the widgets are built under the mode being pictured.
            const test::PictureDisplayMode palette(mode);
            const QString name = displayModeName(mode);
            CompassFixture f;
            f.load();
            Rail rail(f, CompassScope::ticker(QStringLiteral("ALPN")));
            QVERIFY(f.until([&] { return f.sessions->scope().key() == u"ticker:ALPN"; }));
            // Tokens come 30 ms apart, which leaves time to grab the window in the middle of an
            // answer. The send is spawned, not awaited, for the same reason, and the pace drops to
            // 1 ms after the picture.
            sample::SampleAsk::of(f.session.backend).setTokenPaceMs(30);
            spawn(f.sessions.get(), f.sessions->send(QStringLiteral("Is the backlog growing?")),
                ignoreFailure);
            QVERIFY(f.until([&] { return f.sessions->thread().snapshot().text.size() > 40; }));
            QVERIFY(rail.window.grab().save(folder + "streaming-" + name + ".png"));
            sample::SampleAsk::of(f.session.backend).setTokenPaceMs(1);
            QVERIFY(f.until([&] { return !f.sessions->sending(); }));
            auto *pin = rail.inspector->findChild<CompassPinActions *>();
            QVERIFY(pin);
            pin->pin(*f.workspace->activeTabId());
            QVERIFY(f.until([&] { return !pin->busy() && !pin->message().isEmpty(); }));
            QTest::qWait(50);
            for (const int width : {360, 560}) {
                rail.window.resize(width, 760);
                rail.inspector->resize(width, 760);
                QTest::qWait(50);
                QVERIFY(rail.window.grab().save(
                    folder + QStringLiteral("answer-%1-%2.png").arg(width).arg(name)));
            }
            rail.inspector->openSessions();
            QVERIFY(f.until([&] { return f.sessions->sessions().size() >= 2; }));
            QTest::qWait(50);
            QVERIFY(rail.window.grab().save(folder + "sessions-" + name + ".png"));
            // Closes the sessions dialog if there is one; otherwise it would cover the off-topic
            // notice in the next picture.
            if (auto *overlay = rail.window.findChild<ModalOverlay *>())
                overlay->finish(ModalOverlay::dismissed);
            f.runAndWait(f.sessions->selectScope(CompassScope::general()));
            f.ask(QStringLiteral("Write a poem about spring"));
            QTest::qWait(50);
            QVERIFY(rail.window.grab().save(folder + "off-topic-" + name + ".png"));
        }
    }
};

ORVEX_TEST_MAIN(CompassRailTest)
#include "tst_compass_rail.moc"
