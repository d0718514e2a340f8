#include "host/first_paint_reporter.h"

#include <QApplication>
#include <QWidget>

// The start-up probe's baseline: a bare Qt Widgets program with one empty window at the main
// window's content size, reporting its first paint the way the host does.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1240, 860);
    if (const QString readyFile = qEnvironmentVariable("ORVEXTOLVIN_READY_FILE");
        !readyFile.isEmpty())
        new orvex::host::FirstPaintReporter(&window, readyFile);
    window.show();
    return app.exec();
}
