#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <boost/json.hpp>

#include <functional>

class QTcpSocket;

namespace orvex::sample {

class SampleBackend;

// How the sample backend answers Ask turns: the pause between tokens (realistic for the demo,
// shortened by tests) and the fault the next stream shows.
class SampleAsk : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        none,
        // The connection drops after a few tokens.
        cut,
        // An "error" event, then "done" with status failed.
        errorThenDone,
        // The turn answers as a JSON replay while it still runs.
        replayRunning,
        // A few tokens, then silence with the connection open.
        stall,
    };

    static SampleAsk &of(SampleBackend &backend);

    int tokenPaceMs() const { return _tokenPaceMs; }
    void setTokenPaceMs(int ms) { _tokenPaceMs = ms; }
    // Applies to the next stream only.
    void failNextStream(Fault fault) { _fault = fault; }
    Fault takeFault() { return std::exchange(_fault, Fault::none); }

private:
    explicit SampleAsk(QObject *parent);

    int _tokenPaceMs = 35;
    Fault _fault = Fault::none;
};

struct AskScriptEvent {
    QByteArray name;
    boost::json::object data;
};

// The sample answer to `question`: Markdown with a stock mention and a list, and the evidence
// and tool calls gathered for it.
QString sampleAskAnswer(const QString &question);
boost::json::array sampleAskEvidence();
boost::json::array sampleAskToolCalls();
// Tokens of a few characters each, as a model writes them; spaces stay with the word before.
QStringList sampleAskTokens(const QString &answer);

// Writes one Ask turn as server-sent events at the backend's pace: start, thinking, tools,
// evidence, a heartbeat, the answer token by token and done. A client that leaves does not end
// the turn: it runs on, as on the real server, and a later read finds it running or saved.
// `onToken` sees every token, `cancelled` is asked before each write (a cancelled turn ends with
// done "cancelled"), `onEnd` learns how the turn ended ("completed", "failed", "cancelled", or
// "interrupted" when the connection was cut).
class AskStreamWriter : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &token)> onToken;
        std::function<bool()> cancelled;
        std::function<void(const QString &status)> onEnd;
    };

    static void begin(
        QTcpSocket *socket, SampleAsk &ask, QList<AskScriptEvent> script, Hooks hooks);

private:
    AskStreamWriter(QTcpSocket *socket, QList<AskScriptEvent> script, int paceMs,
        SampleAsk::Fault fault, Hooks hooks, QObject *parent);
    void writeNext();
    void write(const AskScriptEvent &event);
    void end(const QString &status);

    QPointer<QTcpSocket> _socket;
    QList<AskScriptEvent> _script;
    qsizetype _next = 0;
    int _tokensWritten = 0;
    int _paceMs;
    SampleAsk::Fault _fault;
    Hooks _hooks;
    QTimer _timer;
    bool _ended = false;
};

// The events of one turn: start, thinking, tool use, evidence, tokens and done "completed".
QList<AskScriptEvent> sampleAskScript(
    const QString &turnId, qint64 attempt, const QString &answer, const QString &messageId);

} // namespace orvex::sample
