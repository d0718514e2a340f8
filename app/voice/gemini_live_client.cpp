/*
 * Runs a live voice session over a WebSocket: connects with an issued token, turns server frames
 * into events and sends audio, text and tool results. connect() opens a socket, sends the setup
 * frame once it is open, and completes only when the server answers "setupComplete". Each attempt
 * has a generation number, and socket callbacks that carry an older one are ignored, so a
 * discarded socket cannot disturb its successor. The Handshake shared by the callbacks records
 * whether connect() has been answered, which must happen once. Event handlers may end or restart
 * the session, so the generation is compared again after events are emitted.
 */
#include "app/voice/gemini_live_client.h"

#include "app/core/json_read.h"
#include "app/voice/vaun_diagnostics.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtWebSockets/QWebSocket>

#include <cmath>

namespace orvex {

namespace {

const QString kCredentialRequired = QStringLiteral("A server-issued voice credential is required.");
const QString kNotOpen = QStringLiteral("The voice connection is not open.");
const QString kFailed = QStringLiteral("The voice connection failed.");
const QString kClosed = QStringLiteral("The voice connection closed.");

// Reads a token count leniently: 12.9 becomes 12, while a missing, negative or non-numeric value
// counts as 0.
qint64 count(const boost::json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    if (!value || !value->is_number())
        return 0;
    const double number = value->to_number<double>();
    return std::isfinite(number) && number > 0 ? static_cast<qint64>(std::floor(number)) : 0;
}

// Works without a name lookup: "localhost" in any case and literal loopback addresses pass, and
// any other host name fails because it does not parse as an address.
bool loopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::string text(const QString &value)
{
    return json::toStdString(value);
}

} // namespace

const QString GeminiLiveClient::kTokenPrefix = QStringLiteral("voiceTokens/");
const QString GeminiLiveClient::kEndpointPath = QStringLiteral(
    "/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContentConstrained");

// The UTF-8 copy is made from the member because the parameter has already been moved from;
// _message therefore has to be declared before _what.
LiveConnectionException::LiveConnectionException(QString message)
    : _message(std::move(message)), _what(_message.toUtf8())
{
}

boost::json::object LiveToolResult::toJson() const
{
    return {{"id", text(id)}, {"name", text(name)}, {"response", response}};
}

QString LiveUsage::toString() const
{
    return QStringLiteral("LiveUsage(in %1, text %2, out %3, thinking %4)")
        .arg(input)
        .arg(textInput)
        .arg(output)
        .arg(thinking);
}

// Text input is a part of the input, and thinking is a part of the output, so neither may be added
// again. A prompt of 120 with a TEXT entry of 20, a response of 50 and 30 thinking tokens gives
// input 120, text 20, output 80 and thinking 30.
LiveUsage usageFromMetadata(const boost::json::object &metadata)
{
    LiveUsage usage;
    usage.thinking = count(metadata, "thoughtsTokenCount");
    if (const auto *details = metadata.if_contains("promptTokensDetails");
        details && details->is_array()) {
        for (const auto &entry : details->as_array()) {
            const auto *object = entry.if_object();
            const auto *modality = object ? object->if_contains("modality") : nullptr;
            if (modality && *modality == "TEXT")
                usage.textInput += count(*object, "tokenCount");
        }
    }
    usage.input = count(metadata, "promptTokenCount");
    usage.output = count(metadata, "responseTokenCount") + usage.thinking;
    return usage;
}

// Looks at the form alone; whether the token is still valid shows only when the server is
// contacted.
bool GeminiLiveClient::isIssuedToken(const QString &token)
{
    return token.size() > kTokenPrefixLength && token.startsWith(kTokenPrefix);
}

// Host and port carry over from the origin. Any scheme other than https becomes ws, which open()
// then accepts for loopback hosts only.
QUrl GeminiLiveClient::endpointFor(const QUrl &backendOrigin)
{
    QUrl endpoint = backendOrigin;
    endpoint.setScheme(backendOrigin.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                        : QStringLiteral("ws"));
    endpoint.setPath(kEndpointPath);
    return endpoint;
}

GeminiLiveClient::GeminiLiveClient(QString model, QString token, QUrl endpoint, QObject *parent)
    : QObject(parent), _model(std::move(model)), _endpoint(std::move(endpoint))
{
    // Checked before the token is stored, so no client exists with a credential of the wrong form.
    if (!isIssuedToken(token))
        throw LiveConnectionException(kCredentialRequired);
    _token = std::move(token);
}

GeminiLiveClient::~GeminiLiveClient()
{
    // Aborting can make the socket signal a disconnect; with the number raised first, that
    // callback returns without touching the status of an object being destroyed.
    ++_generation;
    if (_socket)
        _socket->abort();
}

// Removes the credential from text that may reach the log or the user. The token is replaced both
// as it is and percent-encoded, where its "/" reads "%2F"; the pattern then catches any other
// access_token value up to the next "&" or space.
QString GeminiLiveClient::scrub(QString value) const
{
    static const QRegularExpression accessToken(QStringLiteral("access_token=[^&\\s]*"));
    // Replacing an empty string would insert the marker between all characters.
    if (!_token.isEmpty()) {
        value.replace(_token, QStringLiteral("[redacted]"));
        value.replace(
            QString::fromLatin1(QUrl::toPercentEncoding(_token)), QStringLiteral("[redacted]"));
    }
    value.replace(accessToken, QStringLiteral("access_token=[redacted]"));
    return value;
}

QUrl GeminiLiveClient::address() const
{
    QUrl url = _endpoint;
    QUrlQuery query(url);
    // An access_token already in the endpoint is dropped, so the address carries exactly one.
    query.removeAllQueryItems(QStringLiteral("access_token"));
    // Encoded by hand because QUrlQuery leaves a "+" as it is, and servers commonly read that as a
    // space.
    query.addQueryItem(
        QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(_token)));
    url.setQuery(query);
    return url;
}

