#include "app/core/image_disk_cache.h"
#include "app/core/orvex_api.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/sign_in_session.h"
#include "app/shell/splash_screen.h"
#include "engine/engine.h"
#include "engine/entry_points.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QStandardPaths>

extern "C" const orvex::engine::EntryPointTable *orvex_entry_points();

using namespace orvex;

// The main window's program builds its picture cache and its one client before anything else.
class EntryPointsTest : public QObject {
    Q_OBJECT
private slots:
    // First of this file: the font is added once per process. Adding one empties the font caches,
    // so every font that the shell had loaded by then would load again.
    void mainAddsTheIconFontBeforeTheShellLaysOutText()
    {
        engine::EntryPoints::install(orvex_entry_points());
        engine::Engine engine;
        engine.view()->resize(1240, 860);
        engine.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(engine.view()));
        QVERIFY(engine.run(QStringLiteral("main")));
        QSignalSpy fontsChanged(qGuiApp, &QGuiApplication::fontDatabaseChanged);
        DesktopShell *shell = nullptr;
        QTRY_VERIFY((shell = engine.rootWidget()->findChild<DesktopShell *>()));
        QTRY_VERIFY(!shell->signIn().restoring());
        QTRY_VERIFY(engine.rootWidget()->findChild<SplashGate *>()->launch().settled());
        QCOMPARE(fontsChanged.count(), 0);
    }

    void mainBuildsTheClientOverTheApplicationFolder_data()
    {
        QTest::addColumn<bool>("hasHome");
        QTest::newRow("home folder") << true;
        QTest::newRow("no home folder") << false;
    }
    void mainBuildsTheClientOverTheApplicationFolder()
    {
        QFETCH(bool, hasHome);
        const QByteArray home = qgetenv("HOME");
        if (!hasHome)
            qunsetenv("HOME");
        engine::EntryPoints::install(orvex_entry_points());
        engine::Engine engine;
        QVERIFY(engine.run(QStringLiteral("main")));
        qputenv("HOME", home);
        // The shell follows the splash's first frame; its start-up restore ends before the
        // engine goes.
        DesktopShell *shell = nullptr;
        QTRY_VERIFY((shell = engine.rootWidget()->findChild<DesktopShell *>()));
        QTRY_VERIFY(!shell->signIn().restoring());

        QCOMPARE(engine.rootWidget()->objectName(), "app-root");
        // The shell settles under the launch splash.
        auto *gate = engine.rootWidget()->findChild<SplashGate *>();
        QVERIFY(gate);
        QVERIFY(shell->parentWidget() && gate->isAncestorOf(shell));
        QTRY_VERIFY(gate->launch().settled());
        const auto clients = engine.findChildren<OrvexApi *>();
        QCOMPARE(clients.size(), 1);
        QCOMPARE(clients.front()->originText(), QStringLiteral(ORVEXTOLVIN_API));
        const QString address = QStringLiteral("https://pictures.example/logo.png");
        const std::optional<QString> picture = ImageDiskCache::instance()->pathFor(address);
        QCOMPARE(picture.has_value(), hasHome);
        if (hasHome)
            QVERIFY(picture->startsWith(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                + "/image-cache/"));
    }

    // The extra windows' programs make no client, stores or update channels of their own.
    void extraWindowsStartTheirOwnRoots_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("root");
        QTest::newRow("detail window") << "detailWindowMain"
                                       << "detail-window-root";
        QTest::newRow("mini favourites") << "miniFavoritesMain"
                                         << "mini-favorites-app";
    }
    void extraWindowsStartTheirOwnRoots()
    {
        QFETCH(QString, entry);
        QFETCH(QString, root);
        engine::EntryPoints::install(orvex_entry_points());
        engine::Engine engine;
        QVERIFY(engine.run(entry));
        QCOMPARE(engine.rootWidget()->objectName(), root);
        QVERIFY(engine.findChildren<OrvexApi *>().isEmpty());
        QVERIFY(ImageDiskCache::instance());
    }
};

ORVEX_TEST_MAIN(EntryPointsTest)
#include "tst_entry_points.moc"
