#include "base/clock.h"
#include "engine/entry_points.h"
#include "host/app_delegate.h"
#include "host/first_frame_warm_up.h"
#include "host/first_paint_reporter.h"
#include "host/main_window.h"
#include "host/startup_heap.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <malloc.h>

namespace {

// How long start-up's heap lasts from the window's showing.
constexpr std::chrono::seconds kStartUp {1};

void showStartFailure(const QString &reason)
{
    QMessageBox::critical(nullptr, QStringLiteral("OrvexTolvin"),
        QStringLiteral("The application could not start: %1").arg(reason));
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any other thread runs.
    orvex::host::StartupHeap startupHeap;
    // Buffers of 128 KiB and more (pictures, answers) go back to the system when freed. The
    // allocator would otherwise raise that bar after the first large free and keep such buffers
    // in the heap, whose holes stay resident after start-up's transient pictures are gone.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    orvex::host::FontConfigWarmUp fontConfig;
    // The menu bar stays in the window, whose sizes count it in, and its making no longer waits
    // on the session bus to learn whether the desktop shows menus globally.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Article windows load the web engine later, in this process, and prepare its graphics then.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvexTolvin"));
    QApplication::setOrganizationName(QStringLiteral("OrvexTolvin"));
    const orvex::host::FirstFrameWarmUp warmUp(fontConfig);

    const QDir beside(QCoreApplication::applicationDirPath());
    QSettings settings;
    orvex::host::AppDelegate delegate({orvex::Clock::system(), settings,
        orvex::host::articleWindowLibrary(beside.filePath(QStringLiteral("orvex_article_window"))),
        [] { return QDBusConnection::sessionBus(); }, beside.path()});
    // The UI program and its libraries load once the window is on screen.
    delegate.launchAfterFirstFrame(
        [&beside](QString *error) {
            return orvex::engine::EntryPoints::load(beside.filePath(QStringLiteral("App")), error);
        },
        [](const QString &reason) {
            showStartFailure(reason);
            QCoreApplication::exit(1);
        });
    orvex::host::MainWindow *window = delegate.mainWindow();
    if (const QString readyFile = qEnvironmentVariable("ORVEXTOLVIN_READY_FILE");
        !readyFile.isEmpty())
        new orvex::host::FirstPaintReporter(window, readyFile);
    window->show();
    const orvex::host::BackingStoreWarmUp firstFramePixels(*window);
    // By then the program has built its first screen, even on a slow machine.
    QTimer::singleShot(kStartUp, [&startupHeap] { startupHeap.settle(); });
    const int status = app.exec();
    // Windows and engines closed during the last turns go before the application object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
