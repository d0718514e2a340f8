#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace orvex::host {

// Writes a file once anything in the watched window has painted for the first time, so that
// scripts taking screenshots know when the screen is ready.
class FirstPaintReporter : public QObject {
    Q_OBJECT
public:
    FirstPaintReporter(QWidget *window, QString readyFile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_window;
    QString _readyFile;
    bool _reported = false;
};

} // namespace orvex::host
