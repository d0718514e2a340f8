#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

#include <memory>

class QWebSocket;

namespace orvex::sample {

class SampleBackend;
class VoiceLiveConversation;

// What tests and the command line ask the voice routes to do wrong.
struct VoiceFaults {
    // The session request is answered with this status (429, 503, 404) while set.
    int sessionStatus = 0;
    // The live socket's upgrade is refused.
    bool refuseHandshake = false;
    // The live model never acknowledges the setup.
    bool noSetupComplete = false;
    // The live model closes during setup with a reason that repeats the credential.
    bool closeWithCredential = false;
    // The live socket drops in the middle of the first answer.
    bool dropMidTurn = false;
};

// Parses "session-429,refuse-handshake,no-setup,close-credential,drop-mid-turn"; false for an
// unknown word.
bool parseVoiceFaults(const QString &text, VoiceFaults &faults);

// The voice endpoints: POST "/api/v1/panels/voice/session" (a short-lived credential for the
// live model), "/usage" (counted once per session_ref), "/observations" and "/gaps" (once per
// gap_id); and the live speech model's stand-in on the WebSocket at kLivePath, which answers
// from a script (VoiceLiveConversation).
class SampleVoice : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kTokenPrefix = "voiceTokens/";
    static constexpr const char *kLivePath
        = "/ws/"
          "google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContentConstrained";

    static SampleVoice &of(SampleBackend &backend);

    VoiceFaults &faults() { return _faults; }
    // Milliseconds between two scripted frames of an answer; 0 sends them at once.
    void setStepInterval(int ms) { _stepMs = ms; }
    int stepInterval() const { return _stepMs; }
    // Seconds a session may last (the answer's "max_duration_seconds").
    void setMaxDurationSeconds(double seconds) { _maxDuration = seconds; }

    // What was reported, per session_ref.
    const QHash<QString, boost::json::object> &usage() const { return _usage; }
    int usagePosts() const { return _usagePosts; }
    const QHash<QString, boost::json::object> &observations() const { return _observations; }
    const QList<boost::json::object> &gaps() const { return _gaps; }
    // The frames every live socket received, in order, as text.
    const QList<QString> &receivedFrames() const { return _received; }
    int openSockets() const;
    // A new live credential, as a granted session carries.
    QString issueToken();

private:
    friend struct VoiceRouteSet;
    explicit SampleVoice(SampleBackend &backend);
    void openSocket(std::unique_ptr<QWebSocket> socket);

    VoiceFaults _faults;
    int _stepMs = 80;
    double _maxDuration = 600;
    int _nextSession = 1;
    QSet<QString> _tokens;
    QHash<QString, boost::json::object> _usage;
    int _usagePosts = 0;
    QHash<QString, boost::json::object> _observations;
    QList<boost::json::object> _gaps;
    QSet<QString> _gapIds;
    QList<QString> _received;
    QList<QPointer<VoiceLiveConversation>> _conversations;
};

void installVoiceRoutes(SampleBackend &backend);

} // namespace orvex::sample
