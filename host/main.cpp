#include "engine/engine.h"
#include "engine/entry_points.h"
#include "host/first_paint_reporter.h"
#include "host/main_window.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvexTolvin"));
    QApplication::setOrganizationName(QStringLiteral("OrvexTolvin"));

    QString error;
    const QString program
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("App"));
    if (!orvex::engine::EntryPoints::load(program, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("OrvexTolvin"),
            QStringLiteral("The application could not start: %1").arg(error));
        return 1;
    }

    orvex::engine::Engine engine;
    orvex::host::MainWindow window(engine);
    if (!engine.run(QStringLiteral("main"))) {
        QMessageBox::critical(nullptr, QStringLiteral("OrvexTolvin"),
            QStringLiteral("The application could not start: its entry point is missing."));
        return 1;
    }
    window.centre();
    if (const QString readyFile = qEnvironmentVariable("ORVEXTOLVIN_READY_FILE");
        !readyFile.isEmpty())
        new orvex::host::FirstPaintReporter(&window, readyFile);
    window.show();
    return app.exec();
}
