#include "app/core/api_failure.h"

namespace orvex {

ApiFailure::ApiFailure(QString message, std::optional<int> status, std::optional<QString> code)
    : _message(std::move(message)),
      _status(status),
      _code(std::move(code)),
      _what(_message.toUtf8())
{
}

SessionExpired::SessionExpired()
    : ApiFailure(QStringLiteral("Your session ended. Sign in again to continue."))
{
}

UpgradeRequired::UpgradeRequired()
    : ApiFailure(
        QStringLiteral("This version of OrvexTolvin is out of date. Update to continue."), 426)
{
}

AdminReauthRequired::AdminReauthRequired()
    : ApiFailure(QStringLiteral("Confirm it is you to continue."), 403)
{
}

StreamStalled::StreamStalled()
    : ApiFailure(QStringLiteral("The answer stopped arriving. Try again."))
{
}

ApiResponseFailure::ApiResponseFailure(QString message, int status, boost::json::object body)
    : ApiFailure(std::move(message), status), _body(std::move(body))
{
}

bool isAdminGateDenial(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiFailure &f) {
        return f.status() == 404 && f.message() == QLatin1String("Not found");
    } catch (...) {
    }
    return false;
}

std::optional<QString> apiFailureMessage(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiFailure &f) {
        return f.message();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace orvex
