#include "app/core/json_response_cache.h"

#include "app/core/answer_reader.h"
#include "app/core/disk_worker.h"
#include "app/core/shared_result.h"
#include "base/task_runner.h"

#include <QHash>

#include <algorithm>
#include <list>
#include <stdexcept>

namespace orvex {

namespace {

using Object = boost::json::object;
using Decoded = JsonAnswer;

// An answer's JSON text, shared by the entries that hold it (a revalidated entry keeps its text).
using Text = std::shared_ptr<const std::string>;

struct Entry {
    Text text;
    Decoded decoded;
    std::optional<QString> etag;
    qint64 expiresAtMs = 0;
    qint64 storedAtMs = 0;
    qint64 size = 0;
};
using EntryPtr = std::shared_ptr<const Entry>;
using Entries = std::list<std::pair<QString, EntryPtr>>;

// An answer's text and the memory its entry is counted at; with a copy of the text for the disk
// store when one was asked for.
struct SizedText {
    Text text;
    qint64 size = 0;
    std::optional<std::string> forDisk;
};

// UTF-16 units of UTF-8 text.
qint64 utf16Units(std::string_view text)
{
    qint64 units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1; // four-byte sequences are surrogate pairs
    }
    return units;
}

// The answer written out as text, and its size as JsonResponseCache::sizeOf counts it. Writing
// stops once the size passes `limit`: no text then, and a size past the limit.
SizedText writtenWithin(const Object &answer, const std::optional<QString> &etag, qint64 limit)
{
    boost::json::serializer writer;
    writer.reset(&answer);
    std::string text;
    qint64 units = etag ? etag->size() : 0;
    while (!writer.done()) {
        const std::size_t at = text.size();
        text.resize(std::max<std::size_t>(2 * at, 4096));
        const std::size_t written = writer.read(text.data() + at, text.size() - at).size();
        text.resize(at + written);
        units += utf16Units(std::string_view(text).substr(at));
        if (2 * units > limit)
            return {nullptr, limit + 1, std::nullopt};
    }
    text.shrink_to_fit(); // kept for as long as the entry: not with room to grow
    return {std::make_shared<const std::string>(std::move(text)), 2 * units, std::nullopt};
}

// A saved answer's text as an answer object, read as the request core reads a body (within
// the budget of its size, onto an arena of its own); none when it is not one.
Decoded decode(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '{')
        return nullptr; // a list or a plain value would be read as one wrapped in an object
    json::AnswerRead read = json::readAnswer(text, json::answerElementBudget(text.size()));
    if (!read.object)
        return nullptr;
    return std::make_shared<const Object>(std::move(*read.object));
}

} // namespace

struct JsonResponseCache::Impl {
    Clock &clock;
    std::shared_ptr<ResponseStore> store;
    OutageTest isOutage;

    // Least recently used first.
    Entries entries;
    QHash<QString, Entries::iterator> index;
    struct Load {
        quint64 id;
        SharedResult<Decoded> result;
    };
    QHash<QString, Load> inFlight;
    QHash<QString, qint64> lastWrittenMs;
    qint64 bytes = 0;
    quint64 generation = 0;
    quint64 nextLoadId = 0;
    std::optional<QString> scope;
    // Serialises answers for their entries, and frees the entries dropped from memory: taking a
    // large answer apart takes as long as writing it out.
    DiskWorker textWorker;

