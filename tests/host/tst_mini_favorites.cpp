/*
 * Opens the mini-favourites panel over its channel and checks what passes between the main engine,
 * the host and the panel's own engine. Calls are made from both ends: the main side opens, closes
 * and sends news, the panel side asks for the session, closes itself and picks stocks. The panel's
 * end exists only after an opening, because it is created when that engine's entry point runs. The
 * host's state is read directly as well, to see what is left after a close or a failed start.
 */
#include "engine/engine.h"
#include "host/main_window.h"
#include "host/mini_favorites_panel.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::test;
using Kind = engine::MethodResult::Kind;

namespace {

const QString kChannel = QStringLiteral("orvextolvin/mini_favorites");

// The host with the main engine's side of the channel and the panel engine's side, which is
// new with every opening.
struct PanelHost {
    // The host is built before this body runs. Setting the entry point afterwards is early enough,
    // since it is needed only when the panel is opened.
    explicit PanelHost(QString settings = {}) : host(std::move(settings))
    {
        TestProgram::current().miniFavoritesMain = [this](engine::Engine &engine) {
            engineNames << engine.name();
            // A new opening replaces the previous end, so panel refers to the latest engine.
            panel = std::make_unique<AppChannel>(engine, kChannel);
        };
    }
    host::MiniFavoritesPanel &favorites() { return *host.delegate().miniFavorites(); }

    std::unique_ptr<AppChannel> panel;
    QStringList engineNames;
    // Declared after panel and engineNames, which the entry point fills: they exist before the
    // host and outlive it. The main end comes last because it is taken from the host.
    HostFixture host;
    AppChannel &main = host.main(kChannel);
};

const QVariantMap kSession {{"origin", "http://127.0.0.1:8765"}, {"user", "ada"}};

} // namespace

