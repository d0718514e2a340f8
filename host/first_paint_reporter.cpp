#include "host/first_paint_reporter.h"

#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace orvex::host {

FirstPaintReporter::FirstPaintReporter(QWidget *window, QString readyFile)
    : QObject(window), _readyFile(std::move(readyFile))
{
    window->installEventFilter(this);
}

bool FirstPaintReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (!_reported && event->type() == QEvent::Paint) {
        _reported = true;
        watched->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] {
            QFile file(_readyFile);
            if (file.open(QIODevice::WriteOnly))
                file.write("painted\n");
        });
    }
    return false;
}

} // namespace orvex::host
