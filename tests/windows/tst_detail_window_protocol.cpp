/*
 * Runs the detail window protocol in one process: a controller on the main engine, HostRelay in
 * the host's place, and one further engine per window. Calls from the controller reach
 * HostRelay::fromMain, which starts, updates or closes windows; calls from a window are answered
 * from the relay's own state or passed on to the controller. Protocol ties these together and
 * keeps the saved window list in memory, so a test can fill it before the first open and read it
 * afterwards. Messages cross the channels asynchronously, which is why window state is checked
 * with waiting macros, while the controller's own calls are awaited.
 */
#include "app/core/external_opener.h"
#include "app/core/host_values.h"
#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/display_controller.h"
#include "app/ui/styled_text.h"
#include "app/windows/detail_window_app.h"
#include "app/windows/detail_window_content.h"
#include "app/windows/detail_window_controller.h"
#include "app/windows/detail_window_host.h"
#include "app/windows/detail_window_title_bar.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <boost/json.hpp>

#include <map>

using namespace orvex;

namespace {

using Side = engine::BinaryMessenger::Side;

// One detail window as the host keeps it: its spec and its own engine running the program.
struct HostedWindow {
    // This copy is what getState hands to the window. It is replaced by a repeated open, by an
    // update and by a map answered to setLocked.
    QVariantMap spec;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::MethodChannel> channel;
    // A plain pointer that this struct does not delete. It is set at the end of startWindow and is
    // of no use once the entry has been erased.
    DetailWindowApp *app = nullptr;
};

// Stands in for the native host between the main engine and the window engines: keeps the
// session and the specs, starts one engine per window, and relays locks and stock choices.
class HostRelay {
public:
    // The main channel and the window channels share one name; the messenger each is built on
    // keeps them apart. The handler captures this, so the relay must not move.
    HostRelay(engine::Engine &main, std::function<DetailWindowApp *(engine::Engine &)> start)
        : _main(main.messenger(), Side::Host, DetailWindowHost::kChannel), _start(std::move(start))
    {
        _main.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            co_return fromMain(std::move(call));
        });
    }

    // What the main engine sent, as "<method> <id>" ("focus" added for "open").
    QStringList sent;
    // A map keeps references to its entries valid while others are added, which startWindow relies
    // on. begin() gives the smallest id, so tests use it to find the window when there is just
    // one.
    std::map<QString, HostedWindow> windows;
    // Empty means signed out. Windows read it through getState.
    std::optional<QVariantMap> session;

    DetailWindowApp &app(const QString &id) { return *windows.at(id).app; }
    // Plays a native event: sends the call to the main engine and waits for its answer, so the
    // controller has handled it when this returns.
    QVariant report(const QString &method, const QVariantMap &arguments)
    {
        return test::await(_main.invokeMethod(method, arguments));
    }
    void close(const QString &id)
    {
        // The window's engine is gone before the controller hears of it, as when a user has
        // already closed the window.
        windows.erase(id);
        report(QStringLiteral("windowClosed"), {{QStringLiteral("id"), id}});
    }
    void setSession(std::optional<QVariantMap> next)
    {
        // An equal session sends no notice, so opening another window under the same sign-in does
        // not make the open ones rebuild.
        if (next == session)
            return;
        // Stored before the notices go out: sessionChanged carries no data, so a window that asks
        // with getState must find the new value here.
        session = std::move(next);
        for (auto &[id, window] : windows)
            notify(window, QStringLiteral("sessionChanged"));
    }