void GeminiLiveClient::setStatus(LiveSessionStatus status)
{
    // Stored before the event goes out, so a handler that asks for the status gets the new one.
    _status = status;
    emitEvent(LiveStatusChanged {status});
}

QCoro::Task<> GeminiLiveClient::connect()
{
    // A call during an attempt waits for that attempt's outcome, including its failure, and opens
    // no second socket.
    if (_status == LiveSessionStatus::connecting || _status == LiveSessionStatus::connected) {
        if (_handshake)
            co_await SharedResult<>(_handshake->done);
        co_return;
    }
    const quint64 generation = ++_generation;
    // Shared, because this coroutine and the socket's callbacks still need it after a later
    // connect() has replaced _handshake.
    auto handshake = std::make_shared<Handshake>();
    _handshake = handshake;
    setStatus(LiveSessionStatus::connecting);
    // A refused endpoint fails the handshake before open() returns, so the outcome is read from
    // the handshake and not from this call.
    open(generation, handshake);
    co_await SharedResult<>(handshake->done);
}

void GeminiLiveClient::open(quint64 generation, std::shared_ptr<Handshake> handshake)
{
    const QUrl url = address();
    const bool secure = url.scheme() == QLatin1String("wss");
    if (!secure && !(url.scheme() == QLatin1String("ws") && loopbackHost(url.host()))) {
        // Plain ws would carry the credential in the clear beyond this machine.
        vaunDiagnostic(
            QStringLiteral("Refused a voice endpoint that is neither wss nor loopback."));
        // fail() works on the current generation, so an outdated attempt must not reach it.
        if (generation == _generation && !handshake->finished)
            fail(handshake, kFailed);
        return;
    }
    auto socket = std::make_unique<QWebSocket>();
    QWebSocket *raw = socket.get();
    // Lets the disconnect handler tell a socket that never opened from one that was open and then
    // closed.
    auto opened = std::make_shared<bool>(false);
    QObject::connect(raw, &QWebSocket::connected, this, [this, raw, generation, handshake, opened] {
        *opened = true;
        // The attempt may have been given up while the socket was still opening.
        if (generation != _generation || handshake->finished) {
            raw->abort();
            return;
        }
        // The setup has to be the first frame. It goes through sendRaw directly because the status
        // is still connecting, which requireConnected would refuse.
        boost::json::object setup {{"setup", {{"model", text(_model)}}}};
        sendRaw(QString::fromStdString(boost::json::serialize(setup)));
    });
    QObject::connect(raw, &QWebSocket::textMessageReceived, this,
        [this, generation, handshake](const QString &message) {
            if (generation == _generation)
                onFrame(message.toUtf8(), handshake);
        });
    // Binary messages take the same path as text, as their bytes are parsed as JSON too.
    QObject::connect(raw, &QWebSocket::binaryMessageReceived, this,
        [this, generation, handshake](const QByteArray &message) {
            if (generation == _generation)
                onFrame(message, handshake);
        });
    QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, generation, handshake](QAbstractSocket::SocketError) {
            if (generation == _generation)
                fail(handshake, kFailed);
        });
    QObject::connect(
        raw, &QWebSocket::disconnected, this, [this, raw, generation, handshake, opened] {
            if (generation != _generation)
                return;
            // The socket is emitting this signal, so it may not be deleted on the spot.
            // deleteLater also keeps `raw` usable for the close reason read below.
            if (_socket.get() == raw)
                _socket.release()->deleteLater();
            // The error handler has already reported this failed attempt; returning keeps the
            // status at error and does not turn it into closed.
            if (!*opened && handshake->finished)
                return;
            if (!handshake->finished) {
                // The server's own reason wins, scrubbed first. Without one, a socket that had
                // opened names an abnormal code, as in "The voice connection closed (code 1011).";
                // everything else gets the plain sentence.
                const QString reason = raw->closeReason();
                const auto code = raw->closeCode();
                QString message = kClosed;
                if (!reason.isEmpty())
                    message = scrub(reason);
                else if (*opened && code != QWebSocketProtocol::CloseCodeNormal)
                    message
                        = QStringLiteral("The voice connection closed (code %1).").arg(int(code));
                fail(handshake, message);
            }
            setStatus(LiveSessionStatus::closed);
        });
    // Ownership is in place before opening starts, since the callbacks look at _socket.
    _socket = std::move(socket);
    raw->open(url);
}