    Impl(Clock &c, std::shared_ptr<ResponseStore> s, OutageTest outage)
        : clock(c), store(std::move(s)), isOutage(std::move(outage))
    {
    }

    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }

    EntryPtr find(const QString &key) const
    {
        auto it = index.constFind(key);
        return it == index.constEnd() ? nullptr : (*it)->second;
    }

    void touch(const QString &key)
    {
        auto it = index.find(key);
        entries.splice(entries.end(), entries, *it);
    }

    // Forgets an entry; its answer is freed off the event loop unless a caller still holds it.
    Entries::iterator drop(Entries::iterator it)
    {
        bytes -= it->second->size;
        index.remove(it->first);
        textWorker.post([dropped = std::move(it->second)]() mutable { dropped.reset(); });
        return entries.erase(it);
    }

    void remove(const QString &key)
    {
        if (auto it = index.constFind(key); it != index.constEnd())
            drop(*it);
    }

    void makeRoom(qint64 incoming)
    {
        const qint64 now = nowMs();
        for (auto it = entries.begin(); it != entries.end();) {
            const Entry &entry = *it->second;
            if (!entry.etag && entry.expiresAtMs <= now) {
                it = drop(it);
            } else {
                ++it;
            }
        }
        while (!entries.empty()
            && (entries.size() >= std::size_t(maxEntries) || bytes + incoming > maxBytes))
            remove(entries.front().first);
    }

    // Puts an entry that is not counted (read from disk, or dropped meanwhile) at the recent end.
    void adopt(const QString &key, const EntryPtr &entry)
    {
        if (entry->size > maxBytes)
            return;
        makeRoom(entry->size);
        index.insert(key, entries.insert(entries.end(), {key, entry}));
        bytes += entry->size;
    }

    void putBack(const QString &key, const EntryPtr &entry, bool inMemory)
    {
        if (inMemory && find(key) == entry)
            touch(key);
        else if (!index.contains(key))
            adopt(key, entry);
    }

    void save(const QString &key, SizedText text, Decoded decoded, std::optional<QString> etag,
        const CachePolicy &policy, bool diskAllowed)
    {
        const qint64 size = text.size;
        remove(key);
        if (size > maxBytes || policy.ttl.count() <= 0)
            return;
        const qint64 now = nowMs();
        auto entry = std::make_shared<const Entry>(Entry {std::move(text.text), std::move(decoded),
            std::move(etag), now + policy.ttl.count(), now, size});
        makeRoom(size);
        index.insert(key, entries.insert(entries.end(), {key, entry}));
        bytes += size;
        if (diskAllowed)
            writeToDisk(key, *entry, std::move(text.forDisk));
    }

    // Whether an answer for `key` saved now would be written to disk.
    bool diskWriteDue(const QString &key) const
    {
        if (!store || !scope)
            return false;
        auto last = lastWrittenMs.constFind(key);
        return last == lastWrittenMs.constEnd() || nowMs() - *last >= diskWriteInterval.count();
    }

    // Hands the entry to the store, with `text` as its JSON text (copied from the entry when
    // none is given). The store is called here, in the order of the calls, so that it writes,
    // deletes and reads each key in that order too.
    void writeToDisk(const QString &key, const Entry &entry, std::optional<std::string> text)
    {
        if (!diskWriteDue(key) || !entry.text)
            return;
        lastWrittenMs.insert(key, nowMs());
        spawn(store->write(*scope, key,
                  StoredResponse {text ? std::move(*text) : *entry.text, entry.etag,
                      QDateTime::fromMSecsSinceEpoch(entry.storedAtMs, Qt::UTC),
                      QDateTime::fromMSecsSinceEpoch(entry.expiresAtMs, Qt::UTC)}),
            ignoreFailure);
    }

    void forgetOnDisk(const QString &key)
    {
        lastWrittenMs.remove(key);
        if (store && scope)
            spawn(
                store->deleteWhere(*scope, [key](const QString &stored) { return stored == key; }),
                ignoreFailure);
    }

    SharedResult<Decoded> ensureLoad(const std::shared_ptr<Impl> &self, const QString &key,
        const EntryPtr &entry, const Loader &loader, const CachePolicy &policy,
        const AnswerTest &cacheable, bool diskAllowed)
    {
        if (auto running = inFlight.constFind(key); running != inFlight.constEnd())
            return running->result;
        const Load load {++nextLoadId, SharedResult<Decoded>()};
        inFlight.insert(key, load);
        runLoad(self, key, load, entry, loader, policy, cacheable, diskAllowed);
        return load.result;
    }

    static QCoro::Task<> runLoad(std::shared_ptr<Impl> self, QString key, Load load, EntryPtr entry,
        Loader loader, CachePolicy policy, AnswerTest cacheable, bool diskAllowed)
    {
        const auto isThisLoad = [&] {
            auto it = self->inFlight.constFind(key);
            return it != self->inFlight.constEnd() && it->id == load.id;
        };
        try {
            std::optional<QString> heldEtag;
            if (entry)
                heldEtag = entry->etag;
            QCoro::Task<JsonResponse> loading = loader(std::move(heldEtag));
            JsonResponse response = co_await std::move(loading);
            SizedText text;
            Decoded decoded;
            std::optional<QString> etag = response.etag;
            if (response.notModified) {
                if (!entry || !entry->etag)
                    throw std::logic_error("A 304 response needs a retained body and ETag.");
                if (!etag)
                    etag = entry->etag;
                // The same text, counted with the new ETag.
                text = {entry->text, entry->size + 2 * (etag->size() - qint64(entry->etag->size())),
                    std::nullopt};
                decoded = entry->decoded;
            } else {
                Object answer = response.json ? std::move(*response.json) : Object();
                decoded = std::make_shared<const Object>(std::move(answer));
            }
            const bool keep = cacheable(*decoded);
            // The copy the disk store takes is made off the event loop too.
            const bool forDisk = keep && diskAllowed && self->diskWriteDue(key);
            if (keep && isThisLoad() && (!response.notModified || (forDisk && text.text))) {
                // Writing a large answer out as text takes long: not on the event loop. The
                // answer is immutable, so the worker may read it meanwhile. One the cache would
                // not keep is not written out past the cache's limit.
                QCoro::Task<SizedText> writing = self->textWorker.run(
                    [decoded, etag, forDisk, held = std::move(text)]() mutable {
                        SizedText written
                            = held.text ? std::move(held) : writtenWithin(*decoded, etag, maxBytes);
                        if (forDisk && written.text)
                            written.forDisk = *written.text;
                        return written;
                    });
                text = co_await std::move(writing);
            }
            if (isThisLoad()) {
                if (keep) {
                    self->save(key, std::move(text), decoded, std::move(etag), policy, diskAllowed);
                } else {
                    self->remove(key);
                    if (diskAllowed)
                        self->forgetOnDisk(key);
                }
                self->inFlight.remove(key);
            }
            load.result.setValue(decoded);
        } catch (...) {
            if (isThisLoad())
                self->inFlight.remove(key);
            load.result.setFailure(std::current_exception());
        }
    }

    static QCoro::Task<Decoded> getOrLoad(std::shared_ptr<Impl> self, QString key, Loader loader,
        bool background, CachePolicy policy, AnswerTest cacheable, SavedCopyCallback onSavedCopy)
    {
        const bool diskAllowed = policy.persist && self->store && self->scope;
        EntryPtr entry = self->find(key);
        bool inMemory = entry != nullptr;
        if (!entry && diskAllowed) {
            const quint64 before = self->generation;
            std::optional<StoredResponse> stored;
            try {
                QCoro::Task<std::optional<StoredResponse>> reading
                    = self->store->read(*self->scope, key);
                stored = co_await std::move(reading);
            } catch (...) {
            }
            entry = self->find(key);
            inMemory = entry != nullptr;
            if (!entry && stored && self->generation == before) {
                // Parsing a saved answer takes as long as parsing it from the network.
                QCoro::Task<EntryPtr> decoding
                    = self->textWorker.run([saved = std::move(*stored)]() mutable {
                          return fromStored(std::move(saved));
                      });
                EntryPtr read = co_await std::move(decoding);
                entry = self->find(key);
                inMemory = entry != nullptr;
                if (!entry && self->generation == before)
                    entry = std::move(read);
                else if (read)
                    self->textWorker.post([unused = std::move(read)]() mutable { unused.reset(); });
            }
        }
        const quint64 generation = self->generation;
        const qint64 now = self->nowMs();

        if (entry && !background) {
            if (now < entry->expiresAtMs) {
                self->putBack(key, entry, inMemory);
                co_return entry->decoded;
            }
            if (policy.staleWhileRevalidate.count() > 0
                && now < entry->expiresAtMs + policy.staleWhileRevalidate.count()) {
                self->putBack(key, entry, inMemory);
                self->ensureLoad(self, key, entry, loader, policy, cacheable, diskAllowed);
                co_return entry->decoded;
            }
        }
        if (entry && entry->etag) {
            self->putBack(key, entry, inMemory);
        } else if (entry && inMemory && self->find(key) == entry) {
            self->remove(key);
        }

        std::exception_ptr failure;
        try {
            const SharedResult<Decoded> load
                = self->ensureLoad(self, key, entry, loader, policy, cacheable, diskAllowed);
            const Decoded answer = co_await load;
            co_return answer;
        } catch (...) {
            failure = std::current_exception();
        }
        if (entry && policy.serveSavedFor.count() > 0 && self->generation == generation
            && self->isOutage && self->isOutage(failure)
            && self->nowMs() <= entry->storedAtMs + policy.serveSavedFor.count()) {
            if (!self->index.contains(key))
                self->adopt(key, entry);
            if (onSavedCopy)
                onSavedCopy(QDateTime::fromMSecsSinceEpoch(entry->storedAtMs, Qt::UTC));
            co_return entry->decoded;
        }
        std::rethrow_exception(failure);
    }

    static EntryPtr fromStored(StoredResponse stored)
    {
        Decoded decoded = decode(stored.json);
        if (!decoded)
            return nullptr; // the saved text is not an answer object
        const qint64 size = sizeOf(stored.json, stored.etag);
        return std::make_shared<const Entry>(
            Entry {std::make_shared<const std::string>(std::move(stored.json)), std::move(decoded),
                std::move(stored.etag), stored.expiresAt.toMSecsSinceEpoch(),
                stored.storedAt.toMSecsSinceEpoch(), size});
    }

    void clear()
    {
        ++generation;
        entries.clear();
        index.clear();
        inFlight.clear();
        lastWrittenMs.clear();
        bytes = 0;
    }
};

