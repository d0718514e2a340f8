/*
 * Keeps each stored answer in its own JSON file, placed by a digest of the scope and a digest of
 * the key. The public operations work out their paths first and then give the worker a job that
 * holds its own copies, so file access stays off the calling thread. The file also contains the
 * full key, which lets read confirm the match and lets deleteWhere test keys that the digest names
 * don't reveal. Successful writes are counted, and pruning follows at intervals.
 */
#include "app/core/file_response_store.h"

#include "app/core/application_support.h"
#include "app/core/cache_files.h"
#include "app/core/json_read.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>

namespace orvex {

namespace {

struct CacheFile {
    QString key;
    StoredResponse response;
};

// Written in UTC with milliseconds, so the text does not depend on the machine's time zone;
// timeFrom reads the same format back.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> timeFrom(const boost::json::value *value)
{
    // A null pointer means that the member is absent, which is treated like a wrong type or an
    // invalid date.
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(json::toQString(value->get_string()), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// A cache file's content, or nothing when it is not one of ours in this format.
std::optional<CacheFile> decode(const QByteArray &bytes)
{
    const std::optional<json::Value> parsed
        = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const json::Object &object = parsed->get_object();
    const auto *version = object.if_contains("v");
    const auto *key = object.if_contains("key");
    const auto *body = object.if_contains("json");
    const auto *etag = object.if_contains("etag");
    // Raising formatVersion makes decode refuse every older file, and read and deleteWhere then
    // remove such files when they meet them.
    if (version == nullptr || !version->is_int64()
        || version->get_int64() != FileResponseStore::formatVersion)
        return std::nullopt;
    if (key == nullptr || !key->is_string() || body == nullptr || !body->is_string())
        return std::nullopt;
    // The member has to be present even without an ETag: null is a valid "no ETag", but a missing
    // member rejects the file.
    if (etag == nullptr || !(etag->is_string() || etag->is_null()))
        return std::nullopt;
    const auto storedAt = timeFrom(object.if_contains("storedAt"));
    const auto expiresAt = timeFrom(object.if_contains("expiresAt"));
    if (!storedAt || !expiresAt)
        return std::nullopt;
    StoredResponse response {std::string(body->get_string()),
        etag->is_string() ? std::optional(json::toQString(etag->get_string())) : std::nullopt,
        *storedAt, *expiresAt};
    return CacheFile {json::toQString(key->get_string()), std::move(response)};
}

// A temporary file from write ends in ".json.tmp", so it does not match and deleteWhere passes
// over it.
bool isCacheFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".json"));
}

} // namespace

FileResponseStore::FileResponseStore(QString root) : _root(std::move(root))
{
}

std::shared_ptr<FileResponseStore> FileResponseStore::inApplicationSupport()
{
    const std::optional<QString> folder = applicationSupportFolder();
    if (!folder)
        return nullptr;
    return std::make_shared<FileResponseStore>(*folder + QStringLiteral("/response-cache"));
}

QString FileResponseStore::folderFor(const QString &scope) const
{
    // With one folder per scope, deleteWhere and pruning touch a single scope, and the limits on
    // files and bytes apply to each scope separately.
    return _root + QLatin1Char('/') + cache_files::digestName(scope);
}

QString FileResponseStore::pathFor(const QString &scope, const QString &key) const
{
    return folderFor(scope) + QLatin1Char('/') + cache_files::digestName(key)
        + QStringLiteral(".json");
}

namespace {

// Appends `text` to `out` as a JSON string, quoted and escaped, in one pass and with no copy of
// the text on the way.
void appendJsonString(QByteArray &out, std::string_view text)
{
    boost::json::serializer writer;
    writer.reset(boost::json::string_view(text.data(), text.size()));
    while (!writer.done()) {
        const qsizetype at = out.size();
        // Uses the spare capacity, but at least 4096 bytes, so a full buffer still grows and the
        // loop moves on. With size 100 and capacity 1280 the room is 4096; if 50 bytes are
        // written, the size is then cut back to 150.
        const qsizetype room = std::max<qsizetype>(out.capacity() - at, 4096);
        out.resize(at + room);
        const std::size_t written = writer.read(out.data() + at, std::size_t(room)).size();
        out.resize(at + qsizetype(written));
    }
}

void appendMember(QByteArray &out, const char *name, std::string_view text)
{
    out += name;
    appendJsonString(out, text);
}

} // namespace

