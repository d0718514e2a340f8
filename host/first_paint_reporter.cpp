#include "host/first_paint_reporter.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

namespace orvex::host {

FirstPaintReporter::FirstPaintReporter(QWidget *window, QString readyFile)
    : QObject(window), _window(window), _readyFile(std::move(readyFile))
{
    // Opaque content covering the whole window takes its paint, so every widget is watched.
    qApp->installEventFilter(this);
}

bool FirstPaintReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (!_reported && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == _window) {
        _reported = true;
        qApp->removeEventFilter(this);
        // After this paint has reached the screen, ahead of whatever the paint itself queues.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QFile file(_readyFile);
                if (!_readyFile.isEmpty() && file.open(QIODevice::WriteOnly))
                    file.write("painted\n");
                Q_EMIT painted();
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace orvex::host

#include "moc_first_paint_reporter.cpp"
