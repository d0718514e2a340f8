#pragma once

#include <QObject>
#include <QString>

namespace orvex::host {

// Writes a file once the watched window has painted for the first time, so that scripts
// taking screenshots know when the screen is ready.
class FirstPaintReporter : public QObject {
    Q_OBJECT
public:
    FirstPaintReporter(QWidget *window, QString readyFile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString _readyFile;
    bool _reported = false;
};

} // namespace orvex::host
