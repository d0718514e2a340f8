#pragma once

#include "app/app_export.h"
#include "app/voice/vaun_measurement.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace orvex {

class OrvexApi;

// What the backend chose for one voice session. The token is passed on, never stored or logged.
struct ORVEX_APP_EXPORT VaunVoiceSession {
    QString token;
    QString model;
    int maxDurationSeconds = 0;
    QString sessionRef;

    // Throws json::JsonTypeError for a key of the wrong type.
    static VaunVoiceSession fromJson(const boost::json::object &answer);
};

enum class VaunFailureKind { hourlyLimit, unavailable, notAvailable, other };

class ORVEX_APP_EXPORT VaunSessionException : public std::exception {
public:
    VaunSessionException(VaunFailureKind kind, QString message);
    VaunFailureKind kind() const { return _kind; }
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    VaunFailureKind _kind;
    QString _message;
    QByteArray _what;
};

// A report that must not be sent now but is still owed.
class ORVEX_APP_EXPORT VaunUsageDeferred : public std::exception {
public:
    const char *what() const noexcept override { return "VaunUsageDeferred"; }
};

struct ORVEX_APP_EXPORT VaunUsageReport {
    QString sessionRef;
    std::optional<QString> ownerId;
    qint64 inputTokens = 0;
    qint64 inputTextTokens = 0;
    qint64 outputTokens = 0;
    qint64 reasoningTokens = 0;
    qint64 durationSeconds = 0;

    // The owner takes no part.
    bool operator==(const VaunUsageReport &other) const;
    bool hasUsage() const { return inputTokens != 0 || outputTokens != 0; }
    boost::json::object toJson() const;
};

enum class VaunGapKind { unfulfilledTurn, commandError, outOfScope };
ORVEX_APP_EXPORT QString wireName(VaunGapKind kind);

struct ORVEX_APP_EXPORT VaunGapReport {
    QString sessionRef;
    QString gapId;
    QString prompt;
    QString reason;
    VaunGapKind kind = VaunGapKind::unfulfilledTurn;
    std::optional<QString> turnRef;

    boost::json::object toJson() const;
};

// Where the session and the ledger send their reports.
class ORVEX_APP_EXPORT VaunBackend {
public:
    virtual ~VaunBackend() = default;
    virtual QCoro::Task<> reportUsage(VaunUsageReport report) = 0;
    virtual QCoro::Task<> reportObservation(VaunObservationReport report) = 0;
    virtual QCoro::Task<> reportGap(VaunGapReport report) = 0;
};

// The failure a refused session request becomes; other failures come back unchanged.
ORVEX_APP_EXPORT std::exception_ptr vaunSessionFailure(std::exception_ptr failure);

QCoro::Task<VaunVoiceSession> ORVEX_APP_EXPORT vaunCreateSession(OrvexApi &api);
QCoro::Task<> ORVEX_APP_EXPORT vaunReportUsage(OrvexApi &api, VaunUsageReport report);
QCoro::Task<> ORVEX_APP_EXPORT vaunReportObservation(OrvexApi &api, VaunObservationReport report);
QCoro::Task<> ORVEX_APP_EXPORT vaunReportGap(OrvexApi &api, VaunGapReport report);

// The signed-in user's "id" as text; none when nobody is signed in.
ORVEX_APP_EXPORT std::optional<QString> vaunAccountId(const OrvexApi &api);

// Sends usage and observations only for the account that produced them, while it stays signed
// in; gaps go straight through.
class ORVEX_APP_EXPORT OrvexVaunBackend : public VaunBackend {
public:
    explicit OrvexVaunBackend(OrvexApi &api) : _api(api) { }
    QCoro::Task<> reportUsage(VaunUsageReport report) override;
    QCoro::Task<> reportObservation(VaunObservationReport report) override;
    QCoro::Task<> reportGap(VaunGapReport report) override;

private:
    template<typename Send>
    QCoro::Task<> ownerBound(std::optional<QString> ownerId, Send send);

    OrvexApi &_api;
};

} // namespace orvex
