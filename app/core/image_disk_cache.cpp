/*
 * Fetches pictures by address and keeps them as files when a folder is given. Loads of one address
 * that overlap share a single run: it reads the file on the disk worker, downloads if the file is
 * missing or too old, and starts a write without waiting for it. The state lives in Impl, which
 * the coroutines hold by shared pointer, so running work can outlast the cache object. Ids and a
 * generation counter keep late finishers from disturbing newer entries.
 */
#include "app/core/image_disk_cache.h"

#include "app/core/application_support.h"
#include "app/core/cache_files.h"
#include "app/core/disk_worker.h"
#include "app/core/shared_result.h"
#include "base/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace orvex {

namespace {

struct FileOnDisk {
    QByteArray bytes;
    QDateTime modified;
};

// Leaves out the temporary names that startWrite makes, so the filter given to pruning matches
// finished pictures.
bool isPictureFileName(const QString &name)
{
    return !name.endsWith(QLatin1String(".tmp"));
}

} // namespace

struct ImageDiskCache::Impl {
    // Held by reference: the clock must outlive this object, which running loads can keep alive
    // after the cache is gone.
    Clock &clock;
    std::optional<QString> root;
    ImageFetch fetch;
    struct Pending {
        quint64 id;
        SharedResult<QByteArray> result;
    };
    struct Write {
        quint64 id;
        SharedResult<> done;
    };
    QHash<QString, Pending> loads;
    QHash<QString, Write> writes;
    // Raised by clear(); a load that began under an older value does not write its picture.
    quint64 generation = 0;
    quint64 nextId = 0;
    int temporaryNames = 0;
    // Shared so that a write job can count without holding Impl.
    std::shared_ptr<int> completedWrites = std::make_shared<int>(0);
    // Declared last, so it is destroyed before the other members.
    DiskWorker worker;

    Impl(Clock &c, std::optional<QString> r, ImageFetch f)
        : clock(c), root(std::move(r)), fetch(f ? std::move(f) : HttpImageFetcher(c))
    {
    }

    // Needs a root; callers test for one first.
    QString pathFor(const QString &address) const
    {
        return *root + QLatin1Char('/') + cache_files::digestName(address) + QStringLiteral(".img");
    }

    static QCoro::Task<QByteArray> download(std::shared_ptr<Impl> self, QString address)
    {
        QCoro::Task<FetchedImage> fetching = self->fetch(address, maxImageBytes);
        const FetchedImage image = co_await std::move(fetching);
        if (image.bytes.isEmpty())
            throw ImageFetchException(QStringLiteral("empty image"));
        // A missing media type is let through, as is the generic octet-stream; "text/html" fails.
        if (image.mediaType && !image.mediaType->startsWith(QLatin1String("image/"))
            && *image.mediaType != QLatin1String("application/octet-stream"))
            throw ImageFetchException(QStringLiteral("not an image: ") + *image.mediaType);
        // Checked again here because the fetch function can be supplied from outside and might
        // ignore the limit it was given.
        if (image.bytes.size() > maxImageBytes)
            throw ImageFetchException(QStringLiteral("image too large"));
        co_return image.bytes;
    }

    static QCoro::Task<QByteArray> loadOnce(std::shared_ptr<Impl> self, QString address)
    {
        if (!self->root || !cacheable(address)) {
            QCoro::Task<QByteArray> downloading = download(self, address);
            QByteArray bytes = co_await std::move(downloading);
            co_return bytes;
        }
        // Taken before the first wait, so a clear() during the read or the download is noticed
        // below.
        const quint64 generation = self->generation;
        const QString path = self->pathFor(address);
        QCoro::Task<std::optional<FileOnDisk>> reading
            = self->worker.run([path]() -> std::optional<FileOnDisk> {
                  QFile file(path);
                  const QFileInfo info(path);
                  // A file that is missing or cannot be opened counts as not cached, not as an
                  // error.
                  if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                      return std::nullopt;
                  return FileOnDisk {file.readAll(), info.lastModified()};
              });
        const std::optional<FileOnDisk> file = co_await std::move(reading);
        // With a maxAge of 10 s and a clock at 100 s, a file from second 91 is served and one from
        // second 90 is fetched again.
        if (file && file->modified > self->clock.now().addMSecs(-maxAge.count()))
            co_return file->bytes;
        QByteArray bytes;
        std::exception_ptr failure;
        try {
            QCoro::Task<QByteArray> downloading = download(self, address);
            bytes = co_await std::move(downloading);
        } catch (...) {
            // Kept for later, since an old file may still answer the call.
            failure = std::current_exception();
        }
        if (failure && file)
            co_return file->bytes; // an out-of-date picture beats none
        if (failure)
            std::rethrow_exception(failure);
        if (self->generation == generation)
            self->startWrite(self, address, bytes);
        co_return bytes;
    }