// The mini-favourites panel: its own engine per opening, the session handed over, its frame
// remembered, and stocks chosen in it checked before they reach the main window.
class MiniFavoritesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestProgram::install(); }

    void openShowsThePanelWithTheSession()
    {
        PanelHost panel;
        QCOMPARE(panel.main.call("open", kSession).value, QVariant(true));
        QWidget *window = panel.favorites().window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), "Mini Favorites");
        QCOMPARE(window->size(), QSize(330, 460));
        QCOMPARE(window->minimumSize(), QSize(280, 160));
        // The panel does not float above other windows when it opens.
        QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(panel.engineNames, QStringList {"mini_favorites"});
        QCOMPARE(panel.panel->call("getSession").value, QVariant(kSession));

        // Open again: the new session, the same engine.
        const QVariantMap other {{"user", "grace"}};
        QCOMPARE(panel.main.call("open", other).value, QVariant(true));
        // The panel is told that the session changed and then fetches it with getSession. Since
        // the engine is the same, the end created at the first opening receives the notice.
        QTRY_COMPARE(panel.panel->methods(), QStringList {"sessionChanged"});
        QCOMPARE(panel.panel->call("getSession").value, QVariant(other));
        QCOMPARE(panel.engineNames.size(), 1);
    }

    void closingShutsTheEngineDownAndForgetsTheSession()
    {
        PanelHost panel;
        panel.main.call("open", kSession);
        // QPointer turns null when the engine is deleted, so it can be checked after the close
        // without touching freed memory.
        QPointer<engine::Engine> engine = panel.favorites().engine();
        QCOMPARE(panel.panel->call("close").value, QVariant());
        // The panel's own call is answered first; the engine and window are looked at once the
        // pending work has run.
        settle();
        QVERIFY(!engine);
        QVERIFY(!panel.favorites().window());
        QVERIFY(!panel.favorites().session());

        // Closed: "close" and "displayModeChanged" do nothing.
        QCOMPARE(panel.main.call("close").value, QVariant());
        QCOMPARE(panel.main.call("displayModeChanged").value, QVariant());

        // A new opening starts a new engine; a session that is not a map is none.
        panel.main.call("open", "ada");
        QCOMPARE(panel.engineNames.size(), 2);
        QCOMPARE(panel.panel->call("getSession").value, QVariant());
        panel.main.call("close");
        settle();
        QVERIFY(!panel.favorites().window());
    }

    void anEngineThatDoesNotStartShowsNothing()
    {
        // Replaces the program that init() installed. It has to come before PanelHost, whose
        // constructor sets the entry point on the current program.
        TestProgram::install(false);
        PanelHost panel;
        // QTest also fails the test if this warning does not appear, so the line checks the
        // message as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg,
            "The mini favourites panel could not start its entry point miniFavoritesMain.");
        // The answer is true although no window appears, so it does not tell the main side whether
        // the panel is on screen. The session is kept all the same.
        QCOMPARE(panel.main.call("open", kSession).value, QVariant(true));
        QVERIFY(!panel.favorites().window());
        QCOMPARE(panel.favorites().session(), std::optional(kSession));
    }

    void theMainEnginesNewsReachesTheOpenPanel_data()
    {
        QTest::addColumn<QString>("news");
        QTest::newRow("display mode") << "displayModeChanged";
        QTest::newRow("favourites") << "favoritesChanged";
    }
    void theMainEnginesNewsReachesTheOpenPanel()
    {
        QFETCH(QString, news);
        PanelHost panel;
        panel.main.call("open", kSession);
        // The argument 1 is there to show that it is not passed on: the panel receives the bare
        // method name with a null argument.
        QCOMPARE(panel.main.call(news, 1).value, QVariant());
        QTRY_COMPARE(panel.panel->methods(), QStringList {news});
        QCOMPARE(panel.panel->calls.front().arguments, QVariant());
    }

    void theFrameIsRememberedAcrossLaunches()
    {
        QTemporaryDir folder;
        const QString settings = folder.filePath("host.ini");
        QRect moved;
        {
            PanelHost first(settings);
            first.main.call("open", kSession);
            QWidget *window = first.favorites().window();
            const QRect screen = window->screen()->availableGeometry();
            // With nothing remembered, the first opening is centred on the free part of the
            // screen.
            QCOMPARE(window->geometry().center(), screen.center());
            // Differs from the default 330 × 460 and stays above the minimum of 280 × 160, so the
            // window can take it exactly and it cannot be mistaken for the default.
            moved = QRect(screen.topLeft() + QPoint(40, 60), QSize(300, 500));
            window->setGeometry(moved);
            first.main.call("close");
            settle();
            first.main.call("open", kSession);
            // The frame is already back on a second opening within the same launch; the host after
            // it shows that it also comes from the file.
            QCOMPARE(first.favorites().window()->geometry(), moved);
        }
        PanelHost next(settings);
        next.main.call("open", kSession);
        QCOMPARE(next.favorites().window()->geometry(), moved);
    }

    void stocksAreCheckedBeforeTheyReachTheMainWindow_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("mainAnswer");
        QTest::addColumn<bool>("reachesMain");
        QTest::addColumn<bool>("reply");
        const QVariantMap stock {{"symbol", "KSTL"}, {"name", "Kestrel Labs"}, {"price", 182.4},
            {"change", 1.2}, {"change_percentage", 0.66}, {"volume", qint64(1200000)}};
        // No price, change or volume: those are not needed for a stock to be let through.
        QVariantMap commodity {{"symbol", "GCUSD"}, {"name", "Gold"}, {"type", "commodity"}};
        // Changes a copy, so the rows differ from the accepted stock in the symbol alone.
        const auto withSymbol = [&stock](const QVariant &symbol) {
            QVariantMap changed = stock;
            changed["symbol"] = symbol;
            return QVariant(changed);
        };
        QTest::newRow("opened") << QVariant(stock) << QVariant(true) << true << true;
        QTest::newRow("commodity") << QVariant(commodity) << QVariant(true) << true << true;
        QTest::newRow("main says no") << QVariant(stock) << QVariant(false) << true << false;
        // An answer that is not a boolean counts as a refusal, so the panel gets false and not
        // null.
        QTest::newRow("main answers no boolean") << QVariant(stock) << QVariant() << true << false;
        // The longest symbol let through; the next row is one character over and is refused.
        QTest::newRow("24 characters")
            << withSymbol(QString(24, 'K')) << QVariant(true) << true << true;
        QTest::newRow("25 characters")
            << withSymbol(QString(25, 'K')) << QVariant(true) << false << false;
        QTest::newRow("blank symbol") << withSymbol("  ") << QVariant(true) << false << false;
        // A number is refused and not turned into the text "7".
        QTest::newRow("symbol not text") << withSymbol(7) << QVariant(true) << false << false;
        QTest::newRow("not a map") << QVariant("KSTL") << QVariant(true) << false << false;
    }
    void stocksAreCheckedBeforeTheyReachTheMainWindow()
    {
        QFETCH(QVariant, stock);
        QFETCH(QVariant, mainAnswer);
        QFETCH(bool, reachesMain);
        QFETCH(bool, reply);
        PanelHost panel;
        // Most refused rows would be answered with true here, so a false reply in them shows that
        // the host stopped the stock before asking.
        panel.main.answer("openStock", [mainAnswer](const QVariant &) { return mainAnswer; });
        panel.main.call("open", kSession);
        host::MainWindow *window = panel.host.delegate().mainWindow();
        // Minimised first, so that bringing the window back can be seen.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());

        QCOMPARE(panel.panel->call("openStock", stock).value, QVariant(reply));
        QCOMPARE(panel.main.methods().count("openStock"), reachesMain ? 1 : 0);
        if (reachesMain) {
            // The stock arrives as it was sent, with its other fields untouched.
            QCOMPARE(panel.main.calls.back().arguments, stock);
            // The window comes back in the rows where the main side declines as well: it depends
            // on the stock passing the check, not on the answer.
            QVERIFY(!window->isMinimized());
        } else {
            QVERIFY(window->isMinimized());
        }
    }

    void unknownPanelCallsAreNotImplemented()
    {
        PanelHost panel;
        panel.main.call("open", kSession);
        QCOMPARE(panel.panel->call("resize").kind, Kind::NotImplemented);
    }
};

ORVEX_TEST_MAIN(MiniFavoritesTest)
#include "tst_mini_favorites.moc"
