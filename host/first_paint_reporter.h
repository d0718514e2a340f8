#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace orvex::host {

// Says when anything in the watched window has painted for the first time: with `painted()`, and
// by writing `readyFile` (unless empty) so that scripts taking screenshots know the screen is
// ready.
class FirstPaintReporter : public QObject {
    Q_OBJECT
public:
    FirstPaintReporter(QWidget *window, QString readyFile);

Q_SIGNALS:
    void painted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_window;
    QString _readyFile;
    bool _reported = false;
};

} // namespace orvex::host
