/*
 * Tests how the display mode is read from the preferences file, combined with the system's
 * brightness and turned into the colours widgets paint with. Most tests build a DisplayController
 * over a file in a temporary directory that is emptied of it before each test. The functions
 * ink(), pick() and currentPalette() take no controller: they read one current palette shared by
 * the whole process, which controllers and setCurrentPalette() change. The system side is tested
 * apart, first by decoding portal values directly, then over a session bus with a fake portal.
 */
#include "app/shared/ui_preferences.h"
#include "app/ui/app_theme.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/system_appearance.h"
#include "tests/support/test_main.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace orvex;

namespace {

// The desktop settings portal, answering the appearance read with a dark preference.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    // Both arguments are ignored, so a read of any setting gets this answer.
    QDBusVariant Read(const QString &, const QString &)
    {
        // The value sits in two variant layers, the nesting that the "wrapped dark" row below
        // decodes without a bus.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(1u)));
    }
};

// Records the ink colour it saw each time it painted.
class PaintProbe : public QWidget {
public:
    using QWidget::QWidget;
    // Invalid until the first paint, so a probe that has not painted yet cannot match a palette's
    // ink.
    QColor painted;

protected:
    void paintEvent(QPaintEvent *) override { painted = ink(); }
};

} // namespace

class TestDisplayMode : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString prefsPath() const { return _dir.filePath(QStringLiteral("ui_preferences.json")); }
    // A failing QVERIFY returns from this helper only; the calling test is marked failed but by
    // default runs on.
    void writePrefs(const QByteArray &content)
    {
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The data reaches the disk when `file` is closed by its destructor, before a caller goes
        // on to read it.
        file.write(content);
    }

