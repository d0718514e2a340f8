/*
 * Plays the model's side of a live voice conversation from a fixed script. onText sorts the
 * incoming messages: setup must come first, audio goes to the turn detection in onAudio, and
 * client text and tool responses lead to an answer. Answers pass through queue into _outbox, from
 * which step sends one message per timer tick, or all at once when the step time is 0. The setup
 * acknowledgement and the interruption notice skip that queue. _answering is set by speak and
 * cleared by an interruption or the turn's end; while it is set, incoming speech interrupts.
 */
#include "sample_backend/voice_live_conversation.h"

#include "sample_backend/voice_routes.h"

#include <QUrlQuery>
#include <QWebSocket>
#include <QtEndian>

#include <cmath>

namespace orvex::sample {

namespace {

constexpr int kFrameMs = 100;
constexpr int kOutRate = 24000;
// Measured on a scale where full amplitude is 1, so the limit is about 655 in 16-bit sample units.
constexpr double kSpeechRms = 0.02;
constexpr int kQuietEndsTurnMs = 600;

// The order must match scriptLines, because the same number picks the line and the reaction.
// turnCount has to stay last, as the script wraps around on it.
enum Turn { switchPanel, panelCommand, cancelledTool, outOfReach, goodbye, turnCount };

QByteArray toneFrame(int index)
{
    // 24000 samples a second for 100 ms make 2400 samples, or 4800 bytes.
    const int samples = kOutRate * kFrameMs / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // The index carries the time on from frame to frame: frame 1 starts at sample 2400, or 0.1
        // s, so the tone continues without a jump.
        const double t = double(index * samples + i) / kOutRate;
        const auto value = static_cast<qint16>(2500 * std::sin(2 * M_PI * 220 * t));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    return pcm;
}

double rmsOf(const QByteArray &pcm)
{
    const qsizetype samples = pcm.size() / 2;
    // Avoids dividing zero by zero; an empty chunk counts as quiet. An odd last byte is ignored by
    // the halving above.
    if (samples == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double v = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / double(samples));
}

boost::json::object usageMessage()
{
    // The prompt total of 120 is the sum of the 20 text and 100 audio tokens in the details, so
    // these have to change together.
    return {{"usageMetadata",
        {{"promptTokenCount", 120}, {"responseTokenCount", 30}, {"thoughtsTokenCount", 12},
            {"promptTokensDetails",
                boost::json::array {{{"modality", "TEXT"}, {"tokenCount", 20}},
                    {{"modality", "AUDIO"}, {"tokenCount", 100}}}}}}};
}

} // namespace

QStringList VoiceLiveConversation::scriptLines()
{
    return {QStringLiteral("Show me my other panel."),
        QStringLiteral("Add a column for gross margin to the table."),
        QStringLiteral("Show the first widget on this panel."),
        QStringLiteral("What will the weather be like tomorrow?"),
        QStringLiteral("That's all for now, goodbye.")};
}

// The token is read through _socket, not through the parameter, which has been moved from by then.
// This relies on _socket being declared before _token, since members are initialised in
// declaration order.
VoiceLiveConversation::VoiceLiveConversation(std::unique_ptr<QWebSocket> socket,
    const VoiceFaults &faults, int stepMs, std::function<void(const QString &)> record,
    QObject *parent)
    : QObject(parent),
      _socket(std::move(socket)),
      _noSetupComplete(faults.noSetupComplete),
      _closeWithCredential(faults.closeWithCredential),
      _dropMidTurn(faults.dropMidTurn),
      _token(QUrlQuery(_socket->requestUrl())
                 .queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded)),
      _stepMs(stepMs),
      _record(std::move(record))
{
    _pace.setInterval(_stepMs);
    connect(&_pace, &QTimer::timeout, this, &VoiceLiveConversation::step);
    connect(_socket.get(), &QWebSocket::textMessageReceived, this, &VoiceLiveConversation::onText);
    connect(_socket.get(), &QWebSocket::disconnected, this, [this] { _pace.stop(); });
}

// Defined here because the header only forward-declares QWebSocket, and the unique_ptr needs the
// complete type to delete it.
VoiceLiveConversation::~VoiceLiveConversation() = default;