private:
    static QString idOf(const QVariantMap &spec) { return spec.value("id").toString(); }

    void notify(HostedWindow &window, const QString &method, const QVariant &arguments = {})
    {
        // The reply is not waited for, so a notice can be sent while a call from the main engine
        // is still being handled.
        auto task = window.channel->invokeMethod(method, arguments);
        Q_UNUSED(task);
    }

    QVariant fromMain(engine::MethodCall call)
    {
        const QVariantMap arguments = call.arguments.toMap();
        const QVariantMap spec = arguments.value("window").toMap();
        // The line is logged before the call is acted on, whatever the outcome. An open of "a"
        // without focus gives "open a behind"; closeAll carries no window and gives just
        // "closeAll".
        QString line = call.method;
        if (!spec.isEmpty())
            line += ' ' + idOf(spec);
        if (call.method == QLatin1String("open"))
            line += arguments.value("focus").toBool() ? " focus" : " behind";
        sent << line;
        if (call.method == QLatin1String("open")) {
            // The session is set before the window is looked up or started. Windows already open
            // get their notice first, and a new one finds the session in its first getState.
            // Anything but a map counts as signed out.
            const QVariant next = arguments.value("session");
            setSession(next.typeId() == QMetaType::QVariantMap ? std::optional(next.toMap())
                                                               : std::nullopt);
            // An open for an id that already runs becomes an update, so a second engine is not
            // started for it.
            if (const auto open = windows.find(idOf(spec)); open != windows.end()) {
                open->second.spec = spec;
                notify(open->second, QStringLiteral("update"), QVariantMap {{"window", spec}});
                return true;
            }
            startWindow(spec);
            return true;
        }
        if (call.method == QLatin1String("update")) {
            if (const auto open = windows.find(idOf(spec)); open != windows.end()) {
                open->second.spec = spec;
                notify(open->second, QStringLiteral("update"), QVariantMap {{"window", spec}});
            }
        } else if (call.method == QLatin1String("closeAll")) {
            // The ids are copied first because erasing entries while looping over the map would
            // invalidate the iterator.
            QStringList ids;
            for (const auto &[id, window] : windows)
                ids << id;
            for (const QString &id : ids) {
                windows.erase(id);
                // Not awaited, since this runs inside the main engine's own closeAll call.
                auto task
                    = _main.invokeMethod(QStringLiteral("windowClosed"), QVariantMap {{"id", id}});
                Q_UNUSED(task);
            }
        }
        return {};
    }

    void startWindow(const QVariantMap &spec)
    {
        const QString id = idOf(spec);
        HostedWindow &window = windows[id];
        window.spec = spec;
        window.engine = std::make_unique<engine::Engine>(QStringLiteral("detail_window_") + id);
        window.channel = std::make_unique<engine::MethodChannel>(
            window.engine->messenger(), Side::Host, DetailWindowHost::kChannel);
        // The handler is installed before _start creates the program, so the window's first
        // getState finds someone to answer. It captures the id by value and looks the window up
        // anew for each call, so it sees the current spec.
        window.channel->setMethodCallHandler(
            [this, id](engine::MethodCall call) -> QCoro::Task<QVariant> {
                const QVariantMap arguments = call.arguments.toMap();
                if (call.method == QLatin1String("getState"))
                    co_return QVariantMap {{"window", windows.at(id).spec},
                        {"session", session ? QVariant(*session) : QVariant()}};
                if (call.method == QLatin1String("setLocked")) {
                    // The window sends just the lock value; the host adds the id, so a window can
                    // change no lock but its own.
                    const QVariantMap relayed {{"id", id}, {"locked", arguments.value("locked")}};
                    const QVariant answer = co_await _main.invokeMethod(call.method, relayed);
                    // The main engine answers an unknown id with an empty value. Checking for a
                    // map keeps such an answer from wiping the stored spec.
                    if (answer.typeId() == QMetaType::QVariantMap && windows.count(id))
                        windows.at(id).spec = answer.toMap();
                    co_return answer;
                }
                if (call.method == QLatin1String("selectStock"))
                    co_return co_await _main.invokeMethod(call.method, arguments);
                co_return QVariant();
            });
        window.app = _start(*window.engine);
    }

    engine::MethodChannel _main;
    std::function<DetailWindowApp *(engine::Engine &)> _start;
};

// The main engine with its controller over the sample backend, the relay, and window engines
// running the program with clients of the exported session.
struct Protocol {
    Protocol()
    {
        // Runs after all members exist, so the relay's handler is already in place when the
        // controller first sends. The store's two callbacks read and replace saved, which stands
        // for the stored list.
        controller = std::make_unique<DetailWindowController>(
            *session.api,
            [this](const QString &symbol) {
                chosen << symbol;
                return true;
            },
            DetailWindowStore {[this] { return saved; },
                [this](boost::json::array windows) { saved = std::move(windows); }},
            mainEngine.messenger(), clock);
        controller->channel().setMethodCallHandler([this](engine::MethodCall call) {
            return controller->handleHostCall(std::move(call));
        });
    }
    ~Protocol()
    {
        // Windows go first, then the controller. The event loop then turns three times so that
        // queued work runs while the session, clock and engines are still alive, before the
        // members are destroyed.
        relay.windows.clear();
        controller.reset();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Each window has its own messenger and makes its own client from the exported session, but
    // shares display, preferences and clock with the test. That is how a choice made in a window
    // shows up in preferences.
    DetailWindowApp *startWindow(engine::Engine &engine)
    {
        auto *app = new DetailWindowApp(engine.messenger(), display, preferences, clock,
            [this](const boost::json::object &exported) {
                return OrvexApi::fromSession(exported, &clock);
            });
        engine.setRootWidget(app);
        return app;
    }
    QStringList savedIds() const
    {
        QStringList ids;
        // Every saved element must be an object with a text "id", otherwise at() or as_string()
        // throws. The order is that of the saved list.
        for (const boost::json::value &spec : saved)
            ids << QString::fromStdString(std::string(spec.at("id").as_string()));
        return ids;
    }
    static QString footer(DetailWindowApp &app)
    {
        return app.findChild<StyledText *>("detail-window-follows")->text();
    }
    Stock stock(const QString &symbol) { return Stock(Stock::Fields {.symbol = symbol}); }

    // Declaration order matters here: the session uses the clock, preferences need dir, display
    // needs preferences, and the relay needs mainEngine. The relay comes last, so it is also the
    // first member destroyed.
    ManualClock clock;
    test::SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    DisplayController display {preferences, Brightness::light};
    engine::Engine mainEngine;
    boost::json::array saved;
    QStringList chosen;
    std::unique_ptr<DetailWindowController> controller;
    HostRelay relay {mainEngine, [this](engine::Engine &engine) { return startWindow(engine); }};
};

} // namespace

