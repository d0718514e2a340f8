#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <boost/json.hpp>

#include <deque>
#include <functional>
#include <memory>

class QWebSocket;

namespace orvex::sample {

struct VoiceFaults;

// One live socket of the speech model's stand-in. It acknowledges the setup, greets, and ends
// each spoken turn (an audio-stream end, or 600 ms of quiet after speech) with the next line of
// its script: a transcription, then tool calls or a spoken answer. Answers are 24 kHz PCM in
// paced frames with usage; speech while it answers interrupts it.
class VoiceLiveConversation : public QObject {
    Q_OBJECT
public:
    VoiceLiveConversation(std::unique_ptr<QWebSocket> socket, const VoiceFaults &faults, int stepMs,
        std::function<void(const QString &)> record, QObject *parent);
    ~VoiceLiveConversation() override;

    bool open() const;

    // The lines users are heard saying, one per turn, in order (then from the start again).
    static QStringList scriptLines();

private:
    void onText(const QString &text);
    void onSetup();
    void onAudio(const QByteArray &pcm);
    void endUserTurn();
    void onToolResponse(const boost::json::array &responses);
    void speak(int frames, bool completeTurn = true);
    void callTools(boost::json::array calls);
    void send(const boost::json::object &message);
    void queue(boost::json::object message);
    void step();
    void interrupt();

    std::unique_ptr<QWebSocket> _socket;
    bool _noSetupComplete;
    bool _closeWithCredential;
    bool _dropMidTurn;
    QString _token;
    int _stepMs;
    std::function<void(const QString &)> _record;
    std::deque<boost::json::object> _outbox;
    QTimer _pace;
    bool _setUp = false;
    int _turn = 0;
    bool _heardSpeech = false;
    int _quietMs = 0;
    int _speechMs = 0;
    int _callSerial = 0;
    bool _answering = false;
    bool _droppedOnce = false;
};

} // namespace orvex::sample
