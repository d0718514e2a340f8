/*
 * Drives detail windows from both ends of one channel name: the main engine asks the host to open,
 * update and close windows, and each window's own engine asks for its state, locks and stock
 * choices. DetailHost stands in for the UI program on both ends, recording what the host sends and
 * supplying answers. Messages cross the event loop, so expected ones are polled for, while absent
 * ones are given a short real wait before the check. Delays that belong to the host run on the
 * fixture's clock and pass when a test advances it.
 */
#include "engine/platform_exception.h"
#include "host/detail_window_entry.h"
#include "host/detail_window_manager.h"
#include "host/host_window.h"
#include "host/main_window.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::test;
using Kind = engine::MethodResult::Kind;

namespace {

const QString kChannel = QStringLiteral("orvextolvin/detail_windows");

// Entries in `extra` replace those of the same key, so spec("dw-1", {{"ticker", "MRDN"}}) differs
// from the default in its ticker alone. The null frame and display are present on purpose: the
// tests compare whole maps with what the host hands back.
QVariantMap spec(const QString &id, QVariantMap extra = {})
{
    QVariantMap map {{"id", id}, {"card", "valuation"}, {"title", "Valuation"}, {"ticker", "KSTL"},
        {"locked", false}, {"min_width", 560}, {"default_width", 640}, {"min_height", 320},
        {"default_height", 720}, {"frame", QVariant()}, {"display", QVariant()}};
    map.insert(extra);
    return map;
}

// The host with the main engine's and every detail engine's side of the channel.
struct DetailHost {
    // The hook goes onto the current TestProgram, so init() must have installed one first, and it
    // must be set before the first open. It cuts the prefix off the engine's name, turning
    // "detail_window_dw-1" into "dw-1", the key the tests use. It captures `this`, so a DetailHost
    // must not be moved.
    explicit DetailHost(QString settings = {}) : host(std::move(settings))
    {
        TestProgram::current().detailWindowMain = [this](engine::Engine &engine) {
            engines[engine.name().mid(QStringLiteral("detail_window_").size())]
                = std::make_unique<AppChannel>(engine, kChannel);
        };
    }

    engine::MethodResult open(const QVariantMap &window, QVariantMap extra = {})
    {
        // `extra` holds what travels beside the window, such as "session" or "focus". Changes to
        // the window's own fields belong in spec().
        extra.insert("window", window);
        return main.call("open", extra);
    }
    host::DetailWindowEntry &entry(const QString &id)
    {
        // at() throws for an id that is not open. The reference is good only while that window is
        // open.
        return *host.delegate().detailWindows()->windows().at(id);
    }
    // Filters what the main engine's side has received, in order of arrival. The list is a copy,
    // so polling has to call this again.
    QList<engine::MethodCall> reports(const QString &method) const
    {
        QList<engine::MethodCall> found;
        for (const engine::MethodCall &call : main.calls) {
            if (call.method == method)
                found << call;
        }
        return found;
    }

    // Keyed by window id and filled by the hook as engines start. Closing a window does not remove
    // its entry here.
    std::map<QString, std::unique_ptr<AppChannel>> engines;
    HostFixture host;
    // Must be declared after `host`, from which it is initialised.
    AppChannel &main = host.main(kChannel);
};

} // namespace

