/*
 * Connects a real shell to a recording host over an in-process message channel and follows one
 * detail window from restore to sign-out. Messages from the shell end up in the sent list as short
 * lines, while call() plays the host and sends requests the other way. The single test is one
 * continuous story, so each step relies on the state the earlier ones left.
 */
#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/windows/detail_window_controller.h"
#include "app/windows/detail_window_host.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>
#include <boost/json.hpp>

using namespace orvex;

namespace {

// The shell with its detail windows over a host that records what it is sent.
struct ShellWindows {
    ShellWindows()
    {
        // The saved window and the host's handler must both be in place before
        // attachDetailWindows(), since the restored window is announced to the host afterwards.
        preferences.setDetailWindows(
            {DetailWindowSpec("a", DetailCardKind::chart, "KSTL").toJson()});
        host.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            const QVariantMap window = call.arguments.toMap().value("window").toMap();
            // Writes "method id ticker". A call without a window leaves two empty fields, and
            // trimming turns "closeAll" and its two spaces into plain "closeAll".
            sent << (call.method + ' ' + window.value("id").toString() + ' '
                + window.value("ticker").toString())
                        .trimmed();
            co_return true;
        });
        shell = std::make_unique<DesktopShell>(*session.api, preferences);
        shell->attachDetailWindows(engine.messenger());
    }
    ~ShellWindows()
    {
        // The shell goes first, while the host, engine and session still exist. The event loop
        // turns that follow let work it left queued finish before those members are destroyed.
        shell.reset();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    QVariant call(const QString &method, const QVariantMap &arguments)
    {
        return test::await(host.invokeMethod(method, arguments));
    }

    ManualClock clock;
    test::SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    engine::Engine engine;
    engine::MethodChannel host {
        engine.messenger(), engine::BinaryMessenger::Side::Host, DetailWindowHost::kChannel};
    QStringList sent;
    std::unique_ptr<DesktopShell> shell;
};

} // namespace

// The shell restores the detail windows, points them at the stock it shows, opens the stock a
// window chooses, and closes them all at sign-out.
class DesktopShellDetailWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void windowsFollowTheShell()
    {
        ShellWindows w;
        // Messages arrive through the event loop, so the checks on sent wait for the expected
        // list.
        QTRY_COMPARE(w.sent, QStringList({"open a KSTL"}));
        QVERIFY(w.shell->detailWindows()->restored());

        w.shell->openStock(Stock(Stock::Fields {.symbol = "ALPN", .name = "Alpine"}), false);
        QTRY_COMPARE(w.sent, QStringList({"open a KSTL", "update a ALPN"}));
        // A fund page leaves the windows where they are.
        w.shell->openStock(
            Stock(Stock::Fields {.symbol = "FNDX", .name = "Fund", .kind = StockKind::fund}),
            false);
        // Nothing is expected to arrive, so there is no condition to wait for. The pause gives a
        // wrong update time to show up before the count is checked.
        QTest::qWait(20);
        QCOMPARE(w.sent.size(), 2);

        // The symbol from the window is trimmed and put into upper case, so " orbt " opens ORBT.
        QCOMPARE(w.call("selectStock", {{"symbol", " orbt "}}), QVariant(true));
        QCOMPARE(w.shell->navigation().stock()->symbol(), "ORBT");

        test::await(w.session.api->signOut());
        // Only the last entry is checked, because choosing ORBT may have added an update before
        // it.
        QTRY_COMPARE(w.sent.last(), "closeAll");
        QVERIFY(w.preferences.getDetailWindows().empty());
        // After sign-out the same request is answered with false instead of opening a stock.
        QCOMPARE(w.call("selectStock", {{"symbol", "ORBT"}}), QVariant(false));
    }
};

ORVEX_TEST_MAIN(DesktopShellDetailWindowsTest)
#include "tst_desktop_shell_detail_windows.moc"
