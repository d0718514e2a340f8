/*
 * Reads a JSON object from disk and merges members into it. Both public calls go through readFile,
 * which tells a missing file from one that exists but yields no object. store begins with an empty
 * object in both cases, but moves the second kind aside first. It holds one lock from reading to
 * commit, so two threads storing different keys do not lose each other's changes.
 */
#include "app/shared/preferences_file.h"

#include "app/core/json_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

namespace orvex {

namespace {

enum class FileState { missing, object, undecodable };

struct ReadResult {
    FileState state = FileState::missing;
    boost::json::object object;
};

ReadResult readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    // A file that exists but will not open counts as undecodable, so store moves it aside instead
    // of treating it as missing.
    if (!file.open(QIODevice::ReadOnly))
        return {FileState::undecodable, {}};
    const QByteArray bytes = file.readAll();
    auto value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!value || !value->is_object())
        return {FileState::undecodable, {}};
    return {FileState::object, std::move(value->as_object())};
}

// Keeps an undecodable file for the user instead of writing over it.
std::optional<QString> moveAside(const QString &path)
{
    QString aside = path + QStringLiteral(".unreadable");
    // With prefs.json.unreadable taken, the next names tried are prefs.json.unreadable-2 and then
    // -3.
    for (int number = 2; QFile::exists(aside); ++number)
        aside = path + QStringLiteral(".unreadable-%1").arg(number);
    if (!QFile::rename(path, aside))
        return QStringLiteral("The unreadable preferences file could not be moved aside.");
    qWarning("Preferences file could not be read; kept as %s", qPrintable(aside));
    return std::nullopt;
}

// One lock for all paths, built on first use.
QMutex &writerLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

std::optional<boost::json::object> PreferencesFile::read(const QString &path)
{
    ReadResult result = readFile(path);
    if (result.state != FileState::object)
        return std::nullopt;
    return std::move(result.object);
}

std::optional<QString> PreferencesFile::store(const QString &path, std::vector<Member> members)
{
    // An empty path stores nothing and still counts as success.
    if (path.isEmpty())
        return std::nullopt;
    QMutexLocker locker(&writerLock());
    ReadResult current = readFile(path);
    if (current.state == FileState::undecodable) {
        // A failed move ends the store here, before anything is written over the old bytes.
        if (auto failure = moveAside(path))
            return failure;
    }
    for (auto &[key, value] : members)
        current.object[key] = std::move(value);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The preferences folder could not be created.");
    QSaveFile file(path);
    const QByteArray bytes = QByteArray::fromStdString(boost::json::serialize(current.object));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.commit())
        return QStringLiteral("The preferences file could not be written (%1).")
            .arg(file.errorString());
    return std::nullopt;
}

} // namespace orvex
