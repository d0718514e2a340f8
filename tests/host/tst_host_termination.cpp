#include "host/article_window_manager.h"
#include "host/detail_window_manager.h"
#include "host/main_window.h"
#include "host/mini_favorites_panel.h"
#include "tests/host/support/host_fixture.h"
#include "tests/support/test_main.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

using namespace orvex;
using namespace orvex::test;

namespace {

// The host with the panel, one article window and two detail windows open.
struct BusyHost {
    BusyHost()
    {
        host.delegate().mainWindow()->show();
        main.answer("inFlightWork", [this](const QVariant &) { return QVariant(work); });
        main.call("open", QVariantMap {{"user", "ada"}});
        host.main("orvextolvin/article_window")
            .call("open", QVariantMap {{"url", "https://news.example/a"}});
        for (const char *id : {"dw-1", "dw-2"})
            details.call("open", QVariantMap {{"window", QVariantMap {{"id", id}}}});
        details.calls.clear();
    }

    QList<QWidget *> extraWindows()
    {
        QList<QWidget *> windows = host.delegate().detailWindows()->allWindows()
            + host.delegate().articleWindows()->allWindows();
        if (QWidget *panel = host.delegate().miniFavorites()->window())
            windows << panel;
        return windows;
    }

    QMessageBox *confirmation()
    {
        return host.delegate().mainWindow()->findChild<QMessageBox *>("quit-confirm");
    }

    HostFixture host;
    AppChannel &main = host.main("orvextolvin/mini_favorites");
    AppChannel &details = host.main("orvextolvin/detail_windows");
    QVariantList work;
};

} // namespace

// Quitting: the UI program is asked about work in flight first; closing the main window closes
// every other window without reporting the detail windows, and held work ends at termination.
class HostTerminationTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestProgram::install(); }

    void withNothingInFlightClosingTheMainWindowClosesEverything()
    {
        BusyHost busy;
        QCOMPARE(busy.extraWindows().size(), 4);

        busy.host.delegate().mainWindow()->close();
        QTRY_VERIFY(!busy.host.delegate().mainWindow()->isVisible());
        QVERIFY(!busy.confirmation());
        // Asked about work first, then told to finish before the window goes.
        QCOMPARE(busy.main.methods().filter(QRegularExpression("inFlightWork|exitRequested")),
            QStringList({"inFlightWork", "exitRequested"}));
        settle();
        QVERIFY(busy.extraWindows().isEmpty());
        QVERIFY(!busy.host.delegate().miniFavorites()->engine());
        QVERIFY(busy.host.delegate().detailWindows()->terminating());
        // Not reported, so the main engine reopens them at the next launch.
        QVERIFY(busy.details.calls.isEmpty());
        // No window is left, so the application quits.
        for (const QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!window->isVisible());
    }

    void withWorkInFlightTheUserDecides_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("cancel keeps everything") << false;
        QTest::newRow("quit closes everything") << true;
    }
    void withWorkInFlightTheUserDecides()
    {
        QFETCH(bool, quit);
        BusyHost busy;
        busy.work = {"Your Vaun voice session", "Unsaved changes to your KSTL note", 7};

        busy.host.delegate().mainWindow()->close();
        QTRY_VERIFY(busy.confirmation());
        QMessageBox *dialog = busy.confirmation();
        QCOMPARE(dialog->text(), "Quit OrvexTolvin?");
        QCOMPARE(dialog->informativeText(),
            "Quitting now will lose:\n•  Your Vaun voice session\n•  Unsaved changes to your "
            "KSTL note");
        QVERIFY(busy.host.delegate().mainWindow()->isVisible());
        // A second close while the question is open asks nothing more.
        busy.host.delegate().mainWindow()->close();
        QTest::qWait(10);
        QCOMPARE(busy.main.methods().count("inFlightWork"), 1);

        const QString button = quit ? "Quit" : "Cancel";
        for (QAbstractButton *candidate : dialog->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
        QTRY_COMPARE(busy.host.delegate().mainWindow()->isVisible(), !quit);
        QCOMPARE(busy.main.methods().contains("exitRequested"), quit);
        settle();
        QCOMPARE(busy.extraWindows().isEmpty(), quit);
        QVERIFY(busy.details.calls.isEmpty());
        if (!quit) {
            // Asked again next time.
            busy.work.clear();
            busy.host.delegate().mainWindow()->close();
            QTRY_VERIFY(!busy.host.delegate().mainWindow()->isVisible());
        }
    }

    void aUiProgramThatDoesNotAnswerDoesNotHoldTheQuit()
    {
        HostFixture host;
        host.delegate().mainWindow()->show();
        // No handler on the UI program's side: the question is not implemented there.
        host.delegate().mainWindow()->close();
        QTRY_VERIFY(!host.delegate().mainWindow()->isVisible());
    }

    void terminationEndsHeldWorkAndStopsReports()
    {
        HostFixture host;
        host.main("orvextolvin/system_activity").call("begin");
        QVERIFY(host.delegate().systemActivity()->isHeld());
        host.delegate().applicationWillTerminate();
        QVERIFY(!host.delegate().systemActivity()->isHeld());
        QVERIFY(host.delegate().detailWindows()->terminating());
    }
};

ORVEX_TEST_MAIN(HostTerminationTest)
#include "tst_host_termination.moc"
