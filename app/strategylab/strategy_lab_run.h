#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>
#include <stdexcept>
#include <variant>

namespace orvex {

struct ORVEX_APP_EXPORT StrategyLabProgress {
    std::optional<QString> message;
    std::optional<QString> stage;
    std::optional<qint64> completed;
    std::optional<qint64> total;

    static std::optional<StrategyLabProgress> fromJson(const boost::json::value *value);
    bool operator==(const StrategyLabProgress &) const = default;
};

// One run as the backend reports it; `json` keeps the whole object for the derived getters.
struct ORVEX_APP_EXPORT StrategyLabRun {
    QString id;
    QString prompt;
    QString status;
    std::optional<QString> errorMessage;
    boost::json::object json;

    // Nothing without a non-empty string "id".
    static std::optional<StrategyLabRun> fromJson(const boost::json::value *value);
    // The elements that parse; anything but a list gives none.
    static QList<StrategyLabRun> listFrom(const boost::json::value *value);
    // Every field is read from `json`: equal objects are equal runs.
    bool operator==(const StrategyLabRun &other) const;

    bool confirmed() const;
    bool awaitingConfirmation() const;
    // "awaiting_confirmation" → "Awaiting Confirmation".
    QString statusLabel() const;
    QString fingerprint() const;

    // Still moving: worth reading again.
    bool polled() const;
    std::optional<StrategyLabProgress> progress() const;
    std::optional<qint64> trialNumber() const;
    // The metrics to run again when the registry marks the run stale.
    std::optional<QStringList> rerunMetrics() const;
};

struct ORVEX_APP_EXPORT StrategyLabReady {
    QList<StrategyLabRun> recentRuns;

    static StrategyLabReady fromJson(const boost::json::object &answer);
};
// The account may not use the lab.
struct StrategyLabGated { };
// The server does not offer the lab.
struct StrategyLabUnavailable { };
using StrategyLabPageState
    = std::variant<StrategyLabReady, StrategyLabGated, StrategyLabUnavailable>;

// A compile answer the client cannot read.
class ORVEX_APP_EXPORT StrategyLabFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ORVEX_APP_EXPORT StrategyLabCompiled {
    StrategyLabRun run;
    boost::json::object spec;
    QString deterministicEcho;
};

struct ORVEX_APP_EXPORT StrategyLabRefused {
    std::optional<boost::json::object> closestSpec;
    QString refusalReason;
    std::optional<QString> closestSupportedPrompt;
    std::optional<QString> closestSpecEcho;
    // The refused run, which running the closest spec names.
    std::optional<QString> runId;
};

using StrategyLabCompileOutcome = std::variant<StrategyLabCompiled, StrategyLabRefused>;

// Throws StrategyLabFormatError for an unknown decision or a supported answer without a run or
// spec.
ORVEX_APP_EXPORT StrategyLabCompileOutcome strategyLabCompileOutcome(
    const boost::json::object &answer);

// {"prompt": the prompt without surrounding white space}.
ORVEX_APP_EXPORT boost::json::object strategyLabCompileBody(const QString &prompt);

} // namespace orvex
