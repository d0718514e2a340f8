#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace orvex {

// A downloaded picture and its media type (type/subtype, without parameters).
struct FetchedImage {
    QByteArray bytes;
    std::optional<QString> mediaType;
};

// A picture that could not be fetched for a reason of its own (not the transport's).
class ORVEX_APP_EXPORT ImageFetchException : public std::exception {
public:
    explicit ImageFetchException(QString message);
    QString message() const { return _message; }
    const char *what() const noexcept override { return _text.c_str(); }

private:
    QString _message;
    std::string _text;
};

// Fetches a picture by address, refusing anything longer than `maxBytes`.
using ImageFetch = std::function<QCoro::Task<FetchedImage>(QString address, qint64 maxBytes)>;

// Downloads pictures over HTTP: image answers only, bounded in size, never redirected away
// from https. The connection must be made within 10 s, and no wait for the answer or between
// chunks may last longer than `timeout`. Copies share one HTTP client, made at the first fetch.
class ORVEX_APP_EXPORT HttpImageFetcher {
public:
    static constexpr Millis connectTimeout {10'000};

    explicit HttpImageFetcher(Clock &clock = Clock::system(), Millis timeout = Millis(20'000));

    QCoro::Task<FetchedImage> operator()(QString address, qint64 maxBytes) const;

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};

} // namespace orvex