// Reports a failure and, if connect() is still waiting, ends it with an exception. Once the
// handshake is finished only the event goes out, and the status is left to the disconnect handler.
void GeminiLiveClient::fail(const std::shared_ptr<Handshake> &handshake, const QString &message)
{
    const quint64 generation = _generation;
    emitEvent(LiveFailure {message});
    // A handler of the failure event may have called disconnect() or connect(), which has then
    // settled the handshake or moved on to another one.
    if (generation != _generation || handshake->finished)
        return;
    // Marked first so that nothing triggered by the next two steps can answer the handshake a
    // second time.
    handshake->finished = true;
    setStatus(LiveSessionStatus::error);
    handshake->done.setFailure(std::make_exception_ptr(LiveConnectionException(message)));
}

void GeminiLiveClient::disconnect()
{
    if (_status == LiveSessionStatus::closed || _status == LiveSessionStatus::idle)
        return;
    setStatus(LiveSessionStatus::closing);
    // From here on the old socket's callbacks are ignored, which is why this method sets the
    // closed status itself.
    ++_generation;
    // Emptying the member at once makes sendRaw refuse frames while the socket closes.
    auto socket = std::move(_socket);
    // A connect() still waiting would otherwise never resume; it gets the "closed" exception.
    if (_handshake && !_handshake->finished) {
        _handshake->finished = true;
        _handshake->done.setFailure(std::make_exception_ptr(LiveConnectionException(kClosed)));
    }
    if (socket) {
        socket->close();
        // Deletion waits for the event loop because this may run inside one of the socket's own
        // signals.
        socket.release()->deleteLater();
    }
    setStatus(LiveSessionStatus::closed);
}

