/*
 * Runs a program as a child process, learns its port from its standard output and reads its memory
 * use from /proc. start() has to succeed before the port is meaningful, and the destructor ends
 * the process.
 */
#include "bench/load/backend_process.h"

#include <QFile>
#include <QUrl>

namespace orvex::load {

BackendProcess::BackendProcess(const QString &program)
{
    _process.setProgram(program);
    _process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    // Errors go straight to the driver's own error output; standard output stays readable for
    // start().
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

BackendProcess::~BackendProcess()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Asks first and kills after 3 s. The last wait lets the killed process finish before the
    // QProcess is destroyed.
    _process.terminate();
    if (!_process.waitForFinished(3000))
        _process.kill();
    _process.waitForFinished(3000);
}

QString BackendProcess::start()
{
    _process.start();
    if (!_process.waitForStarted(5000))
        return QStringLiteral("cannot start %1: %2")
            .arg(_process.program(), _process.errorString());
    // The 10 s apply to each wait for output, not to the whole start.
    while (_process.waitForReadyRead(10000)) {
        while (_process.canReadLine()) {
            const QByteArray line = _process.readLine().trimmed();
            const qsizetype at = line.indexOf("http://");
            if (at < 0)
                continue;
            _port = quint16(QUrl(QString::fromLatin1(line.sliced(at))).port());
            if (_port != 0)
                return {};
        }
    }
    return QStringLiteral("the backend did not say where it listens");
}

qint64 BackendProcess::residentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:   5120 kB" loses its label and unit and gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.sliced(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace orvex::load