// The detail windows from end to end: the main engine's controller, a stand-in host, and the
// windows' own engines running the program.
class DetailWindowProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void createGivesTheWindowItsSpecAndSession()
    {
        Protocol p;
        // The symbol is given in lower case so that the title and widget name below also prove it
        // was upper-cased.
        QVERIFY(test::await(p.controller->open(DetailCardKind::quality, p.stock("kstl"))));
        QCOMPARE(p.relay.sent.size(), 1);
        // The id is generated by the controller, so the test reads it from the relay instead of
        // expecting a fixed value.
        const QString id = p.relay.windows.begin()->first;
        QCOMPARE(p.relay.sent, QStringList({"open " + id + " focus"}));
        QCOMPARE(p.savedIds(), QStringList({id}));
        // The session travels to the window in memory only; the saved list never holds it.
        QVERIFY(boost::json::serialize(p.saved).find("cookies") == std::string::npos);

        DetailWindowApp &app = p.relay.app(id);
        // The window has to fetch its state before it has a client. The generation counts clients
        // made, starting at 1, and the window widget's name carries that number.
        QTRY_VERIFY(app.client());
        QCOMPARE(app.clientGeneration(), 1);
        QCOMPARE(app.title(), "OrvexQuality · KSTL");
        QCOMPARE(app.client()->account(), p.session.api->account());
        QVERIFY(app.findChild<QWidget *>("detail-card-KSTL"));
        QVERIFY(app.findChild<QWidget *>("detail-window-1"));
        QCOMPARE(Protocol::footer(app), "Following the main window · KSTL");

        // A second open of the kind re-points the follower instead of making a window.
        QVERIFY(test::await(p.controller->open(DetailCardKind::quality, p.stock("ORBT"))));
        QCOMPARE(p.relay.windows.size(), 1u);
        // The new spec reaches the window as an update notice that the relay does not wait for,
        // hence the retry.
        QTRY_COMPARE(app.title(), "OrvexQuality · ORBT");
        QVERIFY(app.findChild<QWidget *>("detail-card-ORBT"));
    }

    void stateTravelsBothWays()
    {
        Protocol p;
        test::await(p.controller->open(DetailCardKind::moat, p.stock("KSTL")));
        const QString id = p.relay.windows.begin()->first;
        DetailWindowApp &app = p.relay.app(id);
        QTRY_VERIFY(app.client());

        // Whole and fractional number types are mixed on purpose; the saved width must still be a
        // double, because as_double throws on any other kind.
        const QVariantMap frame {{"x", 10}, {"y", 20}, {"width", 560.0}, {"height", 720.0}};
        QCOMPARE(p.relay.report("frameChanged", {{"id", id}, {"frame", frame}, {"display", 2.0}}),
            QVariant(true));
        // The display was sent as 2.0, which is not an integer. It is left out, yet the frame is
        // kept and the call answers true. A frame of zero width, as in the next report, is refused
        // with false.
        QCOMPARE(p.controller->registry().windows().front().display(), std::nullopt);
        QCOMPARE(p.saved.front().at("frame").at("width").as_double(), 560.0);
        QCOMPARE(p.relay.report("frameChanged",
                     {{"id", id},
                         {"frame", QVariantMap {{"x", 1}, {"y", 1}, {"width", 0}, {"height", 1}}}}),
            QVariant(false));

        // The lock toggle goes window → host → main engine and back.
        app.view()->findChild<DetailLockToggle *>("detail-window-lock")->click();
        QTRY_VERIFY(app.spec()->locked());
        QCOMPARE(Protocol::footer(app), "Locked to KSTL");
        // The relay stores the controller's answer before it passes it on to the window, so the
        // host's copy agrees with the registry.
        QVERIFY(p.relay.windows.at(id).spec.value("locked").toBool());
        QVERIFY(p.controller->registry().windows().front().locked());

        // A peer chosen in the window opens in the main window, trimmed and upper-cased.
        QCOMPARE(p.relay.report("selectStock", {{"symbol", " orbt "}}), QVariant(true));
        // One character over the limit of 24, so the choice is refused and does not reach the
        // chosen list.
        QCOMPARE(p.relay.report("selectStock", {{"symbol", QString(25, 'A')}}), QVariant(false));
        QCOMPARE(p.chosen, QStringList({"ORBT"}));
        // An unknown id gives an empty value, not false, so the caller can tell it from a spec by
        // its type.
        QCOMPARE(p.relay.report("setLocked", {{"id", "unknown"}, {"locked", true}}), QVariant());
    }

    // The company's website asks first, as in the main window, and "Don't ask again" is the
    // stored preference both share.
    void outsideAddressesAskFirst()
    {
        QStringList opened;
        const auto previous = ExternalOpener::setLauncher([&opened](QString address) {
            opened << address;
            return []() -> QCoro::Task<> { co_return; }();
        });
        const auto restore = qScopeGuard([&] { ExternalOpener::setLauncher(previous); });
        Protocol p;
        test::await(p.controller->open(DetailCardKind::profile, p.stock("KSTL")));
        DetailWindowApp &app = p.relay.app(p.relay.windows.begin()->first);
        app.window()->resize(560, 720);
        app.window()->show();
        QWidget *link = nullptr;
        // The link is looked up again on every try, as it exists only once the profile has loaded.
        // isVisible also needs the window to have been shown.
        QTRY_VERIFY_WITH_TIMEOUT(
            (link = app.findChild<QWidget *>("company-website-link")) && link->isVisible(), 10000);
        // Looks the dialog up afresh on each call, so a null result means it is gone and no old
        // pointer is kept.
        const auto dialog
            = [&app] { return app.window()->findChild<QWidget *>("external-url-dialog"); };

        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(dialog());
        QVERIFY(opened.isEmpty());
        // Cancelling opens nothing and stores nothing, so the same click must bring the dialog
        // back.
        dialog()->findChild<QAbstractButton *>("confirmation-cancel-btn")->click();
        QTRY_VERIFY(!dialog());
        QVERIFY(opened.isEmpty());

        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(dialog());
        dialog()->findChild<QAbstractButton *>("dont-ask-again-checkbox")->click();
        dialog()->findChild<QAbstractButton *>("confirmation-confirm-btn")->click();
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(opened.first().startsWith("http"));
        QVERIFY(p.preferences.getDontAskAgainExternalUrl());

        // With the preference stored, the third click opens the address directly: two launches for
        // three clicks, the first having been cancelled.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_COMPARE(opened.size(), 2);
        QVERIFY(!dialog());
    }

    void unlockingLocksThePreviousFollower()
    {
        Protocol p;
        test::await(p.controller->open(DetailCardKind::chart, p.stock("KSTL")));
        const QString first = p.controller->registry().windows().front().id();
        // The first chart window is locked so that the next open makes a second window instead of
        // re-pointing this one.
        p.relay.report("setLocked", {{"id", first}, {"locked", true}});
        test::await(p.controller->open(DetailCardKind::chart, p.stock("ORBT")));
        const QString second = p.controller->registry().windows().back().id();
        // Cleared so that the list below holds just what the unlock causes.
        p.relay.sent.clear();

        const QVariantMap answer
            = p.relay.report("setLocked", {{"id", first}, {"locked", false}}).toMap();
        // The first window gives up KSTL for ORBT, the stock opened last. It gets its new spec as
        // the answer, so the one update sent is for the second window, which becomes locked.
        QCOMPARE(answer.value("ticker"), "ORBT");
        QCOMPARE(answer.value("locked"), false);
        QTRY_COMPARE(p.relay.sent, QStringList({"update " + second}));
        QTRY_VERIFY(p.relay.app(second).spec() && p.relay.app(second).spec()->locked());
    }

    void sessionChangeRebuildsTheWindow()
    {
        Protocol p;
        test::await(p.controller->open(DetailCardKind::ratios, p.stock("KSTL")));
        DetailWindowApp &app = p.relay.app(p.relay.windows.begin()->first);
        QTRY_COMPARE(app.clientGeneration(), 1);
        // QPointer turns null when its object is deleted, so the check further down proves that
        // the old client was destroyed and not merely replaced.
        QPointer<OrvexApi> first = app.client();

        QVariantMap other = *p.relay.session;
        // Changing the user alone makes the session unequal to the stored one, which is what lets
        // setSession send its notice.
        other.insert("user", QVariantMap {{"id", "someone-else"}});
        p.relay.setSession(other);
        QTRY_COMPARE(app.clientGeneration(), 2);
        QVERIFY(app.findChild<QWidget *>("detail-window-2"));
        QTRY_VERIFY(!first);

        p.relay.setSession(std::nullopt);
        QTRY_COMPARE(app.message(), std::optional<QString>("Sign in from the main window."));
        QVERIFY(!app.client());
        QCOMPARE(app.findChild<StyledText *>("detail-window-message")->text(),
            "Sign in from the main window.");
    }

    void signingOutClosesEveryWindow()
    {
        Protocol p;
        test::await(p.controller->open(DetailCardKind::quality, p.stock("KSTL")));
        test::await(p.controller->openMarket(DetailCardKind::marketPulse));
        QCOMPARE(p.relay.windows.size(), 2u);

        test::await(p.controller->signedOut());
        // Needs no retry: the relay erases its windows while handling closeAll, before that call
        // is answered.
        QVERIFY(p.relay.windows.empty());
        QTRY_VERIFY(p.relay.sent.endsWith("closeAll"));
        QVERIFY(p.saved.empty());
        QVERIFY(p.controller->registry().windows().isEmpty());
        // Signing out again does nothing more.
        p.relay.sent.clear();
        test::await(p.controller->signedOut());
        QVERIFY(p.relay.sent.isEmpty());
    }

    void closeReportsDropTheWindow()
    {
        Protocol p;
        test::await(p.controller->open(DetailCardKind::quality, p.stock("KSTL")));
        const QString id = p.relay.windows.begin()->first;
        p.relay.close(id);
        QVERIFY(p.controller->registry().windows().isEmpty());
        QVERIFY(p.saved.empty());
        // The id is already gone, so a repeated report answers false, as does an id that is not
        // text. A method the controller does not know gives an empty value instead.
        QCOMPARE(p.relay.report("windowClosed", {{"id", id}}), QVariant(false));
        QCOMPARE(p.relay.report("windowClosed", {{"id", 7}}), QVariant(false));
        QCOMPARE(p.relay.report("whatever", {}), QVariant());
    }

    void restoreOpensSavedWindowsBehindThenTheRequestedOne()
    {
        Protocol p;
        // Two chart followers and an element without a card. The last is dropped; of the two
        // followers the first stays one and the second comes back locked.
        p.saved = boost::json::array {
            DetailWindowSpec("a", DetailCardKind::chart, "KSTL").toJson(),
            DetailWindowSpec("b", DetailCardKind::chart, "ORBT").toJson(),
            boost::json::object {{"id", "broken"}},
        };
        // The page already shows a stock: the restored follower shows it too.
        p.controller->follow(p.stock("NOVA"));
        // The first open restores the saved list before it adds its own window, which gives the
        // order checked below. Window "a" moves from KSTL to NOVA, while "b" keeps ORBT because it
        // is locked.
        QVERIFY(test::await(p.controller->open(DetailCardKind::moat, p.stock("NOVA"))));
        const QString opened = p.controller->registry().windows().back().id();
        QCOMPARE(p.relay.sent,
            QStringList({"open a behind", "open b behind", "open " + opened + " focus"}));
        QCOMPARE(p.savedIds(), QStringList({"a", "b", opened}));
        QVERIFY(p.controller->registry().byId("b")->locked());
        QCOMPARE(p.controller->registry().byId("a")->ticker(), "NOVA");
        QTRY_COMPARE(p.relay.app("a").title(), "Price History · NOVA");
    }

    void nothingWhileSignedOut()
    {
        Protocol p;
        p.saved
            = boost::json::array {DetailWindowSpec("a", DetailCardKind::chart, "KSTL").toJson()};
        // Ends the session alone; the controller's signedOut() is not called here. Opening and
        // restoring must notice it themselves, send nothing and leave the saved list as it was.
        test::await(p.session.api->signOut());
        QVERIFY(!test::await(p.controller->open(DetailCardKind::chart, p.stock("KSTL"))));
        test::await(p.controller->restore());
        QVERIFY(!p.controller->restored());
        QVERIFY(p.relay.sent.isEmpty());
        QCOMPARE(p.savedIds(), QStringList({"a"}));
    }
};

ORVEX_TEST_MAIN(DetailWindowProtocolTest)
#include "tst_detail_window_protocol.moc"
