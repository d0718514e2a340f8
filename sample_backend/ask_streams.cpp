/*
 * Plays a scripted answer to a question as a stream of server-sent events. sampleAskScript lays
 * out the events, and AskStreamWriter::begin starts a writer that sends the first one at once and
 * the rest by timer. Hooks let the caller cancel, follow the tokens and learn the final status. A
 * fault taken from SampleAsk changes the run at the fourth token. Runs that reach end() close the
 * connection and delete their writer.
 */
#include "sample_backend/ask_streams.h"

#include "sample_backend/sample_backend.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

} // namespace

QStringList sampleAskTokens(const QString &answer)
{
    QStringList tokens;
    // A token is a word with the white space after it, or leading white space alone, so the joined
    // tokens give back the exact answer: "a  b" becomes "a  " and "b".
    static const QRegularExpression piece(QStringLiteral("\\S+\\s*|\\s+"));
    auto pieces = piece.globalMatch(answer);
    while (pieces.hasNext())
        tokens << pieces.next().captured();
    return tokens;
}

SampleAsk::SampleAsk(QObject *parent) : QObject(parent)
{
}

SampleAsk &SampleAsk::of(SampleBackend &backend)
{
    // The instance is a child of the backend, which owns it, so later calls find the same one.
    if (auto *ask = backend.findChild<SampleAsk *>(QString(), Qt::FindDirectChildrenOnly))
        return *ask;
    return *new SampleAsk(&backend);
}

QString sampleAskAnswer(const QString &question)
{
    // The question is cut to 120 characters. The percent signs in the text survive arg() because
    // no digit follows them; one followed by a digit would be taken as a marker.
    return QStringLiteral(
        "**Short answer:** the evidence leans yes for \"%1\".\n\n"
        "- Orders at [[stock:ALPN]] rose for a third quarter, with backlog up 14%.\n"
        "- Freight rates stopped falling in the spring and have held since.\n"
        "- Inventories at [[stock:EMBR]] customers are back to normal levels.\n\n"
        "| Signal | Latest | Trend |\n|---|---|---|\n| Orders | +9% | rising |\n"
        "| Rates | flat | steady |\n\n"
        "The risk is that the recovery rests on a few large customers; watch the next two "
        "order reports before adding.")
        .arg(question.left(120));
}

array sampleAskEvidence()
{
    // The items differ in shape: one with output and a pin, one with the bare fields, and an
    // unavailable one with a reason.
    return {
        {{"label", "ALPN quarterly orders"}, {"tool", "financials"}, {"status", "available"},
            {"source_url", "https://investors.example.com/alpn/q3"},
            {"output",
                {{"symbol", "ALPN"}, {"period", "Q3"}, {"orders_growth", 0.09},
                    {"backlog_growth", 0.14}}},
            {"pin",
                {{"operation",
                    {{"op", "add_stock_sections"}, {"symbols", {"ALPN"}},
                        {"section", "financials"}}}}}},
        {{"label", "Freight rate index"}, {"tool", "market_data"}, {"status", "available"}},
        {{"label", "EMBR customer inventories"}, {"tool", "filings"}, {"status", "unavailable"},
            {"reason", "The filing was not published yet."}, {"source_url", "javascript:alert(1)"}},
    };
}

array sampleAskToolCalls()
{
    return {
        {{"tool", "market_data"},
            {"output",
                {{"series", "Freight rate index"}, {"latest", 101.4}, {"change_3m", 0.002}}}},
        {{"tool", "filings"}, {"output", {{"error", "Not yet filed."}}}},
    };
}

// The script is never empty, which writeNext relies on. An answer of 10 tokens gives 6 opening
// events, 3 of evidence, 1 "thinking", 10 tokens and "done", 21 in all.
QList<AskScriptEvent> sampleAskScript(
    const QString &turnId, qint64 attempt, const QString &answer, const QString &messageId)
{
    QList<AskScriptEvent> script {
        {"start", {{"turn_id", turnId.toStdString()}, {"attempt", attempt}}},
        {"thinking", {{"message", "Reading the latest order reports"}}},
        {"tool_use",
            {{"name", "financials"}, {"status", "loading"}, {"symbols", {"ALPN", "EMBR"}},
                {"summary", "Quarterly orders and backlog"}}},
        {"heartbeat", {}},
        {"tool_use", {{"name", "financials"}, {"status", "done"}, {"symbols", {"ALPN", "EMBR"}}}},
        {"tool_use", {{"name", "filings"}, {"status", "unavailable"}, {"symbols", {"EMBR"}}}},
    };
    for (const boost::json::value &item : sampleAskEvidence())
        script.append({"evidence", item.as_object()});
    script.append({"thinking", {{"message", "Writing the answer"}}});
    for (const QString &token : sampleAskTokens(answer))
        script.append({"token", {{"text", token.toStdString()}}});
    script.append({"done", {{"status", "completed"}, {"message_id", messageId.toStdString()}}});
    return script;
}

