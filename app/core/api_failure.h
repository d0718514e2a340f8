#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>

#include <exception>
#include <optional>

namespace orvex {

// A failure of a backend call: the sentence shown to the user, the HTTP status and the server's
// snake_case code when there are any. Callers classify failures by kind, status and code.
class ORVEX_APP_EXPORT ApiFailure : public std::exception {
public:
    explicit ApiFailure(QString message, std::optional<int> status = std::nullopt,
        std::optional<QString> code = std::nullopt);

    const QString &message() const { return _message; }
    std::optional<int> status() const { return _status; }
    const std::optional<QString> &code() const { return _code; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    std::optional<int> _status;
    std::optional<QString> _code;
    QByteArray _what;
};

// The server answered 401: the session is over.
class ORVEX_APP_EXPORT SessionExpired : public ApiFailure {
public:
    SessionExpired();
};

// The server demands a newer client; every later call fails the same way without a request.
class ORVEX_APP_EXPORT UpgradeRequired : public ApiFailure {
public:
    UpgradeRequired();
};

// An administrator action needs the user to confirm who they are first.
class ORVEX_APP_EXPORT AdminReauthRequired : public ApiFailure {
public:
    AdminReauthRequired();
};

// A streamed answer stopped arriving.
class ORVEX_APP_EXPORT StreamStalled : public ApiFailure {
public:
    StreamStalled();
};

// A stream call rejected an answer; `body` is the decoded answer object.
class ORVEX_APP_EXPORT ApiResponseFailure : public ApiFailure {
public:
    ApiResponseFailure(QString message, int status, boost::json::object body);
    const boost::json::object &body() const { return _body; }

private:
    boost::json::object _body;
};

// The backend hides administrator routes from other users behind 404 "Not found".
ORVEX_APP_EXPORT bool isAdminGateDenial(std::exception_ptr failure);

// The backend's sentence when the failure is the backend's; none for any other failure.
ORVEX_APP_EXPORT std::optional<QString> apiFailureMessage(std::exception_ptr failure);

} // namespace orvex