void GeminiLiveClient::onFrame(const QByteArray &bytes, const std::shared_ptr<Handshake> &handshake)
{
    const quint64 generation = _generation;
    const auto parsed = json::parse(std::string_view(bytes.constData(), bytes.size()));
    if (!parsed) {
        vaunDiagnostic(QStringLiteral("Skipped an unreadable voice frame."));
        return;
    }
    const auto *message = parsed->if_object();
    if (!message)
        return;
    // An exception raised by one frame costs that frame only; the session goes on.
    try {
        handleServerMessage(*message, generation);
    } catch (const std::exception &error) {
        vaunDiagnostic(
            QStringLiteral("Skipped a voice frame: ") + scrub(QString::fromUtf8(error.what())));
    }
    if (generation != _generation)
        return;
    // Comes after the frame's other content. The status changes before the handshake completes, so
    // code resumed from connect() can send at once.
    if (message->contains("setupComplete") && !handshake->finished) {
        handshake->finished = true;
        setStatus(LiveSessionStatus::connected);
        handshake->done.setDone();
    }
}

// Emits a frame's contents in a fixed order: interruption, transcription, audio, tool calls, end
// of turn, cancellations, usage. A frame that holds both audio and "turnComplete" thus delivers
// its audio before the turn is declared over. Fields that are missing or of the wrong type are
// passed over.
void GeminiLiveClient::handleServerMessage(const boost::json::object &message, quint64 generation)
{
    // Asked before each event after the first, so that nothing more is emitted from this frame
    // once a handler has ended the session.
    const auto current = [&] { return generation == _generation; };
    const auto *content = json::objectAt(message, "serverContent");
    if (content) {
        if (const auto *interrupted = content->if_contains("interrupted");
            interrupted && *interrupted == true)
            emitEvent(LiveInterrupted {});
        if (const auto *transcription = json::objectAt(*content, "inputTranscription");
            transcription && current()) {
            const auto *said = transcription->if_contains("text");
            if (said && said->is_string() && !said->as_string().empty())
                emitEvent(LiveInputTranscription {json::toQString(said->as_string())});
        }
        const auto *turn = json::objectAt(*content, "modelTurn");
        const auto *parts = turn ? turn->if_contains("parts") : nullptr;
        if (parts && parts->is_array()) {
            for (const auto &part : parts->as_array()) {
                const auto *object = part.if_object();
                const auto *inline_ = object ? json::objectAt(*object, "inlineData") : nullptr;
                const auto *data = inline_ ? inline_->if_contains("data") : nullptr;
                if (!data || !data->is_string() || data->as_string().empty() || !current())
                    continue;
                // Strict decoding drops a part with invalid characters as a whole; the lenient
                // default would skip them and return shifted audio bytes.
                auto decoded = QByteArray::fromBase64Encoding(
                    QByteArray(data->as_string().data(), qsizetype(data->as_string().size())),
                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) {
                    vaunDiagnostic(QStringLiteral("Skipped an unreadable voice audio part."));
                    continue;
                }
                emitEvent(LiveModelAudio {*decoded});
            }
        }
    }
    if (const auto *tool = json::objectAt(message, "toolCall"); tool && current()) {
        const auto *calls = tool->if_contains("functionCalls");
        if (calls && calls->is_array()) {
            QList<LiveFunctionCall> counted;
            for (const auto &entry : calls->as_array()) {
                const auto *call = entry.if_object();
                const auto *id = call ? call->if_contains("id") : nullptr;
                const auto *name = call ? call->if_contains("name") : nullptr;
                // The result sent back carries both id and name, so a call lacking either could
                // not be answered.
                if (!id || !id->is_string() || !name || !name->is_string())
                    continue;
                const auto *args = json::objectAt(*call, "args");
                counted.push_back({json::toQString(id->as_string()),
                    json::toQString(name->as_string()), args ? *args : boost::json::object {}});
            }
            // All usable calls of the frame go out as one event, and none is emitted if no call
            // was usable.
            if (!counted.isEmpty())
                emitEvent(LiveToolCall {std::move(counted)});
        }
    }
    if (content && current()) {
        if (const auto *complete = content->if_contains("turnComplete");
            complete && *complete == true)
            emitEvent(LiveTurnComplete {});
    }
    if (const auto *cancellation = json::objectAt(message, "toolCallCancellation");
        cancellation && current()) {
        const auto *ids = cancellation->if_contains("ids");
        if (ids && ids->is_array()) {
            QStringList texts;
            for (const auto &id : ids->as_array())
                if (id.is_string())
                    texts.push_back(json::toQString(id.as_string()));
            if (!texts.isEmpty())
                emitEvent(LiveToolCancelled {std::move(texts)});
        }
    }
    if (const auto *metadata = json::objectAt(message, "usageMetadata"); metadata && current())
        emitEvent(LiveUsageReported {usageFromMetadata(*metadata)});
}

