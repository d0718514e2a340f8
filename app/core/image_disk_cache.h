#pragma once

#include "app/app_export.h"
#include "app/core/image_fetch.h"
#include "base/clock.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

// Remote pictures kept as files for a week, one download shared by concurrent requests of an
// address. Only https pictures are kept; everything else is downloaded each time.
class ORVEX_APP_EXPORT ImageDiskCache {
public:
    static constexpr Millis maxAge {7LL * 24 * 3600 * 1000};
    static constexpr qsizetype maxFiles = 100;
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;
    static constexpr qint64 maxImageBytes = 5 * 1024 * 1024;
    static constexpr int writesPerPrune = 10;

    // Without a root folder nothing is written; without `fetch`, an HttpImageFetcher on `clock`.
    ImageDiskCache(Clock &clock, std::optional<QString> root, ImageFetch fetch = {});
    ~ImageDiskCache();

    ImageDiskCache(const ImageDiskCache &) = delete;
    ImageDiskCache &operator=(const ImageDiskCache &) = delete;

    // The cache in the application's data folder; without a home folder, one without root.
    static std::shared_ptr<ImageDiskCache> inApplicationSupport();
    // The cache that network images read through (one without root until replaced).
    static std::shared_ptr<ImageDiskCache> instance();
    static void setInstance(std::shared_ptr<ImageDiskCache> cache);

    static bool cacheable(const QString &address);
    std::optional<QString> pathFor(const QString &address) const;

    QCoro::Task<QByteArray> load(QString address);
    // Deletes the address's file once its pending write is done.
    QCoro::Task<> evict(QString address);
    // Forgets pending loads (downloads already running are not written) and deletes the folder.
    QCoro::Task<> clear();

    void waitForIdle();

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

} // namespace orvex
