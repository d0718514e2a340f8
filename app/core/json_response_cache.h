#pragma once

#include "app/app_export.h"
#include "app/core/cache_policy.h"
#include "app/core/json_response.h"
#include "app/core/response_store.h"
#include "base/clock.h"

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvex {

// Cached GET answers: an LRU table in memory over an optional disk store, with freshness, stale
// serving while a refresh runs, ETag revalidation, one shared load per key, and saved copies
// standing in while the backend is unavailable.
class ORVEX_APP_EXPORT JsonResponseCache {
public:
    static constexpr int maxEntries = 256;
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;
    static constexpr Millis diskWriteInterval {15'000};

    using Loader = std::function<QCoro::Task<JsonResponse>(std::optional<QString> etag)>;
    using AnswerTest = std::function<bool(const boost::json::object &answer)>;
    using SavedCopyCallback = std::function<void(const QDateTime &storedAt)>;
    // Whether a failed load means the backend is down or failing, so that a saved copy may
    // stand in for it.
    using OutageTest = std::function<bool(std::exception_ptr failure)>;

    JsonResponseCache(Clock &clock, std::shared_ptr<ResponseStore> store, OutageTest isOutage);
    ~JsonResponseCache();

    JsonResponseCache(const JsonResponseCache &) = delete;
    JsonResponseCache &operator=(const JsonResponseCache &) = delete;

    // The account whose answers are held; a different value empties the memory.
    std::optional<QString> scope() const;
    void setScope(const std::optional<QString> &scope);

    // The answer for `key` (an absolute URL): from memory or disk while fresh, the stale one
    // while a refresh runs, or whatever the loader yields. The answer is shared, not copied.
    QCoro::Task<JsonAnswer> getOrLoad(QString key, Loader loader, bool background,
        CachePolicy policy, AnswerTest cacheable, SavedCopyCallback onSavedCopy);
    // The answer getOrLoad would give at once for a caller in the foreground, when memory holds
    // it fresh; none otherwise. A hit counts as a use, as in getOrLoad.
    JsonAnswer freshInMemory(const QString &key);

    // Forgets matching answers in memory, in flight and on disk. `test` may run on the disk
    // thread: it must only look at the key.
    void invalidateWhere(std::function<bool(const QString &key)> test);
    // Forgets everything in memory; the disk is untouched.
    void clear();
    // Deletes the whole disk store; the memory is untouched.
    void wipeStore();

    int entryCount() const;
    qint64 byteTotal() const;
    bool holds(const QString &key) const;

    // The size an answer counts against the byte limit: UTF-16 units of text and ETag, twice.
    static qint64 sizeOf(const std::string &jsonText, const std::optional<QString> &etag);

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

} // namespace orvex