// Detail windows: one window and engine per window the main engine opens, placed, titled and
// closed by the host, with moves, closes, locks and stock choices reported back.
class DetailWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestProgram::install(); }

    void openRunsAnEngineAndCloseReportsIt()
    {
        DetailHost detail;
        const QVariantMap session {{"origin", "http://127.0.0.1:8765"}, {"user", "ada"}};
        QCOMPARE(detail.open(spec("dw-1"), {{"session", session}}).value, QVariant(true));

        host::DetailWindowEntry &entry = detail.entry("dw-1");
        QCOMPARE(entry.engine()->name(), "detail_window_dw-1");
        QCOMPARE(entry.window()->windowTitle(), "Valuation · KSTL");
        QCOMPARE(entry.window()->size(), QSize(640, 720));
        QCOMPARE(entry.window()->minimumSize(), QSize(560, 320));
        QVERIFY(entry.window()->isVisible());
        // One report at once, without waiting for the window to settle.
        QTRY_COMPARE(detail.reports("frameChanged").size(), 1);
        const QVariantMap report = detail.reports("frameChanged").front().arguments.toMap();
        QCOMPARE(report.value("id"), "dw-1");
        // The window system may choose the position, so x and y are compared with the real
        // geometry, while the size must be the spec's 640 by 720. The report carries all four as
        // doubles.
        const QRect geometry = entry.window()->geometry();
        QCOMPARE(report.value("frame"),
            QVariant(QVariantMap {{"x", double(geometry.x())}, {"y", double(geometry.y())},
                {"width", 640.0}, {"height", 720.0}}));
        QVERIFY(report.contains("display"));

        AppChannel &window = *detail.engines.at("dw-1");
        const QVariantMap state = window.call("getState").value.toMap();
        QCOMPARE(state.value("window").toMap(), spec("dw-1"));
        QCOMPARE(state.value("session").toMap(), session);

        // The pointer turns null when the engine is destroyed, which is how the test sees that
        // closing the window ends its engine too. The report can come before that, hence settle()
        // ahead of the last two checks.
        QPointer<engine::Engine> engine = entry.engine();
        QCOMPARE(window.call("close").value, QVariant());
        QTRY_COMPARE(detail.reports("windowClosed").size(), 1);
        QCOMPARE(detail.reports("windowClosed").front().arguments,
            QVariant(QVariantMap {{"id", "dw-1"}}));
        settle();
        QVERIFY(!engine);
        QVERIFY(detail.host.delegate().detailWindows()->windows().empty());
    }

    void unusableOpensAreRefused_data()
    {
        QTest::addColumn<QVariant>("window");
        QTest::newRow("no window") << QVariant();
        QTest::newRow("window not a map") << QVariant("dw-1");
        QTest::newRow("no id") << QVariant(QVariantMap {{"title", "Valuation"}});
        QTest::newRow("empty id") << QVariant(QVariantMap {{"id", ""}});
        QTest::newRow("id not text") << QVariant(QVariantMap {{"id", 7}});
    }
    void unusableOpensAreRefused()
    {
        // Every row sends a valid session along with its unusable window. The session must still
        // be unset afterwards, so a refused open leaves no trace of its other arguments.
        QFETCH(QVariant, window);
        DetailHost detail;
        QCOMPARE(
            detail.main
                .call("open",
                    QVariantMap {{"window", window}, {"session", QVariantMap {{"user", "ada"}}}})
                .value,
            QVariant(false));
        QVERIFY(detail.host.delegate().detailWindows()->windows().empty());
        QVERIFY(!detail.host.delegate().detailWindows()->session());
    }

    void anEngineThatDoesNotStartOpensNothing()
    {
        // Replaces the program that init() installed. The expected warning is part of the test: Qt
        // Test fails it if the message does not appear.
        TestProgram::install(false);
        DetailHost detail;
        QTest::ignoreMessage(
            QtWarningMsg, "Detail window dw-1 could not start its entry point detailWindowMain.");
        QCOMPARE(detail.open(spec("dw-1")).value, QVariant(false));
        QVERIFY(detail.host.delegate().detailWindows()->windows().empty());
    }

    void openingAnOpenWindowUpdatesItInPlace()
    {
        DetailHost detail;
        detail.open(spec("dw-1"));
        host::DetailWindowEntry &entry = detail.entry("dw-1");
        const QRect before = entry.window()->geometry();
        // The new default width of 900 must not resize the open window, since default sizes count
        // only when a window is created. The ticker does change the title.
        const QVariantMap changed = spec("dw-1", {{"ticker", "MRDN"}, {"default_width", 900}});

        QCOMPARE(detail.open(changed, {{"focus", false}}).value, QVariant(true));
        QCOMPARE(detail.host.delegate().detailWindows()->windows().size(), 1u);
        QCOMPARE(entry.window()->windowTitle(), "Valuation · MRDN");
        QCOMPARE(entry.window()->geometry(), before);
        AppChannel &window = *detail.engines.at("dw-1");
        // Comparing the whole list also shows that no "sessionChanged" went out: neither open had
        // a session, so nothing changed.
        QTRY_COMPARE(window.methods(), QStringList {"update"});
        QCOMPARE(window.calls.front().arguments, QVariant(QVariantMap {{"window", changed}}));

        // "update" retitles too; an unknown id is ignored.
        detail.main.call("update", QVariantMap {{"window", spec("dw-1", {{"ticker", ""}})}});
        QCOMPARE(entry.window()->windowTitle(), "Valuation");
        // For an id that is not open, "update" answers null like a successful one and must not
        // create a window, so the count stays at 1.
        QCOMPARE(
            detail.main.call("update", QVariantMap {{"window", spec("dw-9")}}).value, QVariant());
        QCOMPARE(detail.host.delegate().detailWindows()->windows().size(), 1u);
    }

    void windowsWithoutAFrameCascade()
    {
        DetailHost detail;
        // None of these specs has a frame, so each window is placed 24 points right and down of
        // the one before: the third lies 48 from the first.
        for (const QString id : {"dw-1", "dw-2", "dw-3"})
            detail.open(spec(id));
        const QPoint first = detail.entry("dw-1").window()->geometry().topLeft();
        QCOMPARE(detail.entry("dw-2").window()->geometry().topLeft(), first + QPoint(24, 24));
        QCOMPARE(detail.entry("dw-3").window()->geometry().topLeft(), first + QPoint(48, 48));
    }

    void theSessionGoesToEveryWindowWhenItChanges()
    {
        DetailHost detail;
        const QVariantMap session {{"user", "ada"}};
        detail.open(spec("dw-1"), {{"session", session}});
        detail.open(spec("dw-2"), {{"session", session}});
        AppChannel &first = *detail.engines.at("dw-1");
        // The second open carried an equal session, which is no change. Something that should not
        // arrive cannot be polled for, so a short wait gives a stray message time to show up.
        QTest::qWait(10);
        QVERIFY(!first.methods().contains("sessionChanged"));

        detail.main.call("sessionChanged", QVariantMap {{"session", session}});
        QTest::qWait(10);
        QVERIFY(!first.methods().contains("sessionChanged"));

        // "open" without a session clears it, and every window hears of it.
        detail.open(spec("dw-3"));
        QTRY_COMPARE(first.methods().count("sessionChanged"), 1);
        QTRY_COMPARE(detail.engines.at("dw-2")->methods().count("sessionChanged"), 1);
        QCOMPARE(first.call("getState").value.toMap().value("session"), QVariant());

        // From none to an empty map is a change too.
        detail.main.call("sessionChanged", QVariantMap {{"session", QVariantMap()}});
        QTRY_COMPARE(first.methods().count("sessionChanged"), 2);
    }

    void movesAreReportedOnceTheWindowIsStill()
    {
        DetailHost detail;
        detail.open(spec("dw-1"));
        host::HostWindow *window = detail.entry("dw-1").window();
        QTRY_COMPARE(detail.reports("frameChanged").size(), 1);
        // The window system's notifications of the first showing, and their report.
        QTest::qWait(20);
        // 400 ms is longer than the 300 ms a window must be still, so a report pending from the
        // first showing goes out now and is counted in `before`, not mistaken for one from the
        // moves below.
        detail.host.clock.advance(Millis(400));
        QTest::qWait(20);
        const qsizetype before = detail.reports("frameChanged").size();

        // The moves cover 2000 ms, far more than the 300 ms wait, but come 100 ms apart, so each
        // one starts the wait again. The clock advances before the move, so the wait begins in
        // full at the last step: 299 ms later there is still no report, and 1 ms more brings
        // exactly one.
        for (int step = 0; step < 20; ++step) {
            detail.host.clock.advance(Millis(100));
            window->move(window->pos() + QPoint(5, 3));
            QCoreApplication::processEvents();
        }
        QTest::qWait(10);
        QCOMPARE(detail.reports("frameChanged").size(), before);
        detail.host.clock.advance(Millis(299));
        QTest::qWait(10);
        QCOMPARE(detail.reports("frameChanged").size(), before);
        detail.host.clock.advance(Millis(1));
        QTRY_COMPARE(detail.reports("frameChanged").size(), before + 1);
        const QVariantMap frame
            = detail.reports("frameChanged").back().arguments.toMap().value("frame").toMap();
        // The single report has to carry the position after the last move, not the one that
        // started the wait.
        QCOMPARE(frame.value("x").toDouble(), double(window->geometry().x()));
    }

    void framesComeBackAfterARestart()
    {
        QTemporaryDir folder;
        const QString settings = folder.filePath("host.ini");
        QVariantMap saved;
        {
            // The block destroys the first host before the second opens the same settings file, as
            // a restart would.
            DetailHost first(settings);
            first.open(spec("dw-1"));
            first.entry("dw-1").window()->setGeometry(QRect(130, 90, 700, 500));
            QCoreApplication::processEvents();
            first.host.clock.advance(Millis(300));
            // The report from opening the window, with width 640, may still be the latest, so the
            // test polls for the new width instead of counting reports. Before the first report it
            // yields null, which simply fails the comparison and is tried again.
            const auto lastWidth = [&first] {
                const QList<engine::MethodCall> reports = first.reports("frameChanged");
                return reports.isEmpty()
                    ? QVariant()
                    : reports.back().arguments.toMap().value("frame").toMap().value("width");
            };
            QTRY_COMPARE(lastWidth(), QVariant(700.0));
            const QVariantMap report = first.reports("frameChanged").back().arguments.toMap();
            // Built from the reported frame and display, not from the numbers set above, so the
            // report's format has to be one that "open" can read back.
            saved = spec(
                "dw-1", {{"frame", report.value("frame")}, {"display", report.value("display")}});
            // Quitting closes the window without a report, so it stays in the saved list.
            first.main.calls.clear();
            first.host.delegate().mainWindow()->close();
            QTRY_VERIFY(first.host.delegate().detailWindows()->windows().empty());
            QTest::qWait(10);
            QVERIFY(first.reports("windowClosed").isEmpty());
        }
        DetailHost next(settings);
        next.open(saved, {{"focus", false}});
        QCOMPARE(next.entry("dw-1").window()->geometry(), QRect(130, 90, 700, 500));
    }

    void locksAreRelayedUnchanged()
    {
        DetailHost detail;
        detail.open(spec("dw-1"));
        AppChannel &window = *detail.engines.at("dw-1");
        const QVariantMap locked = spec("dw-1", {{"locked", true}, {"ticker", "MRDN"}});
        detail.main.answer("setLocked", [&locked](const QVariant &) { return QVariant(locked); });

        // The request travels from the window to the host to the main engine, and the answer
        // returns the same way unaltered. On the way out the host adds the id, since the window
        // sends just the wanted state.
        QCOMPARE(window.call("setLocked", QVariantMap {{"locked", true}}).value, QVariant(locked));
        QCOMPARE(detail.reports("setLocked").back().arguments,
            QVariant(QVariantMap {{"id", "dw-1"}, {"locked", true}}));
        // The host also takes the answer as the window's new spec, hence the new ticker in the
        // title. The window gets that spec as its answer, so no separate "update" is sent to it.
        QCOMPARE(detail.entry("dw-1").window()->windowTitle(), "Valuation · MRDN");
        QCOMPARE(detail.entry("dw-1").spec(), locked);
        QVERIFY(!window.methods().contains("update"));

        detail.main.answer("setLocked", [](const QVariant &) -> QVariant {
            throw engine::PlatformException("locked_elsewhere", "Another window holds it.");
        });
        // "yes" is not a boolean and is passed on as false, not converted to true. The exception
        // thrown on the main side must reach the window with its code and message intact.
        const engine::MethodResult error
            = window.call("setLocked", QVariantMap {{"locked", "yes"}});
        QCOMPARE(detail.reports("setLocked").back().arguments.toMap().value("locked"), false);
        QCOMPARE(error.kind, Kind::Error);
        QCOMPARE(error.errorCode, "locked_elsewhere");
        QCOMPARE(error.errorMessage, "Another window holds it.");
    }

    void stockChoicesAreCheckedThenRelayed_data()
    {
        QTest::addColumn<QVariant>("symbol");
        QTest::addColumn<QVariant>("mainAnswer");
        QTest::addColumn<bool>("asksMain");
        QTest::addColumn<bool>("reply");
        QTest::newRow("opened") << QVariant("kstl") << QVariant(true) << true << true;
        QTest::newRow("refused by the main window")
            << QVariant("KSTL") << QVariant(false) << true << false;
        // QVariant would convert the text "yes" to true, so this row needs the host to check the
        // answer's type.
        QTest::newRow("answer not a boolean")
            << QVariant("KSTL") << QVariant("yes") << true << false;
        // In the rows refused by the host, the main engine would have answered true. A false reply
        // can therefore come only from the host's own check, and asksMain confirms that nothing
        // was relayed.
        QTest::newRow("empty") << QVariant("") << QVariant(true) << false << false;
        QTest::newRow("too long") << QVariant(QString(25, 'K')) << QVariant(true) << false << false;
        QTest::newRow("not text") << QVariant(5) << QVariant(true) << false << false;
    }
    void stockChoicesAreCheckedThenRelayed()
    {
        QFETCH(QVariant, symbol);
        QFETCH(QVariant, mainAnswer);
        QFETCH(bool, asksMain);
        QFETCH(bool, reply);
        DetailHost detail;
        detail.open(spec("dw-1"));
        detail.main.answer("selectStock", [mainAnswer](const QVariant &) { return mainAnswer; });
        AppChannel &window = *detail.engines.at("dw-1");
        QCOMPARE(
            window.call("selectStock", QVariantMap {{"symbol", symbol}}).value, QVariant(reply));
        QCOMPARE(detail.reports("selectStock").size(), asksMain ? 1 : 0);
        // The symbol is relayed as it was given: lower-case "kstl" is not changed to upper case on
        // the way.
        if (asksMain)
            QCOMPARE(detail.reports("selectStock").front().arguments,
                QVariant(QVariantMap {{"symbol", symbol}}));
    }

    void signOutClosesAndReportsEveryWindow()
    {
        DetailHost detail;
        for (const QString id : {"dw-1", "dw-2", "dw-3"})
            detail.open(spec(id));
        detail.main.call("displayModeChanged");
        for (const auto &[id, window] : detail.engines)
            QTRY_VERIFY(window->methods().contains("displayModeChanged"));

        // Unlike quitting the host, closing everything on request reports each window, so three
        // reports are due for three windows.
        QCOMPARE(detail.main.call("closeAll").value, QVariant());
        QTRY_COMPARE(detail.reports("windowClosed").size(), 3);
        settle();
        QVERIFY(detail.host.delegate().detailWindows()->windows().empty());
    }

    void unknownCallsAreNotImplemented()
    {
        DetailHost detail;
        detail.open(spec("dw-1"));
        QCOMPARE(detail.main.call("reopen").kind, Kind::NotImplemented);
        AppChannel &window = *detail.engines.at("dw-1");
        QCOMPARE(window.call("resize").kind, Kind::NotImplemented);
        // Without a pressed button there is no drag to start.
        QCOMPARE(window.call("startDrag").value, QVariant());
    }
};

ORVEX_TEST_MAIN(DetailWindowsTest)
#include "tst_detail_windows.moc"
