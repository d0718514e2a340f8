#pragma once

#include <QFile>
#include <QString>

#include <optional>

// Resident memory of a process in MB, from its status in /proc: this process's when none is
// named; 0 when it cannot be read.
inline double residentMb(std::optional<qint64> pid = std::nullopt)
{
    QFile status(
        pid ? QStringLiteral("/proc/%1/status").arg(*pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}
