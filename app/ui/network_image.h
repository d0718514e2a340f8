#pragma once

#include "app/app_export.h"
#include "app/core/cached_network_image.h"
#include "app/core/shared_result.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace orvex {

// The decoded pictures of one engine's widgets, so that every widget showing the same address
// at the same scale shares one picture and one load. Bounded by count and by bytes, least
// recently used first out. Failures are not kept: the next request tries again.
class ORVEX_APP_EXPORT DecodedImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int maxPictures = 1000;
    static constexpr qint64 maxBytes = 100LL * 1024 * 1024;

    explicit DecodedImageCache(QObject *parent = nullptr);

    // The cache of the widgets `widget` is shown among: held by its outermost ancestor (an
    // engine's root), made on first use.
    static DecodedImageCache &of(QWidget *widget);

    // The picture when it is already decoded.
    std::optional<QImage> cached(const CachedNetworkImage &image);
    // The decoded picture: from memory, else one load shared by every concurrent request.
    QCoro::Task<QImage> load(CachedNetworkImage image);

    int count() const { return int(_pictures.count()); }

private:
    struct Pending {
        quint64 id;
        SharedResult<QImage> result;
    };
    static QCoro::Task<QImage> fetch(
        QPointer<DecodedImageCache> self, quint64 id, CachedNetworkImage image);

    QCache<CachedNetworkImage, QImage> _pictures;
    QHash<CachedNetworkImage, Pending> _pending;
    quint64 _nextId = 0;
};

// Hands the decoded picture, or a null picture and the failure report, to `done` unless
// `context` is gone by then. A picture already in memory is handed over before this returns.
ORVEX_APP_EXPORT void deliverNetworkImage(QWidget *context, const CachedNetworkImage &image,
    std::function<void(QImage picture, QString failureReport)> done);

// Follows one network picture for a widget: loading, then the picture or a quiet failure.
class ORVEX_APP_EXPORT NetworkImageWatch : public QObject {
    Q_OBJECT
public:
    enum class Stage { none, loading, loaded, failed };

    explicit NetworkImageWatch(QWidget *owner);

    // Shows `image` from now on (nothing when absent), forgetting the previous one.
    void watch(std::optional<CachedNetworkImage> image);
    const std::optional<CachedNetworkImage> &watched() const { return _watched; }

    Stage stage() const { return _stage; }
    const QImage &picture() const { return _picture; }
    // The failure's text and "Image URL: <address>" when the picture could not be loaded.
    const QString &failureReport() const { return _failureReport; }

signals:
    void changed();

private:
    QWidget *_owner;
    std::optional<CachedNetworkImage> _watched;
    quint64 _generation = 0;
    Stage _stage = Stage::none;
    QImage _picture;
    QString _failureReport;
};

} // namespace orvex
