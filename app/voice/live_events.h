/*
 * Plain value types that carry the live speech session's traffic between the model connection and
 * the code that listens to it. Incoming messages become alternatives of LiveEvent, which a
 * listener tells apart by type. Tool work makes a round trip: a LiveFunctionCall arrives inside
 * LiveToolCall, and its answer leaves as a LiveToolResult. Failures appear either as a LiveFailure
 * event or as a thrown LiveConnectionException.
 */
#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <exception>
#include <variant>

namespace orvex {

enum class LiveSessionStatus { idle, connecting, connected, closing, closed, error };

class ORVEX_APP_EXPORT LiveConnectionException : public std::exception {
public:
    explicit LiveConnectionException(QString message);
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    // Holds the message as bytes for the life of the exception, because what() hands out a raw
    // pointer into it.
    QByteArray _what;
};

struct ORVEX_APP_EXPORT LiveFunctionCall {
    QString id;
    QString name;
    boost::json::object args;
    bool operator==(const LiveFunctionCall &) const = default;
};

struct ORVEX_APP_EXPORT LiveToolResult {
    QString id;
    QString name;
    boost::json::object response;
    bool operator==(const LiveToolResult &) const = default;
    boost::json::object toJson() const;
};

// Output tokens already include the thinking tokens.
struct ORVEX_APP_EXPORT LiveUsage {
    qint64 input = 0;
    qint64 textInput = 0;
    qint64 output = 0;
    // Already counted in output, so adding the two counts it twice: output 120 with thinking 40 is
    // 120 tokens, not 160.
    qint64 thinking = 0;
    bool operator==(const LiveUsage &) const = default;
    QString toString() const;
};

// What the live model's messages become, in the order one message emits them.
struct LiveStatusChanged {
    LiveSessionStatus status;
};
struct LiveFailure {
    QString message;
};
struct LiveInterrupted { };
struct LiveInputTranscription {
    QString text;
};
struct LiveModelAudio {
    QByteArray pcm;
};
struct LiveToolCall {
    QList<LiveFunctionCall> calls;
};
struct LiveTurnComplete { };
struct LiveToolCancelled {
    QStringList ids;
};
struct LiveUsageReported {
    LiveUsage usage;
};
using LiveEvent
    = std::variant<LiveStatusChanged, LiveFailure, LiveInterrupted, LiveInputTranscription,
        LiveModelAudio, LiveToolCall, LiveTurnComplete, LiveToolCancelled, LiveUsageReported>;

} // namespace orvex