bool VoiceLiveConversation::open() const
{
    return _socket->state() == QAbstractSocket::ConnectedState;
}

void VoiceLiveConversation::onText(const QString &text)
{
    // Recorded before any check, so messages that are ignored below still appear in the record.
    _record(text);
    const auto parsed = boost::json::parse(text.toStdString());
    const auto *message = parsed.if_object();
    if (!message)
        return;
    if (message->contains("setup"))
        return onSetup();
    // Until a setup has been acknowledged, everything else is dropped; with _noSetupComplete set,
    // that lasts for the whole connection.
    if (!_setUp)
        return;
    if (const auto *input = message->if_contains("realtimeInput"); input && input->is_object()) {
        const auto &realtime = input->as_object();
        if (const auto *audio = realtime.if_contains("audio"); audio && audio->is_object()) {
            const auto *data = audio->as_object().if_contains("data");
            if (data && data->is_string())
                onAudio(QByteArray::fromBase64(
                    QByteArray::fromStdString(std::string(data->as_string()))));
        }
        // An explicit end closes the turn at once, without the minimum of speech or quiet that
        // onAudio asks for. Audio in the same message has been handled by then.
        if (realtime.contains("audioStreamEnd"))
            endUserTurn();
        return;
    }
    if (message->contains("clientContent"))
        // The greeting and the panel cues are answered in a short sentence.
        return speak(3);
    if (const auto *tool = message->if_contains("toolResponse"); tool && tool->is_object()) {
        const auto *responses = tool->as_object().if_contains("functionResponses");
        if (responses && responses->is_array())
            onToolResponse(responses->as_array());
    }
}

void VoiceLiveConversation::onSetup()
{
    // Tested first, so closing wins when both faults are set.
    if (_closeWithCredential) {
        _socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
            QStringLiteral("Credential %1 was not accepted.").arg(_token));
        return;
    }
    if (_noSetupComplete)
        return;
    _setUp = true;
    send({{"setupComplete", boost::json::object {}}});
}

void VoiceLiveConversation::onAudio(const QByteArray &pcm)
{
    // Input is counted at 32000 bytes a second, which is 16000 samples of 16 bits: a chunk of 3200
    // bytes is 100 ms.
    const int ms = int(pcm.size() * 1000 / 32000);
    const bool speech = rmsOf(pcm) >= kSpeechRms;
    // One loud chunk is enough to interrupt; the 200 ms minimum applies only to ending a turn.
    if (speech && _answering)
        interrupt();
    if (speech) {
        _heardSpeech = true;
        _speechMs += ms;
        _quietMs = 0;
        return;
    }
    _quietMs += ms;
    // Speech adds up across short pauses, but quiet restarts with each loud chunk. After 300 ms of
    // speech, six quiet chunks of 100 ms end the turn; after only 100 ms of speech, quiet alone
    // never does.
    if (_heardSpeech && _speechMs >= 200 && _quietMs >= kQuietEndsTurnMs)
        endUserTurn();
}

void VoiceLiveConversation::endUserTurn()
{
    // Clearing the counters keeps the silence that follows from ending another turn.
    _heardSpeech = false;
    _speechMs = 0;
    _quietMs = 0;
    // _turn already points at the next turn afterwards, which is why onToolResponse looks at _turn
    // - 1.
    const int turn = _turn++ % turnCount;
    queue({{"serverContent",
        {{"inputTranscription", {{"text", scriptLines().at(turn).toStdString()}}}}}});
    switch (turn) {
    case switchPanel:
        return callTools({{{"name", "describe_workspace"}, {"args", boost::json::object {}}}});
    case panelCommand:
        return callTools({{{"name", "run_panel_command"},
            {"args", {{"request", scriptLines().at(turn).toStdString()}}}}});
    case cancelledTool: {
        callTools({{{"name", "show_widget"}, {"args", {{"address", "#1"}}}},
            {{"name", "describe_workspace"}, {"args", boost::json::object {}}}});
        // The first call is taken back at once; only the second is answered.
        const std::string first = "call-" + std::to_string(_callSerial - 1);
        return queue({{"toolCallCancellation", {{"ids", boost::json::array {first.c_str()}}}}});
    }
    case outOfReach:
        return speak(4);
    case goodbye:
        return callTools({{{"name", "end_voice_session"}, {"args", boost::json::object {}}}});
    }
}