// The Base64 alphabet needs no JSON escaping, so the data can go between the fixed pieces as it
// is. 640 bytes of audio become 856 characters, and reserving the full length avoids growing the
// string on the way.
QString GeminiLiveClient::realtimeAudioFrame(const QByteArray &pcm)
{
    // Written by hand: this runs for every 20 ms of microphone audio.
    static const QString head = QStringLiteral(
        R"({"realtimeInput":{"audio":{"mimeType":"audio/pcm;rate=16000","data":")");
    static const QString tail = QStringLiteral(R"("}}})");
    const QByteArray data = pcm.toBase64();
    QString frame;
    frame.reserve(head.size() + data.size() + tail.size());
    frame.append(head).append(QLatin1String(data)).append(tail);
    return frame;
}

void GeminiLiveClient::requireConnected() const
{
    if (_status != LiveSessionStatus::connected)
        throw LiveConnectionException(kNotOpen);
}

// Tests the socket and not the status, because the setup frame is sent before the status becomes
// connected.
void GeminiLiveClient::sendRaw(const QString &frame)
{
    if (!_socket || _socket->state() != QAbstractSocket::ConnectedState)
        throw LiveConnectionException(kNotOpen);
    _socket->sendTextMessage(frame);
}

void GeminiLiveClient::sendRealtimeAudio(const QByteArray &pcm)
{
    // Audio outside a session is dropped silently, unlike the other send methods, which throw.
    // sendRaw can still throw if the socket has left its connected state before the status
    // follows.
    if (_status != LiveSessionStatus::connected)
        return;
    sendRaw(realtimeAudioFrame(pcm));
}

void GeminiLiveClient::sendAudioStreamEnd()
{
    requireConnected();
    sendRaw(QStringLiteral(R"({"realtimeInput":{"audioStreamEnd":true}})"));
}

void GeminiLiveClient::sendTextMessage(const QString &message)
{
    requireConnected();
    // Sends the text as one finished user turn. Boost.JSON reads a brace list of pairs that start
    // with a string as an object, so the lists are spelled out as arrays.
    boost::json::object frame {{"clientContent",
        {{"turns",
             boost::json::array {
                 {{"role", "user"}, {"parts", boost::json::array {{{"text", text(message)}}}}}}},
            {"turnComplete", true}}}};
    sendRaw(QString::fromStdString(boost::json::serialize(frame)));
}

void GeminiLiveClient::sendToolResponse(const QList<LiveToolResult> &results)
{
    requireConnected();
    // Results keep the order of the list, and an empty list still sends a frame, with an empty
    // array.
    boost::json::array responses;
    for (const auto &result : results)
        responses.push_back(result.toJson());
    boost::json::object frame {{"toolResponse", {{"functionResponses", std::move(responses)}}}};
    sendRaw(QString::fromStdString(boost::json::serialize(frame)));
}

} // namespace orvex

#include "moc_gemini_live_client.cpp"