    void startWrite(const std::shared_ptr<Impl> &self, const QString &address, QByteArray bytes)
    {
        const QString path = pathFor(address);
        // The number differs for each write, so two writes of one address never share a temporary
        // file. The first ends in ".img.1.tmp".
        const QString temporary = path + QStringLiteral(".%1.tmp").arg(++temporaryNames);
        const Write write {++nextId, SharedResult<>()};
        // Replaces the entry of an earlier write of this address; finishWrite tells them apart by
        // id.
        writes.insert(address, write);
        spawn(finishWrite(self, address, write,
                  worker.run([path, temporary, bytes = std::move(bytes), folder = *root,
                                 counter = completedWrites] {
                      // A write that fails is not counted towards the next pruning.
                      if (!cache_files::writeReplacing(path, temporary, bytes))
                          return;
                      // If writesPerPrune were 3, the first two writes would return here, and the
                      // third would reset the counter and prune.
                      if (++*counter < writesPerPrune)
                          return;
                      *counter = 0;
                      cache_files::pruneOldestFirst(folder, isPictureFileName, maxFiles, maxBytes);
                  })),
            nullptr);
    }

    static QCoro::Task<> finishWrite(
        std::shared_ptr<Impl> self, QString address, Write write, QCoro::Task<> job)
    {
        co_await job;
        auto it = self->writes.constFind(address);
        // The entry goes before the waiters are told, and only if it is still this write's own.
        if (it != self->writes.constEnd() && it->id == write.id)
            self->writes.remove(address);
        write.done.setDone();
    }

    static QCoro::Task<> runLoad(std::shared_ptr<Impl> self, QString address, Pending load)
    {
        try {
            QCoro::Task<QByteArray> loading = loadOnce(self, address);
            QByteArray bytes = co_await std::move(loading);
            // Forgotten before the result is set, so a caller that resumes and loads again starts
            // a new run instead of joining this finished one.
            self->forget(address, load.id);
            load.result.setValue(std::move(bytes));
        } catch (...) {
            self->forget(address, load.id);
            load.result.setFailure(std::current_exception());
        }
    }

    // After clear(), load 4 may still be running when load 5 starts for the same address; the id
    // keeps 4 from removing 5's entry.
    void forget(const QString &address, quint64 id)
    {
        auto it = loads.constFind(address);
        if (it != loads.constEnd() && it->id == id)
            loads.remove(address);
    }
};

ImageDiskCache::ImageDiskCache(Clock &clock, std::optional<QString> root, ImageFetch fetch)
    : _impl(std::make_shared<Impl>(clock, std::move(root), std::move(fetch)))
{
}

ImageDiskCache::~ImageDiskCache() = default;

// Without a support folder the root stays empty and the cache only downloads.
std::shared_ptr<ImageDiskCache> ImageDiskCache::inApplicationSupport()
{
    std::optional<QString> root = applicationSupportFolder();
    if (root)
        *root += QStringLiteral("/image-cache");
    return std::make_shared<ImageDiskCache>(Clock::system(), root);
}

namespace {

// Until setInstance is called this is a cache without a folder, made on first use. The reference
// lets setInstance swap it; holders of the old pointer keep the old cache.
std::shared_ptr<ImageDiskCache> &installed()
{
    static std::shared_ptr<ImageDiskCache> cache
        = std::make_shared<ImageDiskCache>(Clock::system(), std::nullopt);
    return cache;
}

} // namespace

std::shared_ptr<ImageDiskCache> ImageDiskCache::instance()
{
    return installed();
}

void ImageDiskCache::setInstance(std::shared_ptr<ImageDiskCache> cache)
{
    installed() = std::move(cache);
}

// Other addresses are still downloaded by load(), but never read from or written to disk.
bool ImageDiskCache::cacheable(const QString &address)
{
    const QUrl url(address);
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

std::optional<QString> ImageDiskCache::pathFor(const QString &address) const
{
    if (!_impl->root)
        return std::nullopt;
    return _impl->pathFor(address);
}

QCoro::Task<QByteArray> ImageDiskCache::load(QString address)
{
    Impl &impl = *_impl;
    SharedResult<QByteArray> result;
    if (auto pending = impl.loads.constFind(address); pending != impl.loads.constEnd()) {
        result = pending->result;
    } else {
        const Impl::Pending load {++impl.nextId, result};
        // Entered before the run starts, because the run may finish at once and must find its
        // entry to remove. Failures are not remembered, so the next load tries again.
        impl.loads.insert(address, load);
        Impl::runLoad(_impl, address, load);
    }
    co_return co_await result;
}

QCoro::Task<> ImageDiskCache::evict(QString address)
{
    std::shared_ptr<Impl> self = _impl;
    if (!self->root || !cacheable(address))
        co_return;
    if (auto write = self->writes.constFind(address); write != self->writes.constEnd()) {
        // Copied out because finishWrite removes the map entry before it signals. Waiting first
        // keeps that write from putting the file back after the removal.
        const SharedResult<> done = write->done;
        co_await done;
    }
    QCoro::Task<> removing
        = self->worker.run([path = self->pathFor(address)] { QFile::remove(path); });
    co_await std::move(removing);
}

QCoro::Task<> ImageDiskCache::clear()
{
    std::shared_ptr<Impl> self = _impl;
    ++self->generation;
    // Later calls start afresh instead of joining an older load; callers already waiting still get
    // their result, since the run holds its own copy.
    self->loads.clear();
    if (!self->root)
        co_return;
    QCoro::Task<> removing
        = self->worker.run([root = *self->root] { QDir(root).removeRecursively(); });
    co_await std::move(removing);
}

// Waits for the disk worker only, not for downloads.
void ImageDiskCache::waitForIdle()
{
    _impl->worker.waitForIdle();
}

} // namespace orvex