void VoiceLiveConversation::callTools(boost::json::array calls)
{
    // The serial is never reset, so ids stay unique within the conversation: call-0, call-1 and so
    // on.
    for (auto &call : calls)
        call.as_object()["id"] = "call-" + std::to_string(_callSerial++);
    queue({{"toolCall", {{"functionCalls", std::move(calls)}}}});
}

void VoiceLiveConversation::onToolResponse(const boost::json::array &responses)
{
    for (const auto &response : responses) {
        const auto *object = response.if_object();
        if (!object || !object->contains("name") || object->at("name") != "describe_workspace")
            continue;
        const auto *answer = object->if_contains("response");
        const auto *panels
            = answer && answer->is_object() ? answer->as_object().if_contains("panels") : nullptr;
        const auto *active = answer && answer->is_object()
            ? answer->as_object().if_contains("active_panel")
            : nullptr;
        // Only the first turn's description leads on to a switch.
        if ((_turn - 1) % turnCount != switchPanel || !panels || !panels->is_array())
            break;
        // Picks the first title that differs from the active one: with panels A and B and A
        // active, that is B. Without an active panel the first text title is taken, and if none
        // qualifies, the spoken answer below follows.
        for (const auto &title : panels->as_array())
            if (title.is_string() && (!active || title != *active))
                return callTools(
                    {{{"name", "switch_panel"}, {"args", {{"name", title.as_string()}}}}});
    }
    // Reached whenever no switch was requested, even for an empty list, so each response list
    // handled here gets an answer.
    speak(4);
}

void VoiceLiveConversation::speak(int frames, bool completeTurn)
{
    // Set when the answer is queued, not when its first frame leaves, so speech can interrupt it
    // before any audio is sent. With a step time of 0, a completed turn is drained inside this
    // call and the flag is false again on return.
    _answering = true;
    for (int i = 0; i < frames; ++i) {
        const QByteArray pcm = toneFrame(i).toBase64();
        queue({{"serverContent",
            {{"modelTurn",
                {{"parts",
                    boost::json::array {{{"inlineData",
                        {{"mimeType", "audio/pcm;rate=24000"},
                            {"data", std::string(pcm.constData(), pcm.size())}}}}}}}}}}});
    }
    queue(usageMessage());
    if (completeTurn)
        queue({{"serverContent", {{"turnComplete", true}}}});
}

void VoiceLiveConversation::interrupt()
{
    // Drops all that is still waiting, including the turn's end that would have cleared
    // _answering, so the flag is cleared by hand. The notice is sent directly.
    _outbox.clear();
    _answering = false;
    send({{"serverContent", {{"interrupted", true}}}});
}

void VoiceLiveConversation::queue(boost::json::object message)
{
    _outbox.push_back(std::move(message));
    if (_stepMs == 0) {
        while (!_outbox.empty())
            step();
    } else if (!_pace.isActive()) {
        // Started only when idle, because restarting a running timer would delay the next message.
        // The first message therefore leaves after one interval.
        _pace.start();
    }
}

void VoiceLiveConversation::step()
{
    if (_outbox.empty()) {
        _pace.stop();
        return;
    }
    auto message = std::move(_outbox.front());
    _outbox.pop_front();
    if (message.contains("serverContent")
        && message.at("serverContent").as_object().contains("turnComplete"))
        _answering = false;
    // The first audio frame to leave the queue triggers the drop and is not sent itself; a
    // transcription queued before it has already gone out. It happens once per conversation.
    if (_dropMidTurn && !_droppedOnce && message.contains("serverContent")
        && message.at("serverContent").as_object().contains("modelTurn")) {
        _droppedOnce = true;
        _outbox.clear();
        _socket->abort();
        return;
    }
    send(message);
}

void VoiceLiveConversation::send(const boost::json::object &message)
{
    // Messages for a closed socket are discarded silently.
    if (open())
        _socket->sendTextMessage(QString::fromStdString(boost::json::serialize(message)));
}

} // namespace orvex::sample

#include "moc_voice_live_conversation.cpp"