void AskStreamWriter::begin(
    QTcpSocket *socket, SampleAsk &ask, QList<AskScriptEvent> script, Hooks hooks)
{
    // The writer is a child of `ask`, so one that does not reach end() is deleted along with it.
    // Pace and fault are read once, for the whole run.
    auto *writer = new AskStreamWriter(
        socket, std::move(script), ask.tokenPaceMs(), ask.takeFault(), hooks, &ask);
    writer->writeNext();
}

AskStreamWriter::AskStreamWriter(QTcpSocket *socket, QList<AskScriptEvent> script, int paceMs,
    SampleAsk::Fault fault, Hooks hooks, QObject *parent)
    : QObject(parent),
      _socket(socket),
      _script(std::move(script)),
      _paceMs(paceMs),
      _fault(fault),
      _hooks(std::move(hooks))
{
    // No length is announced, so the client knows the body is over when the connection closes.
    socket->write("HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-cache\r\n"
                  "Connection: close\r\n\r\n");
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &AskStreamWriter::writeNext);
}

void AskStreamWriter::write(const AskScriptEvent &event)
{
    // Without a socket the event is dropped but the run goes on, so the hooks still hear of tokens
    // and the end.
    if (!_socket)
        return;
    QByteArray bytes = "event: " + event.name + '\n';
    // A heartbeat has no data line. Serialized JSON escapes line breaks, so the data of a token
    // ending in a newline still fits on one line; the blank line added below ends the event.
    if (event.name != "heartbeat")
        bytes += "data: " + QByteArray::fromStdString(boost::json::serialize(event.data)) + '\n';
    _socket->write(bytes + '\n');
}

void AskStreamWriter::end(const QString &status)
{
    // The flag is set before the hook runs, so onEnd is called at most once even if it leads back
    // here.
    if (std::exchange(_ended, true))
        return;
    _timer.stop();
    if (_hooks.onEnd)
        _hooks.onEnd(status);
    if (_socket)
        _socket->disconnectFromHost();
    // Deletion is deferred because this can run inside the writer's own timer call.
    deleteLater();
}

void AskStreamWriter::writeNext()
{
    if (_ended)
        return;
    // Cancelling is checked before each event, so it takes effect at the next timer step, not in
    // the middle of a wait.
    if (_hooks.cancelled && _hooks.cancelled()) {
        write({"done", {{"status", "cancelled"}}});
        return end(QStringLiteral("cancelled"));
    }
    const AskScriptEvent &event = _script.at(_next++);
    const bool token = event.name == "token";
    // Three tokens are already out, so a fault strikes in the middle of the answer, and the fourth
    // token is not sent. An answer of three tokens or fewer does not reach this point.
    if (token && _tokensWritten == 3) {
        switch (_fault) {
        case SampleAsk::Fault::cut:
            // abort() drops the connection at once, unlike disconnectFromHost(), which first sends
            // what is waiting.
            if (_socket)
                _socket->abort();
            return end(QStringLiteral("interrupted"));
        case SampleAsk::Fault::stall:
            // No timer is started and end() is not called: the connection stays open and silent,
            // and onEnd is not told.
            return;
        case SampleAsk::Fault::errorThenDone:
            write({"error",
                {{"message", "The research model stopped answering."}, {"status", "failed"}}});
            write({"done", {{"status", "failed"}}});
            return end(QStringLiteral("failed"));
        default:
            break;
        }
    }
    write(event);
    if (token) {
        ++_tokensWritten;
        if (_hooks.onToken)
            _hooks.onToken(QString::fromStdString(std::string(event.data.at("text").as_string())));
    }
    if (_next >= _script.size())
        return end(QStringLiteral("completed"));
    // Other events wait half as long as tokens, in whole milliseconds: a pace of 25 gives 25 after
    // a token and 12 after the rest.
    _timer.start(token ? _paceMs : _paceMs / 2);
}

} // namespace orvex::sample
