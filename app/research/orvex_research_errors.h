#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"
#include "app/research/orvex_research_enums.h"

#include <QString>
#include <QStringView>
#include <boost/json.hpp>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace orvex {

class OrvexRawHttpResponse;

// The research service's error codes; an unlisted or absent code is `unknown`.
enum class OrvexResearchErrorCode {
    runNotFound,
    artifactNotFound,
    evidenceNotFound,
    readUnavailable,
    invalidQuery,
    invalidCompare,
    compareUnavailable,
    exportNotAvailable,
    exportUnavailable,
    invalidExport,
    generationUnavailable,
    idempotencyConflict,
    quotaUnavailable,
    preflightRequired,
    invalidConfiguration,
    submissionUnavailable,
    lifecycleConflict,
    invalidCommand,
    lifecycleUnavailable,
    shareNotFound,
    shareDenied,
    shareProjectionChanged,
    shareAlreadyActive,
    shareLimitReached,
    invalidShareRequest,
    shareUnavailable,
    diagnosticsUnavailable,
    csrf,
    unknown,
};

template<>
struct OrvexResearchWireNames<OrvexResearchErrorCode> {
    static constexpr std::array<std::string_view, 28> names {"run_not_found", "artifact_not_found",
        "evidence_not_found", "read_unavailable", "invalid_query", "invalid_compare",
        "compare_unavailable", "export_not_available", "export_unavailable", "invalid_export",
        "generation_unavailable", "idempotency_conflict", "quota_unavailable", "preflight_required",
        "invalid_configuration", "submission_unavailable", "lifecycle_conflict", "invalid_command",
        "lifecycle_unavailable", "share_not_found", "share_denied", "share_projection_changed",
        "share_already_active", "share_limit_reached", "invalid_share_request", "share_unavailable",
        "diagnostics_unavailable", "csrf"};
};

// The one error of every research operation. `statusCode` is absent when the failure came
// without an answer (a stream format error); `code` is the server's code as sent.
class ORVEX_APP_EXPORT OrvexResearchApiException : public ApiFailure {
public:
    explicit OrvexResearchApiException(QString message,
        std::optional<int> statusCode = std::nullopt, std::optional<QString> code = std::nullopt,
        boost::json::object body = {}, std::optional<QString> rawPreflightReason = std::nullopt);

    // The error a refused answer stands for: the body's "error", else its "message" (each when
    // not empty, untrimmed), else "Request failed (<status>).".
    static OrvexResearchApiException fromAnswer(const OrvexRawHttpResponse &answer);

    std::optional<int> statusCode() const { return status(); }
    OrvexResearchErrorCode errorCode() const { return _errorCode; }
    // The body's "reason" as received.
    const std::optional<QString> &rawPreflightReason() const { return _rawPreflightReason; }
    // That reason mapped; nothing when the body had no text "reason".
    std::optional<OrvexResearchPreflightReason> preflightReason() const;
    bool isAccountChanged() const { return _accountChanged; }
    const boost::json::object &body() const { return _body; }
    // "OrvexResearchApiException(<status>, code: <code>, message: <message>)".
    QString toString() const;

protected:
    bool _accountChanged = false;

private:
    OrvexResearchErrorCode _errorCode;
    boost::json::object _body;
    std::optional<QString> _rawPreflightReason;
};

// The signed-in account changed while a research call was under way (always status 401).
class ORVEX_APP_EXPORT OrvexResearchAccountChangedException : public OrvexResearchApiException {
public:
    static const QString &standardMessage();
    explicit OrvexResearchAccountChangedException(QString message = standardMessage());
};

// A caller passed a value that a research operation refuses before sending anything.
// `name` is the parameter's name where there is one.
class ORVEX_APP_EXPORT OrvexResearchArgumentError : public std::invalid_argument {
public:
    OrvexResearchArgumentError(QString message, std::optional<QString> name = std::nullopt,
        std::optional<QString> value = std::nullopt);

    const QString &message() const { return _message; }
    const std::optional<QString> &name() const { return _name; }
    const std::optional<QString> &invalidValue() const { return _value; }

private:
    QString _message;
    std::optional<QString> _name;
    std::optional<QString> _value;
};

// "The Go server returned an unexpected response (<status>)." for a 2xx answer without the
// object the operation needs.
ORVEX_APP_EXPORT OrvexResearchApiException unexpectedOrvexResearchAnswer(int status);

} // namespace orvex
