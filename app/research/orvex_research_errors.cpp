/*
 * Builds the exceptions that research calls report, either from a refused HTTP answer or from a
 * failure found on the client. The server's code and reason are kept as received, and the
 * enumerated forms are derived from them, so a text that is not recognised can still be seen.
 */
#include "app/research/orvex_research_errors.h"

#include "app/core/json_read.h"
#include "app/core/raw_http_response.h"

namespace orvex {

// `code` is copied into the base, not moved, because the next initialiser still reads it.
OrvexResearchApiException::OrvexResearchApiException(QString message, std::optional<int> statusCode,
    std::optional<QString> code, boost::json::object body,
    std::optional<QString> rawPreflightReason)
    : ApiFailure(std::move(message), statusCode, code),
      _errorCode(code ? research::fromWire<OrvexResearchErrorCode>(*code)
                      : OrvexResearchErrorCode::unknown),
      _body(std::move(body)),
      _rawPreflightReason(std::move(rawPreflightReason))
{
}

OrvexResearchApiException OrvexResearchApiException::fromAnswer(const OrvexRawHttpResponse &answer)
{
    // An answer without a usable JSON object counts as an empty one, so the lookups below find
    // nothing and the message falls back to the status.
    boost::json::object body = answer.json().value_or(boost::json::object {});
    const auto nonEmpty = [&body](std::string_view key) {
        auto text = json::stringAt(body, key);
        return text && !text->isEmpty() ? text : std::nullopt;
    };
    std::optional<QString> message = nonEmpty("error");
    if (!message)
        message = nonEmpty("message");
    // Both texts are taken out before the body is moved into the exception.
    auto code = json::stringAt(body, "code");
    auto reason = json::stringAt(body, "reason");
    return OrvexResearchApiException(
        message.value_or(QStringLiteral("Request failed (%1).").arg(answer.statusCode())),
        answer.statusCode(), std::move(code), std::move(body), std::move(reason));
}

std::optional<OrvexResearchPreflightReason> OrvexResearchApiException::preflightReason() const
{
    // An empty result means that no reason was given, which callers can tell apart from a reason
    // that is not recognised.
    if (!_rawPreflightReason)
        return std::nullopt;
    return research::fromWire<OrvexResearchPreflightReason>(*_rawPreflightReason);
}

QString OrvexResearchApiException::toString() const
{
    return QStringLiteral("OrvexResearchApiException(%1, code: %2, message: %3)")
        .arg(statusCode() ? QString::number(*statusCode()) : QStringLiteral("null"),
            code().value_or(QStringLiteral("none")), message());
}

// mapOrvexResearchStreamError compares failure messages with this text, so its wording is part of
// how an account change is recognised.
const QString &OrvexResearchAccountChangedException::standardMessage()
{
    static const QString text = QStringLiteral("Research account changed. Reopen the session.");
    return text;
}

OrvexResearchAccountChangedException::OrvexResearchAccountChangedException(QString message)
    : OrvexResearchApiException(std::move(message), 401)
{
    _accountChanged = true;
}

// The base is initialised first, so `message` is converted for what() before it is moved into the
// member.
OrvexResearchArgumentError::OrvexResearchArgumentError(
    QString message, std::optional<QString> name, std::optional<QString> value)
    : std::invalid_argument(message.toStdString()),
      _message(std::move(message)),
      _name(std::move(name)),
      _value(std::move(value))
{
}

OrvexResearchApiException unexpectedOrvexResearchAnswer(int status)
{
    return OrvexResearchApiException(
        QStringLiteral("The Go server returned an unexpected response (%1).").arg(status), status);
}

} // namespace orvex