JsonResponseCache::JsonResponseCache(
    Clock &clock, std::shared_ptr<ResponseStore> store, OutageTest isOutage)
    : _impl(std::make_shared<Impl>(clock, std::move(store), std::move(isOutage)))
{
}

JsonResponseCache::~JsonResponseCache() = default;

std::optional<QString> JsonResponseCache::scope() const
{
    return _impl->scope;
}

void JsonResponseCache::setScope(const std::optional<QString> &scope)
{
    if (scope == _impl->scope)
        return;
    _impl->scope = scope;
    _impl->clear();
}

QCoro::Task<JsonAnswer> JsonResponseCache::getOrLoad(QString key, Loader loader, bool background,
    CachePolicy policy, AnswerTest cacheable, SavedCopyCallback onSavedCopy)
{
    return Impl::getOrLoad(_impl, std::move(key), std::move(loader), background, policy,
        std::move(cacheable), std::move(onSavedCopy));
}

JsonAnswer JsonResponseCache::freshInMemory(const QString &key)
{
    const EntryPtr entry = _impl->find(key);
    if (!entry || _impl->nowMs() >= entry->expiresAtMs)
        return nullptr;
    _impl->touch(key);
    return entry->decoded;
}

void JsonResponseCache::invalidateWhere(std::function<bool(const QString &key)> test)
{
    Impl &impl = *_impl;
    ++impl.generation;
    for (auto it = impl.entries.begin(); it != impl.entries.end();) {
        const QString key = it->first;
        ++it;
        if (test(key))
            impl.remove(key);
    }
    impl.inFlight.removeIf([&](auto it) { return test(it.key()); });
    impl.lastWrittenMs.removeIf([&](auto it) { return test(it.key()); });
    if (impl.store && impl.scope)
        spawn(impl.store->deleteWhere(*impl.scope, std::move(test)), ignoreFailure);
}

void JsonResponseCache::clear()
{
    _impl->clear();
}

void JsonResponseCache::wipeStore()
{
    ++_impl->generation;
    _impl->lastWrittenMs.clear();
    if (_impl->store)
        spawn(_impl->store->clearAll(), ignoreFailure);
}

int JsonResponseCache::entryCount() const
{
    return int(_impl->entries.size());
}

qint64 JsonResponseCache::byteTotal() const
{
    return _impl->bytes;
}

bool JsonResponseCache::holds(const QString &key) const
{
    return _impl->index.contains(key);
}

qint64 JsonResponseCache::sizeOf(const std::string &jsonText, const std::optional<QString> &etag)
{
    return 2 * (utf16Units(jsonText) + (etag ? etag->size() : 0));
}

} // namespace orvex
