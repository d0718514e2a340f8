/*
 * Talks to the backend's voice endpoints: it opens a session and posts usage, observation and gap
 * reports as JSON. Creating a session turns API failures into VaunSessionException and parses the
 * answer strictly, so a key of the wrong type fails the whole session. Usage and observations pass
 * through ownerBound, which compares the report's owner with the signed-in account before the send
 * and watches for a change until it ends. When the account does not match, VaunUsageDeferred tells
 * the caller that the report is still owed.
 */
#include "app/voice/vaun_api.h"

#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"

#include <QObject>

#include <cmath>
#include <memory>

namespace orvex {

namespace {

const QString kSessionPath = QStringLiteral("/api/v1/panels/voice/session");
const QString kUsagePath = QStringLiteral("/api/v1/panels/voice/usage");
const QString kObservationsPath = QStringLiteral("/api/v1/panels/voice/observations");
const QString kGapsPath = QStringLiteral("/api/v1/panels/voice/gaps");

// A missing key reads as empty text, so callers cannot tell it from an empty value.
QString textOrEmpty(const boost::json::object &answer, std::string_view key)
{
    return json::text(answer, key).value_or(QString());
}

// Tells absence from a wrong type: a missing key gives nullopt, while text such as "600" throws
// instead of being converted. Integers and fractions both come back as double.
std::optional<double> strictNumber(const boost::json::object &answer, std::string_view key)
{
    const auto *value = json::find(answer, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw json::JsonTypeError(key, "number");
    return value->to_number<double>();
}

} // namespace

VaunVoiceSession VaunVoiceSession::fromJson(const boost::json::object &answer)
{
    // voice_name and expires_at are read below only for their type check. Their values are
    // dropped, but a wrong type in either still rejects the answer.
    VaunVoiceSession session;
    session.token = textOrEmpty(answer, "token");
    session.model = textOrEmpty(answer, "model");
    (void)json::text(answer, "voice_name");
    (void)strictNumber(answer, "expires_at");
    const auto maxDuration = strictNumber(answer, "max_duration_seconds");
    // Fractions are cut toward zero, so 599.9 becomes 599. A missing or non-finite number becomes
    // 0, since converting infinity or NaN to int is undefined.
    session.maxDurationSeconds = maxDuration && std::isfinite(*maxDuration)
        ? static_cast<int>(std::trunc(*maxDuration))
        : 0;
    session.sessionRef = textOrEmpty(answer, "session_ref");
    return session;
}

// _what is built from the member _message, because the parameter has been moved from by then. This
// relies on _message being declared before _what.
VaunSessionException::VaunSessionException(VaunFailureKind kind, QString message)
    : _kind(kind), _message(std::move(message)), _what(_message.toUtf8())
{
}

bool VaunUsageReport::operator==(const VaunUsageReport &other) const
{
    return sessionRef == other.sessionRef && inputTokens == other.inputTokens
        && inputTextTokens == other.inputTextTokens && outputTokens == other.outputTokens
        && reasoningTokens == other.reasoningTokens && durationSeconds == other.durationSeconds;
}

// ownerId is left out of the body; it serves only the local check in ownerBound.
boost::json::object VaunUsageReport::toJson() const
{
    return {{"session_ref", json::toStdString(sessionRef)}, {"input_tokens", inputTokens},
        {"input_text_tokens", inputTextTokens}, {"output_tokens", outputTokens},
        {"reasoning_tokens", reasoningTokens}, {"duration_seconds", durationSeconds}};
}

QString wireName(VaunGapKind kind)
{
    switch (kind) {
    case VaunGapKind::unfulfilledTurn:
        return QStringLiteral("unfulfilled_turn");
    case VaunGapKind::commandError:
        return QStringLiteral("command_error");
    case VaunGapKind::outOfScope:
        return QStringLiteral("out_of_scope");
    }
    // Reached only by a value outside the enumerators. A new kind needs its own case above, or it
    // goes out as an empty name.
    return {};
}

boost::json::object VaunGapReport::toJson() const
{
    boost::json::object body {{"session_ref", json::toStdString(sessionRef)},
        {"gap_id", json::toStdString(gapId)}, {"prompt", json::toStdString(prompt)},
        {"reason", json::toStdString(reason)}, {"kind", json::toStdString(wireName(kind))},
        {"tab_id", nullptr}};
    // turn_ref is omitted when there is none, unlike tab_id, which is sent as an explicit null.
    if (turnRef)
        body["turn_ref"] = json::toStdString(*turnRef);
    return body;
}

// Rethrows the stored exception to learn its type. An ApiFailure without a status counts as 0 and
// so falls to the kind "other". The server's message is kept except for 503, which gets a fixed
// text.
std::exception_ptr vaunSessionFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &api) {
        switch (api.status().value_or(0)) {
        case 429:
            return std::make_exception_ptr(
                VaunSessionException(VaunFailureKind::hourlyLimit, api.message()));
        case 503:
            return std::make_exception_ptr(VaunSessionException(
                VaunFailureKind::unavailable, QStringLiteral("Voice is unavailable")));
        case 404:
            return std::make_exception_ptr(
                VaunSessionException(VaunFailureKind::notAvailable, api.message()));
        default:
            return std::make_exception_ptr(
                VaunSessionException(VaunFailureKind::other, api.message()));
        }
    } catch (...) {
        return failure;
    }
}

