/*
 * Keeps voice usage records by session reference, either as JSON files in one folder or in a map
 * in memory. For the files, write() fills a temporary file and renames it over the record, and
 * readAll() clears away what an interrupted write left behind. A record that cannot be opened,
 * written or deleted on request raises an exception, whereas a reference unfit for a file name is
 * passed over without one.
 */
#include "app/voice/vaun_usage_store.h"

#include "app/core/application_support.h"
#include "app/core/json_read.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace orvex {

std::unique_ptr<FileVaunUsageStore> FileVaunUsageStore::inApplicationSupport()
{
    const auto base = applicationSupportFolder();
    if (!base)
        return nullptr;
    return std::make_unique<FileVaunUsageStore>(*base + QStringLiteral("/vaun-usage"));
}

bool FileVaunUsageStore::storable(const QString &sessionRef)
{
    // The reference becomes a file name, so slashes and dots are ruled out and the path stays
    // inside the folder. "abc-12" passes; "a/b", "a.b" and an empty text do not.
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    return plain.match(sessionRef).hasMatch();
}

// The files are a few hundred bytes each; the work is done in place, one call after the other,
// which keeps every read, write and delete in call order.
QCoro::Task<VaunUsageRecords> FileVaunUsageStore::readAll()
{
    VaunUsageRecords records;
    QDir dir(_folder);
    // A folder not made yet means no records, not an error.
    if (!dir.exists())
        co_return records;
    if (!dir.isReadable())
        throw std::runtime_error("The voice usage folder cannot be read.");
    const auto names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // Left when a write stopped before its rename; the record under the final name was not
        // touched by it.
        if (name.endsWith(QLatin1String(".tmp"))) {
            QFile::remove(path);
            continue;
        }
        if (!name.endsWith(QLatin1String(".json")))
            continue;
        QFile file(path);
        // One file that cannot be opened ends the whole read, while one that opens but holds no
        // JSON object is deleted and skipped.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("A voice usage record cannot be read.");
        const QByteArray bytes = file.readAll();
        file.close();
        auto value = json::parse(std::string_view(bytes.constData(), bytes.size()));
        if (!value || !value->is_object()) {
            QFile::remove(path);
            continue;
        }
        // Cuts off ".json", so "abc-12.json" gives the reference "abc-12".
        records.emplace_back(name.chopped(5), std::move(value->as_object()));
    }
    co_return records;
}

QCoro::Task<> FileVaunUsageStore::write(QString sessionRef, boost::json::object record)
{
    // The caller is not told that nothing was stored.
    if (!storable(sessionRef))
        co_return;
    if (!QDir().mkpath(_folder))
        throw std::runtime_error("The voice usage folder cannot be made.");
    const QString path = QDir(_folder).filePath(sessionRef + QStringLiteral(".json"));
    const std::string text = boost::json::serialize(record);
    QFile temporary(path + QStringLiteral(".tmp"));
    // The order counts: flush() hands Qt's buffer to the system and fsync() asks for it to be put
    // on disk, both before the rename, so that a half-written file does not replace a whole one.
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || temporary.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !temporary.flush() || ::fsync(temporary.handle()) != 0)
        throw std::runtime_error("A voice usage record cannot be written.");
    temporary.close();
    // rename(2) replaces the old record in one step.
    std::error_code error;
    std::filesystem::rename(temporary.fileName().toStdString(), path.toStdString(), error);
    if (error)
        throw std::runtime_error("A voice usage record cannot be moved into place.");
}

QCoro::Task<> FileVaunUsageStore::remove(QString sessionRef)
{
    if (!storable(sessionRef))
        co_return;
    const QString path = QDir(_folder).filePath(sessionRef + QStringLiteral(".json"));
    // A file that is already gone counts as removed, so a second call succeeds.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("A voice usage record cannot be deleted.");
}

QCoro::Task<VaunUsageRecords> MemoryVaunUsageStore::readAll()
{
    // Returns copies in the order of their references; the map keeps its records.
    co_return VaunUsageRecords(_records.begin(), _records.end());
}

QCoro::Task<> MemoryVaunUsageStore::write(QString sessionRef, boost::json::object record)
{
    _records[sessionRef] = std::move(record);
    co_return;
}

QCoro::Task<> MemoryVaunUsageStore::remove(QString sessionRef)
{
    _records.erase(sessionRef);
    co_return;
}

} // namespace orvex
