#pragma once

#include <QProcess>
#include <QString>

namespace orvex::load {

// The sample backend started as its own process on a free loopback port.
class BackendProcess {
public:
    explicit BackendProcess(const QString &program);
    ~BackendProcess();

    // Starts it and waits for its "listening" line; the error text when that fails.
    QString start();
    quint16 port() const { return _port; }
    // Its resident memory in KiB, from /proc.
    qint64 residentKiB() const;

private:
    QProcess _process;
    quint16 _port = 0;
};

} // namespace orvex::load
