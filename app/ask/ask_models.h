#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"

#include <QString>
#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <variant>

namespace orvex {

// Which backend answers: Compass sessions, or the panels machinery (panel and checklist turns).
enum class AskEngine { panels, compass };
enum class AskStatus { completed, failed, interrupted, cancelled };
// Whether the answer text is stored on the server: in full, as a partial checkpoint, not at all.
enum class AskPersistence { saved, checkpointed, notSaved, unknown };

ORVEX_APP_EXPORT QString askStatusWord(AskStatus status);
ORVEX_APP_EXPORT std::optional<AskStatus> askStatusFromWord(std::string_view word);

struct CompassAskRequest {
    QString sessionId;
    QString content;
    std::optional<QString> symbol;
    std::optional<QString> turnId;
};

struct PanelAskRequest {
    QString tabId;
    QString widgetId;
    QString turnId;
    QString message;
    bool useCurrentPanel = false;
    // Present only when an earlier turn is retried.
    std::optional<qint64> expectedAttempt;
};

struct ChecklistAskRequest {
    QString runId;
    QString turnId;
    QString message;
};

using AskRequest = std::variant<CompassAskRequest, PanelAskRequest, ChecklistAskRequest>;

ORVEX_APP_EXPORT AskEngine askEngineOf(const AskRequest &request);

// The text form of a JSON member: a string as it is, any other value as JSON; empty when the
// member is missing or null.
ORVEX_APP_EXPORT QString askTextForm(const boost::json::object &object, std::string_view key);

// A JSON object nobody can change: events share it with every view that shows them.
using AskPayload = std::shared_ptr<const boost::json::object>;
ORVEX_APP_EXPORT AskPayload freezeAskPayload(const boost::json::object &object);

struct AskResult {
    AskStatus status = AskStatus::completed;
    QString text;
    AskPersistence persistence = AskPersistence::unknown;
};

struct AskStarted {
    std::optional<QString> turnId;
    std::optional<qint64> attempt;
};
struct AskToken {
    QString text;
};
struct AskThinking {
    std::optional<QString> message;
};
struct AskToolUse {
    QString tool;
    std::optional<QString> status;
    AskPayload payload;
};
struct AskEvidence {
    AskPayload payload;
};
struct AskServerError {
    QString message;
    std::optional<AskStatus> status;
    std::optional<QString> finishReason;
    AskPayload payload;
};
struct AskHeartbeat { };
struct AskDone {
    AskStatus status = AskStatus::completed;
    std::optional<QString> messageId;
};
struct AskReplay {
    AskResult result;
};

using AskEvent = std::variant<AskStarted, AskToken, AskThinking, AskToolUse, AskEvidence,
    AskServerError, AskHeartbeat, AskDone, AskReplay>;

// A request or a server event broke the Ask protocol.
class ORVEX_APP_EXPORT AskProtocolFailure : public ApiFailure {
public:
    using ApiFailure::ApiFailure;
};

// The server reported an error for the turn.
class ORVEX_APP_EXPORT AskServerFailure : public ApiFailure {
public:
    AskServerFailure(QString message, AskStatus status, QString partialText);
    AskStatus askStatus() const { return _status; }
    const QString &partialText() const { return _partialText; }

private:
    AskStatus _status;
    QString _partialText;
};

// A replayed turn is still running on the server.
class ORVEX_APP_EXPORT AskTurnBusy : public ApiFailure {
public:
    AskTurnBusy(QString turnId, QString partialText, qint64 attempt);
    const QString &turnId() const { return _turnId; }
    const QString &partialText() const { return _partialText; }
    qint64 attempt() const { return _attempt; }

private:
    QString _turnId;
    QString _partialText;
    qint64 _attempt;
};

// The user stopped the answer.
class ORVEX_APP_EXPORT AskStopped : public ApiFailure {
public:
    explicit AskStopped(QString partialText);
    const QString &partialText() const { return _partialText; }

private:
    QString _partialText;
};

// Raises AskProtocolFailure "Invalid research identifier." unless `id` is an 8-4-4-4-12 UUID.
ORVEX_APP_EXPORT void validateAskId(const QString &id);
ORVEX_APP_EXPORT bool isAskId(const QString &id);
// A fresh version-4 UUID in lower case from the secure random source.
ORVEX_APP_EXPORT QString newAskTurnId();

} // namespace orvex
