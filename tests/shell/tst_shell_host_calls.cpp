/*
 * Plays the host at the other end of the shell's method channels and checks the calls in both
 * directions. HostCallsFixture joins a DesktopShell, a ShellHostCalls and two FakeHostChannels
 * through the messenger of one test engine. Calls towards the shell go through call(), which waits
 * for the reply; calls from the shell are recorded by the fake channels, and tests often wait for
 * them with QTRY because nothing awaits their delivery. Signed-in state, display mode and
 * favorites are changed on the real objects, never by talking to ShellHostCalls about them.
 */
#include "app/core/orvex_api.h"
#include "app/shared/favorites_store.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/page_table.h"
#include "app/shell/shell_host_calls.h"
#include "app/shell/unsaved_work.h"
#include "app/ui/display_controller.h"
#include "app/ui/snack_bar.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;

namespace {

// The host's end of one channel: records every call and answers `answer`.
struct FakeHostChannel {
    // Takes the Host side of the messenger, so that calls made by the shell under the same channel
    // name arrive here.
    FakeHostChannel(engine::Engine &engine, const QString &name)
        : channel(engine.messenger(), engine::BinaryMessenger::Side::Host, name)
    {
        // The handler captures this, so the object must stay at its address while the channel
        // lives. It reads answer at the time of each call, which lets a test change the reply
        // halfway through.
        channel.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls << call;
            co_return answer;
        });
    }
    // Names in order of arrival with repeats kept, so comparing the list checks count and order
    // together.
    QStringList methods() const
    {
        QStringList names;
        for (const engine::MethodCall &call : calls)
            names << call.method;
        return names;
    }

    engine::MethodChannel channel;
    QList<engine::MethodCall> calls;
    // True means that the host accepted the call; a test puts an invalid QVariant here to act as a
    // host that failed.
    QVariant answer = true;
};

// A shell over the sample backend with its host calls on a test engine.
struct HostCallsFixture {
    explicit HostCallsFixture(bool signedIn)
    {
        // The signed-out client gets the fixture's clock, so advancing it also moves time for that
        // shell; the snack bar's expiry in signedOutCallsAnswerFalse depends on this.
        if (!signedIn)
            signedOutApi = std::make_unique<OrvexApi>(
                ApiOptions {session.backend.origin().toString(), nullptr, &clock});
        shell = std::make_unique<DesktopShell>(api(), preferences);
        // Comes last because it needs the finished shell.
        calls = std::make_unique<ShellHostCalls>(*shell, engine.messenger(), display);
    }
    ~HostCallsFixture()
    {
        // Replies to the calls nobody waits for come back on later turns of the loop.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // ShellHostCalls was built on the shell, so it goes first. The channels and the engine are
        // members and outlive both.
        calls.reset();
        shell.reset();
    }
    // The one client the shell works with; tests that change server data must go through it and
    // not through session.api, which is a different object when signed out.
    OrvexApi &api() { return signedOutApi ? *signedOutApi : *session.api; }
    // A call from the host, answered by the shell.
    QVariant call(const QString &method, const QVariant &arguments = {})
    {
        // Waits until the shell's reply is back, so the effects of handling the call can be
        // checked right after it.
        return test::await(host.channel.invokeMethod(method, arguments));
    }

    ManualClock clock;
    test::SampleSession session {clock};
    std::unique_ptr<OrvexApi> signedOutApi;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    DisplayController display {preferences, Brightness::light};
    engine::Engine engine;
    // Both fake channels need the engine declared above, and they are listening before the
    // constructor body creates the shell, so no early call is missed.
    FakeHostChannel host {engine, ShellHostCalls::kChannel};
    FakeHostChannel detailWindows {engine, ShellHostCalls::kDetailWindowsChannel};
    std::unique_ptr<DesktopShell> shell;
    std::unique_ptr<ShellHostCalls> calls;
};

// The symbol is a QVariant so that a row can pass the wrong type, such as the number 5.
QVariantMap stockMap(const QVariant &symbol)
{
    return {{"symbol", symbol}, {"name", "Orvex Holdings"}, {"price", 12.5}};
}

} // namespace

