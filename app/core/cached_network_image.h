#pragma once

#include "app/app_export.h"

#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>

namespace orvex {

// A remote picture read through the installed ImageDiskCache. Equal providers (same address,
// same scale) let widgets share one decoded picture.
class ORVEX_APP_EXPORT CachedNetworkImage {
public:
    explicit CachedNetworkImage(QString url, double scale = 1.0);

    QString url() const { return _url; }
    double scale() const { return _scale; }
    bool operator==(const CachedNetworkImage &other) const = default;
    QString debugText() const;

    // The decoded picture, decoded on a worker thread. A failed download, file or decoding
    // evicts the address from the disk cache, so that a damaged file is fetched anew next time,
    // and then fails with the original failure.
    QCoro::Task<QImage> load() const;

    // What a failed load reports: the failure's text and the picture's address.
    QString failureReport(std::exception_ptr failure) const;

private:
    QString _url;
    double _scale;
};

ORVEX_APP_EXPORT size_t qHash(const CachedNetworkImage &image, size_t seed = 0);

} // namespace orvex
