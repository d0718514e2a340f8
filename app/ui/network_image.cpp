/*
 * Loads decoded pictures for widgets through a cache shared under one outermost ancestor. A
 * request goes from NetworkImageWatch::watch() through deliverNetworkImage() to
 * DecodedImageCache::load(), which answers from `_pictures`, joins a load in `_pending` or starts
 * fetch(). The coroutines run at once up to their first suspension; after it they rely on guarded
 * pointers and their own copies, since the cache or the widget may be gone by then.
 */
#include "app/ui/network_image.h"

#include "app/core/attached.h"
#include "base/task_runner.h"

#include <QWidget>

namespace orvex {

namespace {

// Every entry costs at least its share of the byte budget, so the byte bound also bounds the
// count.
qsizetype costOf(const QImage &picture)
{
    // The share is 104857 bytes, so a picture of 6400 bytes is charged 104857, while one of
    // 4000000 bytes is charged its real size.
    return qMax(
        picture.sizeInBytes(), DecodedImageCache::maxBytes / DecodedImageCache::maxPictures);
}

// The cache is used before the first suspension only.
QCoro::Task<> deliver(QPointer<QWidget> context, DecodedImageCache *cache, CachedNetworkImage image,
    std::function<void(QImage, QString)> done)
{
    QImage picture;
    QString report;
    try {
        QCoro::Task<QImage> loading = cache->load(image);
        picture = co_await std::move(loading);
    } catch (...) {
        report = image.failureReport(std::current_exception());
    }
    if (context)
        done(picture, report);
}

} // namespace

DecodedImageCache::DecodedImageCache(QObject *parent) : QObject(parent), _pictures(maxBytes)
{
}

DecodedImageCache &DecodedImageCache::of(QWidget *widget)
{
    QWidget *root = widget;
    while (root->parentWidget())
        root = root->parentWidget();
    return attached<DecodedImageCache>(*root, [] { return new DecodedImageCache; });
}

std::optional<QImage> DecodedImageCache::cached(const CachedNetworkImage &image)
{
    if (const QImage *picture = _pictures.object(image))
        return *picture;
    return std::nullopt;
}

QCoro::Task<QImage> DecodedImageCache::load(CachedNetworkImage image)
{
    if (std::optional<QImage> picture = cached(image))
        co_return *picture;
    SharedResult<QImage> result;
    if (auto pending = _pending.constFind(image); pending != _pending.constEnd()) {
        result = pending->result;
    } else {
        const quint64 id = ++_nextId;
        // fetch() runs up to its first suspension inside this call. When it ends there, its own
        // clean-up has already passed, and an entry added afterwards would stay in `_pending`.
        result = SharedResult<QImage>::fromTask(fetch(this, id, image));
        // A load that failed at once is not shared: the next request tries again.
        if (!result.isDone())
            _pending.insert(image, {id, result});
    }
    QImage picture = co_await result;
    co_return picture;
}

QCoro::Task<QImage> DecodedImageCache::fetch(
    QPointer<DecodedImageCache> self, quint64 id, CachedNetworkImage image)
{
    std::exception_ptr failure;
    QImage picture;
    try {
        QCoro::Task<QImage> loading = image.load();
        picture = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // The id makes a load remove only the entry that was made for it.
        if (auto pending = self->_pending.constFind(image);
            pending != self->_pending.constEnd() && pending->id == id)
            self->_pending.erase(pending);
        // QCache deletes a picture that costs more than the whole budget, so it gets a copy of its
        // own and the caller is served from `picture`.
        if (!failure)
            self->_pictures.insert(image, new QImage(picture), costOf(picture));
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return picture;
}

void deliverNetworkImage(QWidget *context, const CachedNetworkImage &image,
    std::function<void(QImage picture, QString failureReport)> done)
{
    spawn(deliver(context, &DecodedImageCache::of(context), image, std::move(done)), nullptr);
}

NetworkImageWatch::NetworkImageWatch(QWidget *owner) : QObject(owner), _owner(owner)
{
}

void NetworkImageWatch::watch(std::optional<CachedNetworkImage> image)
{
    // Makes answers to earlier requests stale: if A is watched as 1 and then B as 2, A's late
    // answer finds 2 and is dropped. Watching nothing counts up too.
    const quint64 generation = ++_generation;
    _watched = std::move(image);
    _picture = {};
    _failureReport.clear();
    // Set before the request: a picture already in memory arrives inside deliverNetworkImage() and
    // sets `loaded`, which must not be overwritten. changed() is then emitted twice.
    _stage = _watched ? Stage::loading : Stage::none;
    if (_watched) {
        deliverNetworkImage(
            _owner, *_watched, [self = QPointer(this), generation](QImage picture, QString report) {
                if (!self || self->_generation != generation)
                    return;
                self->_stage = picture.isNull() ? Stage::failed : Stage::loaded;
                self->_picture = std::move(picture);
                self->_failureReport = std::move(report);
                emit self->changed();
            });
    }
    emit changed();
}

} // namespace orvex

#include "moc_network_image.cpp"
