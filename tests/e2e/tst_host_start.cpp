/*
 * Launches the built executable as a child process without a display and watches it from outside:
 * a marker file signals that it is ready, and a terminate request has to end it.
 */
#include "tests/support/test_main.h"

#include <QProcess>
#include <QTemporaryDir>

// Starts the real host executable: it loads the UI program, runs its main entry point and
// paints its window.
class HostStartTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndPaintsItsWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The path lies in a fresh temporary directory, so a file left by an earlier run can't
        // satisfy the wait below.
        const QString ready = dir.filePath("ready");
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVEXTOLVIN_READY_FILE", ready);
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QCoreApplication::applicationDirPath() + "/OrvexTolvin", {});
        QVERIFY(host.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 20000);
        // A process that wrote the file and then exited would still pass the wait above.
        QCOMPARE(host.state(), QProcess::Running);
        host.terminate();
        QVERIFY(host.waitForFinished(10000));
    }
};

ORVEX_TEST_MAIN(HostStartTest)
#include "tst_host_start.moc"