QCoro::Task<VaunVoiceSession> vaunCreateSession(OrvexApi &api)
{
    boost::json::object answer;
    try {
        boost::json::object body {{"scope", "saved"}};
        answer = co_await api.requestJson(HttpMethod::Post, kSessionPath, std::move(body));
    } catch (...) {
        std::rethrow_exception(vaunSessionFailure(std::current_exception()));
    }
    // Parsed outside the try, so a JsonTypeError reaches the caller without passing through the
    // failure mapping.
    co_return VaunVoiceSession::fromJson(answer);
}

QCoro::Task<> vaunReportUsage(OrvexApi &api, VaunUsageReport report)
{
    co_await api.requestJson(HttpMethod::Post, kUsagePath, report.toJson());
}

QCoro::Task<> vaunReportObservation(OrvexApi &api, VaunObservationReport report)
{
    co_await api.requestJson(HttpMethod::Post, kObservationsPath, report.toJson());
}

QCoro::Task<> vaunReportGap(OrvexApi &api, VaunGapReport report)
{
    co_await api.requestJson(HttpMethod::Post, kGapsPath, report.toJson());
}

std::optional<QString> vaunAccountId(const OrvexApi &api)
{
    const auto user = api.user();
    const boost::json::value *id = user ? user->if_contains("id") : nullptr;
    if (!id || id->is_null())
        return std::nullopt;
    // A string id is taken as it is, because serializing it would add quotes. Any other type is
    // serialized, so the number 42 and the string "42" both give 42.
    return id->is_string() ? json::toQString(id->as_string())
                           : QString::fromStdString(boost::json::serialize(*id));
}

// Runs `send` on behalf of one account. It throws VaunUsageDeferred without sending when nobody is
// signed in, when the report has no owner, or when the ids differ, such as owner "7" while "9" is
// signed in.
template<typename Send>
QCoro::Task<> OrvexVaunBackend::ownerBound(std::optional<QString> ownerId, Send send)
{
    const auto user = _api.user();
    const auto id = vaunAccountId(_api);
    if (!user || !ownerId || ownerId != id)
        throw VaunUsageDeferred();
    // Shared by the signal handler's copy of `check` and this frame. The flag is never cleared, so
    // signing out and back in during the send still counts as a change.
    auto changed = std::make_shared<bool>(false);
    OrvexApi *api = &_api;
    auto check = [api, user, id, changed] {
        if (!api->user() || api->user() != user || vaunAccountId(*api) != id)
            *changed = true;
    };
    // The subscription goes with this object whichever way the send ends.
    std::unique_ptr<QObject> subscription = std::make_unique<QObject>();
    QObject::connect(api, &OrvexApi::changed, subscription.get(), check);
    // The failure is kept rather than handled at once, so that the last check and the end of the
    // subscription happen on both paths before the outcome is judged.
    std::exception_ptr failure;
    try {
        co_await send();
    } catch (...) {
        failure = std::current_exception();
    }
    check();
    subscription.reset();
    if (!failure) {
        // Even a send that succeeded is reported as deferred if the account changed meanwhile.
        if (*changed)
            throw VaunUsageDeferred();
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const SessionExpired &) {
        // Caught ahead of ApiFailure so that it passes on unchanged, even when the account
        // changed.
        throw;
    } catch (const ApiFailure &api) {
        // A 401 defers the report even if no change was seen. With the account unchanged, another
        // status such as 500 goes to the caller as it came.
        if (*changed || api.status() == 401)
            throw VaunUsageDeferred();
        throw;
    } catch (...) {
        if (*changed)
            throw VaunUsageDeferred();
        throw;
    }
}

QCoro::Task<> OrvexVaunBackend::reportUsage(VaunUsageReport report)
{
    // Copied before the lambda moves the report away; within one call's arguments the order would
    // not be fixed. The lambda then lives by value in ownerBound's frame, so the report outlasts
    // the await.
    auto owner = report.ownerId;
    co_await ownerBound(std::move(owner),
        [this, report = std::move(report)] { return vaunReportUsage(_api, report); });
}

QCoro::Task<> OrvexVaunBackend::reportObservation(VaunObservationReport report)
{
    auto owner = report.ownerId;
    co_await ownerBound(std::move(owner),
        [this, report = std::move(report)] { return vaunReportObservation(_api, report); });
}

// A gap report has no owner field, so there is nothing for ownerBound to compare.
QCoro::Task<> OrvexVaunBackend::reportGap(VaunGapReport report)
{
    co_await vaunReportGap(_api, std::move(report));
}

} // namespace orvex
