#include "app/core/cache_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace orvex::cache_files {

QString digestName(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

bool writeReplacing(const QString &path, const QString &temporaryPath, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(temporaryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written
        = file.write(bytes) == bytes.size() && file.flush() && ::fdatasync(file.handle()) == 0;
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(temporaryPath.toStdString(), path.toStdString(), error);
    if (!written || error) {
        QFile::remove(temporaryPath);
        return false;
    }
    return true;
}

void pruneOldestFirst(const QString &folder,
    const std::function<bool(const QString &fileName)> &counts, qsizetype maxFiles, qint64 maxBytes)
{
    QFileInfoList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (counts(info.fileName()))
            files.append(info);
    }
    qint64 total = 0;
    for (const QFileInfo &info : files)
        total += info.size();
    std::stable_sort(files.begin(), files.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qsizetype remaining = files.size();
    for (const QFileInfo &info : files) {
        if (remaining <= maxFiles && total <= maxBytes)
            break;
        if (QFile::remove(info.absoluteFilePath())) {
            --remaining;
            total -= info.size();
        }
    }
}

} // namespace orvex::cache_files