// Builds the object by hand, so the answer's text is escaped straight into the result. The member
// names are appended raw and bring their own commas, quotes and colons. An answer of 1000 bytes
// with a 60-byte key reserves 1000 + 250 + 60 + 256 = 1566 bytes.
QByteArray FileResponseStore::encode(const QString &key, const StoredResponse &response)
{
    const std::string keyText = json::toStdString(key);
    QByteArray out;
    // Room for the answer with its quotes escaped, most often enough.
    out.reserve(qsizetype(response.json.size() + response.json.size() / 4 + keyText.size()) + 256);
    out += "{\"v\":" + QByteArray::number(formatVersion);
    appendMember(out, ",\"key\":", keyText);
    appendMember(out, ",\"json\":", response.json);
    if (response.etag)
        appendMember(out, ",\"etag\":", json::toStdString(*response.etag));
    else
        out += ",\"etag\":null";
    appendMember(out, ",\"storedAt\":", json::toStdString(timeText(response.storedAt)));
    appendMember(out, ",\"expiresAt\":", json::toStdString(timeText(response.expiresAt)));
    out += '}';
    return out;
}

QCoro::Task<std::optional<StoredResponse>> FileResponseStore::read(QString scope, QString key)
{
    return _worker.run([path = pathFor(scope, key), key]() -> std::optional<StoredResponse> {
        QFile file(path);
        if (!file.exists())
            return std::nullopt;
        std::optional<CacheFile> stored;
        if (file.open(QIODevice::ReadOnly))
            stored = decode(file.readAll());
        file.close();
        // The digest only locates the file, so the stored key must match as well. A file that
        // can't be opened or decoded also ends here: it is removed and reported as a miss.
        if (!stored || QUrl(stored->key) != QUrl(key)) {
            QFile::remove(path);
            return std::nullopt;
        }
        // Expiry is not tested here; an expired answer is returned with its expiresAt for the
        // caller to judge.
        return std::move(stored->response);
    });
}

QCoro::Task<> FileResponseStore::write(QString scope, QString key, StoredResponse response)
{
    // Computed before the capture list below moves `key` away.
    const QString path = pathFor(scope, key);
    return _worker.run([path, folder = folderFor(scope), key = std::move(key),
                           response = std::move(response), writes = _completedWrites] {
        // A failed write is not reported to the caller and does not count towards the next
        // pruning.
        if (!cache_files::writeReplacing(
                path, path + QStringLiteral(".tmp"), encode(key, response)))
            return;
        // With writesPerPrune at 20, nineteen successful writes stop here and the twentieth resets
        // the counter and prunes. The count covers all scopes of this store, while pruning works
        // on the folder of the write that reached it.
        if (++*writes < writesPerPrune)
            return;
        *writes = 0;
        cache_files::pruneOldestFirst(folder, isCacheFileName, maxFiles, maxBytes);
    });
}

QCoro::Task<> FileResponseStore::deleteWhere(QString scope, KeyTest test)
{
    // `test` is called inside the worker's job, so whatever it captures must be usable there and
    // live until the job has run.
    return _worker.run([folder = folderFor(scope), test = std::move(test)] {
        QDir dir(folder);
        if (!dir.exists())
            return;
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            if (!isCacheFileName(info.fileName()))
                continue;
            QFile file(info.absoluteFilePath());
            // A file that can't be opened yields empty bytes, which decode rejects, so it is
            // deleted along with the matching ones.
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            file.close();
            const std::optional<CacheFile> stored = decode(bytes);
            if (!stored || test(stored->key))
                QFile::remove(info.absoluteFilePath());
        }
    });
}

QCoro::Task<> FileResponseStore::clearAll()
{
    // Removes the root folder itself with everything in it, whatever the file names, so nothing
    // else may be kept under that root.
    return _worker.run([root = _root] { QDir(root).removeRecursively(); });
}

} // namespace orvex