class ShellHostCallsTest : public QObject {
    Q_OBJECT
private slots:
    // Stock arguments that cannot be used answer false and leave the dashboard; an unknown method
    // answers an invalid QVariant, which is not the same as false. Two methods lead to settings
    // and are told apart by the focus signal in the test.
    void hostCallsReachTheShell_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QString>("shown"); // page value, or "stock <symbol>"
        QTest::newRow("open settings")
            << "openSettings" << QVariant() << QVariant(true) << "settings";
        QTest::newRow("check for updates")
            << "checkForUpdates" << QVariant() << QVariant(true) << "settings";
        QTest::newRow("open stock")
            << "openStock" << QVariant(stockMap("ORVX")) << QVariant(true) << "stock ORVX";
        QTest::newRow("stock without symbol")
            << "openStock" << QVariant(stockMap("")) << QVariant(false) << "dashboard";
        QTest::newRow("symbol of another type")
            << "openStock" << QVariant(stockMap(5)) << QVariant(false) << "dashboard";
        QTest::newRow("stock not a map")
            << "openStock" << QVariant("ORVX") << QVariant(false) << "dashboard";
        QTest::newRow("unknown method") << "reload" << QVariant() << QVariant() << "dashboard";
    }
    void hostCallsReachTheShell()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QVariant, reply);
        QFETCH(QString, shown);
        HostCallsFixture f(true);
        QSignalSpy focus(&f.shell->commands(), &ShellCommands::settingsUpdatesFocusChanged);

        QCOMPARE(f.call(method, arguments), reply);
        const auto &navigation = f.shell->navigation();
        // An open stock lies over its page, so it is looked at first; only without one does the
        // page's value count.
        const QString got = navigation.stock()
            ? QStringLiteral("stock ") + navigation.stock()->symbol()
            : QString::fromLatin1(pageInfo(navigation.page()).value);
        QCOMPARE(got, shown);
        // A stock opened by the host counts as opened from the favorites.
        if (navigation.stock())
            QVERIFY(navigation.stockFromFavorites());
        // Only the update check asks settings to bring its updates part into focus, and it does so
        // once.
        QCOMPARE(focus.size(), method == "checkForUpdates" ? 1 : 0);
    }

    // Work is registered through the static UnsavedWork and must show up in the shell's reply; the
    // empty list at the start shows that nothing was registered before.
    void theQuitGuardHearsTheShellsWork()
    {
        HostCallsFixture f(true);
        QCOMPARE(f.call("inFlightWork"), QVariant(QVariantList()));
        // Only the address of this variable matters: it is the key under which the text is set and
        // later removed.
        const int owner = 0;
        UnsavedWork::set(&owner, QStringLiteral("Text typed in the Panels prompt"));
        QCOMPARE(
            f.call("inFlightWork"), QVariant(QVariantList {"Text typed in the Panels prompt"}));
        // No value removes the entry. UnsavedWork::set is static and takes no shell, so an entry
        // left here could turn up in a later test.
        UnsavedWork::set(&owner, std::nullopt);
        // Without a voice session there is nothing to finish before quitting.
        QCOMPARE(f.call("exitRequested"), QVariant(QStringLiteral("exit")));
    }

    // One request makes two calls: the host asks with requestOpen, the shell calls open back with
    // the session, and the host's answer to that decides the reply to the first.
    void miniFavoritesOpensWithTheSession()
    {
        HostCallsFixture f(true);
        QCOMPARE(f.call("requestOpen"), QVariant(true));
        QCOMPARE(f.host.methods(), QStringList {"open"});
        // The host gets the user and the cookies inside the open call itself, so it needs no
        // second request for them.
        const QVariantMap session = f.host.calls.front().arguments.toMap();
        QCOMPARE(session.value("user").toMap().value("id"),
            QVariant(QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId)));
        QVERIFY(!session.value("cookies").toList().isEmpty());

        // A host that fails the call leaves the panel closed.
        f.host.answer = QVariant();
        QCOMPARE(f.call("requestOpen"), QVariant(false));

        // The Favorites page's "Mini view" asks through the shell's commands.
        Q_EMIT f.shell->commands().openMiniFavorites();
        // The third open comes from the signal; the first two belong to the requestOpen calls
        // above. The host still answers with an invalid value, as only the asking is checked here.
        QTRY_COMPARE(f.host.methods(), (QStringList {"open", "open", "open"}));
    }

    void signedOutCallsAnswerFalse()
    {
        HostCallsFixture f(false);
        QCOMPARE(f.call("openStock", stockMap("ORVX")), QVariant(false));
        // A refused openStock stays silent; only the attempt to open the mini panel explains
        // itself with a message.
        QVERIFY(!f.shell->findChild<SnackBar *>());
        QCOMPARE(f.call("requestOpen"), QVariant(false));
        // The session is checked before the host is asked, so no open call goes out.
        QVERIFY(f.host.calls.isEmpty());
        auto *message = f.shell->findChild<SnackBar *>();
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("Sign in to open Mini Favorites."));
        // It goes after four seconds.
        QPointer<SnackBar> shown(message);
        // QPointer turns null when the snack bar is deleted, so the wait below checks its removal
        // and not just that it is hidden.
        f.clock.advance(SnackBar::kDuration);
        QTRY_VERIFY(!shown);
    }

    // Six settings lead to four messages. The first goes out although it says "not ready", since
    // the host has been told nothing yet; the second 0.2.0+5000 and the repeated "not ready" equal
    // their predecessors and are dropped.
    void theUpdateMenuHearsOnlyChanges()
    {
        HostCallsFixture f(true);
        f.calls->setUpdateMenu(false, std::nullopt);
        f.calls->setUpdateMenu(true, QStringLiteral("0.2.0+5000"));
        f.calls->setUpdateMenu(true, QStringLiteral("0.2.0+5000"));
        f.calls->setUpdateMenu(false, std::nullopt);
        f.calls->setUpdateMenu(false, std::nullopt);
        f.calls->setUpdateMenu(true, QStringLiteral("0.2.1+5001"));
        QTRY_COMPARE(f.host.calls.size(), 4);
        QStringList sent;
        for (const engine::MethodCall &call : f.host.calls) {
            QCOMPARE(call.method, QStringLiteral("setUpdateMenu"));
            const QVariantMap menu = call.arguments.toMap();
            // The flag prints as 1 or 0. The dash appears only when the map has no version key, so
            // "0 -" also shows that an absent version is left out and not sent empty.
            sent << QStringLiteral("%1 %2")
                        .arg(menu.value("ready").toBool())
                        .arg(menu.value("version", "-").toString());
        }
        QCOMPARE(sent, (QStringList {"0 -", "1 0.2.0+5000", "0 -", "1 0.2.1+5001"}));
    }

    void aFavouriteTheServerTookReachesTheMiniPanel()
    {
        HostCallsFixture f(true);
        // The store is fetched for the same client the shell uses, so the change reaches the host
        // through the shell's own listening.
        FavoritesStore &favorites = FavoritesStore::of(f.api());
        test::await(favorites.setFavorite(Stock(Stock::Fields {.symbol = "ALPN"}), false));
        QTRY_COMPARE(f.host.methods(), QStringList {"favoritesChanged"});
    }

    // Setting dark a second time changes nothing and must send nothing. Each real change goes once
    // to each of the two channels, so after light both stand at 2.
    void aNewDisplayModeReachesBothKindsOfWindow()
    {
        HostCallsFixture f(true);
        f.display.setMode(DisplayMode::dark);
        f.display.setMode(DisplayMode::dark);
        QTRY_COMPARE(f.host.methods(), QStringList {"displayModeChanged"});
        QTRY_COMPARE(f.detailWindows.methods(), QStringList {"displayModeChanged"});
        f.display.setMode(DisplayMode::light);
        QTRY_COMPARE(f.host.calls.size(), 2);
        QTRY_COMPARE(f.detailWindows.calls.size(), 2);
    }
};

// The macro names the class whose slots are run; the moc include after it belongs to the same
// class.
ORVEX_TEST_MAIN(ShellHostCallsTest)
#include "tst_shell_host_calls.moc"