private slots:
    // Runs before each data row too, so a row that writes no file does not inherit the previous
    // row's.
    void init() { QFile::remove(prefsPath()); }

    void parsesStoredNames_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<DisplayMode>("mode");
        // A null array means that no file is written, which differs from writing an empty one.
        QTest::newRow("no file") << QByteArray() << DisplayMode::automatic;
        QTest::newRow("not json") << QByteArray("{oops") << DisplayMode::automatic;
        QTest::newRow("empty name")
            << QByteArray(R"({"display_mode":""})") << DisplayMode::automatic;
        QTest::newRow("unknown") << QByteArray(R"({"display_mode":"sepia"})")
                                 << DisplayMode::automatic;
        QTest::newRow("not text") << QByteArray(R"({"display_mode":1})") << DisplayMode::automatic;
        QTest::newRow("light") << QByteArray(R"({"display_mode":"light"})") << DisplayMode::light;
        QTest::newRow("dark") << QByteArray(R"({"x":1,"display_mode":"dark"})")
                              << DisplayMode::dark;
    }
    void parsesStoredNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(DisplayMode, mode);
        if (!file.isNull())
            writePrefs(file);
        UiPreferences prefs(prefsPath());
        // With a light platform, the rows that fall back to automatic resolve to the light
        // palette.
        DisplayController controller(prefs, Brightness::light);
        QCOMPARE(controller.mode(), mode);
        // Compares addresses: the current palette must be the very object AppPalette::of()
        // returns, not an equal copy.
        QCOMPARE(&currentPalette(), &AppPalette::of(controller.effectiveBrightness()));
    }

    void modeChangesPublishAndPersist()
    {
        // The search_history key is there to show that saving a mode leaves other keys alone.
        writePrefs(R"({"search_history":[],"display_mode":"light"})");
        UiPreferences prefs(prefsPath());
        DisplayController controller(prefs, Brightness::light);
        QSignalSpy changed(&controller, &DisplayController::changed);

        controller.setMode(DisplayMode::light);
        QCOMPARE(changed.count(), 0);

        // A system switch to dark while the mode is light changes nothing...
        controller.updatePlatformBrightness(Brightness::dark);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(currentPalette().brightness, Brightness::light);
        QCOMPARE(pick(Qt::white, Qt::black), QColor(Qt::white));

        // ...until auto is chosen, which selects dark at once and keeps the other keys.
        controller.setMode(DisplayMode::automatic);
        // The dark brightness reported earlier was remembered, so switching to automatic applies
        // it without another platform update.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(currentPalette().brightness, Brightness::dark);
        QCOMPARE(ink(), QColor(0xE8E7E2));
        QCOMPARE(pick(Qt::white, Qt::black), QColor(Qt::black));
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so key order and compact formatting count; the automatic mode is
        // stored as "auto".
        QCOMPARE(file.readAll(), QByteArray(R"({"search_history":[],"display_mode":"auto"})"));

        // Another window wrote "light": reloading adopts it; a second reload changes nothing.
        UiPreferences(prefsPath()).setDisplayModeName(QStringLiteral("light"));
        controller.reloadFromPreferences();
        controller.reloadFromPreferences();
        // One signal came from choosing automatic and one from the first reload; the second reload
        // found nothing new.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(controller.mode(), DisplayMode::light);
        QCOMPARE(currentPalette().brightness, Brightness::light);
    }

    void readsPortalColorScheme_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("prefers dark") << QVariant(1u) << Brightness::dark;
        QTest::newRow("prefers light") << QVariant(2u) << Brightness::light;
        QTest::newRow("no preference") << QVariant(0u) << Brightness::light;
        QTest::newRow("wrapped dark")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))
            << Brightness::dark;
        // The text "dark" is no colour scheme number, so it falls back to light like "no
        // preference".
        QTest::newRow("garbage") << QVariant(QStringLiteral("dark")) << Brightness::light;
    }
    void readsPortalColorScheme()
    {
        QFETCH(QVariant, value);
        QFETCH(Brightness, brightness);
        QCOMPARE(SystemAppearance::brightnessFromColorScheme(value), brightness);
    }

    void portalAnswerArrivesAfterStartUp()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("needs a session bus");
        FakeSettingsPortal portal;
        // The object is registered before the service name, so it can already answer once the name
        // appears on the bus.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots));
        // Fails if another process owns the name, for instance a desktop's own portal; the test
        // then stops here.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        SystemAppearance appearance;
        QSignalSpy changes(&appearance, &SystemAppearance::brightnessChanged);
        // The portal's answer has not been handled yet, so the starting value shows; QTRY_COMPARE
        // then runs the event loop until it arrives.
        QCOMPARE(appearance.brightness(), Brightness::light);
        QTRY_COMPARE(appearance.brightness(), Brightness::dark);
        QCOMPARE(changes.size(), 1);
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }

    void themeFollowsPalette()
    {
        for (auto brightness : {Brightness::light, Brightness::dark}) {
            setCurrentPalette(brightness);
            const AppTheme theme = buildAppTheme(brightness);
            const AppPalette &colours = AppPalette::of(brightness);
            QCOMPARE(theme.palette.color(QPalette::Window), colours.paper);
            QCOMPARE(theme.palette.color(QPalette::Base), colours.surface);
            QCOMPARE(theme.palette.color(QPalette::Text), colours.ink);
            // Tooltips invert the scheme: black text in dark mode, white in light.
            QCOMPARE(theme.toolTipPalette.color(QPalette::ToolTipText),
                QColor(brightness == Brightness::dark ? Qt::black : Qt::white));
        }
        // The current palette outlives this test, so light is put back for the next one.
        setCurrentPalette(Brightness::light);
    }

    void paletteSwitchRepaintsEveryWidget()
    {
        UiPreferences prefs(prefsPath());
        DisplayController controller(prefs, Brightness::light);
        controller.setMode(DisplayMode::light);
        // Declared after the controller it refers to, so it is destroyed first.
        DisplayModeHost host(controller, nullptr);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        QList<PaintProbe *> probes;
        // Makes six probes at two depths: three in the layout and one nested in each, placed by
        // hand.
        for (int i = 0; i < 3; ++i) {
            auto *outer = new PaintProbe;
            auto *inner = new PaintProbe(outer);
            inner->setGeometry(0, 0, 20, 10);
            outer->setMinimumSize(40, 20);
            layout->addWidget(outer);
            probes << outer << inner;
        }
        host.setContent(content);
        host.resize(200, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Light ink must be seen first, or the dark check below would not prove a repaint.
        QTRY_VERIFY(std::all_of(probes.begin(), probes.end(),
            [](auto *probe) { return probe->painted == AppPalette::light().ink; }));

        // The test never calls update() on the probes, so their repaint has to come from the mode
        // switch itself.
        controller.setMode(DisplayMode::dark);
        QTRY_VERIFY(std::all_of(probes.begin(), probes.end(),
            [](auto *probe) { return probe->painted == AppPalette::dark().ink; }));
        QCOMPARE(host.palette().color(QPalette::Window), AppPalette::dark().paper);
    }
};

ORVEX_TEST_MAIN(TestDisplayMode)
#include "tst_display_mode.moc"
