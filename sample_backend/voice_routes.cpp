/*
 * Answers the voice endpoints of the sample backend and opens the live socket that goes with them.
 * A granted session request issues a token, the client brings it back as access_token in the
 * socket's URL, and openSocket starts a conversation only for a token it has on record. Reports
 * and received frames collect in the backend's one SampleVoice, which the route handlers share.
 * The handlers read the faults at each request, so a changed fault applies from the next one.
 */
#include "sample_backend/voice_routes.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/voice_live_conversation.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebSocket>

namespace orvex::sample {

namespace {

QString randomName()
{
    QByteArray bytes(18, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / sizeof(quint32));
    // Eighteen bytes make exactly 24 Base64 characters, and the URL-safe alphabet lets the name
    // stand in a query string unescaped.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Each step guards the next, so a missing body, one that is no object, and a session_ref that is
// absent, empty or no string all end in nullopt. A returned value also proves the body to be an
// object, which the handlers rely on when they call as_object().
std::optional<QString> sessionRefOf(const HttpRequest &request)
{
    const auto body = request.jsonBody();
    const auto *object = body ? body->if_object() : nullptr;
    const auto *ref = object ? object->if_contains("session_ref") : nullptr;
    if (!ref || !ref->is_string() || ref->as_string().empty())
        return std::nullopt;
    return QString::fromStdString(std::string(ref->as_string()));
}

// Only the boolean true grants voice; an unknown user, missing flags or a value of another type,
// such as the string "true", give false.
bool hasVoice(const SampleAccounts &accounts, const QString &userId)
{
    const auto user = accounts.user(userId);
    const auto *flags = user ? user->if_contains("feature_flags") : nullptr;
    const auto *vaun
        = flags && flags->is_object() ? flags->as_object().if_contains("feature_vaun") : nullptr;
    return vaun && vaun->is_bool() && vaun->as_bool();
}

} // namespace

// Writes into faults word by word, so the faults named before an unknown word stay set when the
// parse fails. Empty text succeeds and changes nothing.
bool parseVoiceFaults(const QString &text, VoiceFaults &faults)
{
    for (const QString &word : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1String("session-")))
            faults.sessionStatus = word.mid(8).toInt();
        else if (word == QLatin1String("refuse-handshake"))
            faults.refuseHandshake = true;
        else if (word == QLatin1String("no-setup"))
            faults.noSetupComplete = true;
        else if (word == QLatin1String("close-credential"))
            faults.closeWithCredential = true;
        else if (word == QLatin1String("drop-mid-turn"))
            faults.dropMidTurn = true;
        else
            return false;
    }
    return true;
}

// The constructor makes a new object the backend's child, which is how the next call finds it and
// how it comes to be deleted with the backend.
SampleVoice &SampleVoice::of(SampleBackend &backend)
{
    if (auto *found = backend.findChild<SampleVoice *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new SampleVoice(backend);
}

SampleVoice::SampleVoice(SampleBackend &backend) : QObject(&backend)
{
}

QString SampleVoice::issueToken()
{
    const QString token = QString::fromLatin1(kTokenPrefix) + randomName();
    _tokens.insert(token);
    return token;
}

int SampleVoice::openSockets() const
{
    int open = 0;
    // A QPointer turns null once its conversation is destroyed, so entries of ended conversations
    // may stay in the list.
    for (const auto &conversation : _conversations)
        open += conversation && conversation->open() ? 1 : 0;
    return open;
}

void SampleVoice::openSocket(std::unique_ptr<QWebSocket> socket)
{
    // The token contains a slash, which a client may send as %2F; without full decoding
    // "voiceTokens%2Fabc" would not match the stored "voiceTokens/abc".
    const QString token = QUrlQuery(socket->requestUrl())
                              .queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    if (!_tokens.contains(token)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
            QStringLiteral("The credential is not valid."));
        // Deletion is left to the event loop, because the unique_ptr would otherwise destroy the
        // socket in the same call that began to close it.
        socket.release()->deleteLater();
        return;
    }
    auto *conversation = new VoiceLiveConversation(
        std::move(socket), _faults, _stepMs,
        [this](const QString &frame) { _received.push_back(frame); }, this);
    _conversations.push_back(conversation);
}

// SampleVoice names this struct as a friend, which gives the handlers below their access to its
// private state. It has to stay outside the unnamed namespace, where it would be a different type
// without that access.
struct VoiceRouteSet {
    static void install(SampleBackend &backend)
    {
        auto &voice = SampleVoice::of(backend);
        auto &accounts = SampleAccounts::of(backend);
        using Method = SampleBackend::Method;

        backend.route(Method::Post, QStringLiteral("/api/v1/panels/voice/session"),
            [&voice, &accounts](const HttpRequest &request) {
                if (auto refusal = accounts.requireSession(request))
                    return *refusal;
                // Dereferencing relies on requireSession having let the request through, so the
                // check must stay first.
                const QString user = *accounts.sessionUser(request);
                const int status = voice._faults.sessionStatus;
                // The 429 and 503 faults come before the account's flag is looked at, so they also
                // reach users without voice. A status of 0 leaves the decision to hasVoice.
                if (status == 429)
                    return HttpResponse::error(429,
                        QStringLiteral("You reached this hour's voice limit. Try again later."),
                        QStringLiteral("voice_hourly_limit"));
                if (status == 503)
                    return HttpResponse::error(503, QStringLiteral("The voice service is down."),
                        QStringLiteral("voice_unavailable"));
                if (status == 404 || !hasVoice(accounts, user))
                    return HttpResponse::error(404,
                        QStringLiteral("Voice is not available for this account."),
                        QStringLiteral("voice_not_available"));
                // Issued after every refusal, so a refused request leaves no token behind and uses
                // up no session number.
                const QString token = voice.issueToken();
                const qint64 expires = QDateTime::currentSecsSinceEpoch() + 1800;
                return HttpResponse::json(boost::json::object {
                    {"token", token.toStdString()},
                    {"model", "vaun-live-sample"},
                    {"voice_name", "Sol"},
                    {"expires_at", expires},
                    {"max_duration_seconds", voice._maxDuration},
                    {"session_ref", "vs-" + std::to_string(voice._nextSession++)},
                    {"sample_rates", {{"input", 16000}, {"output", 24000}}},
                });
            });

        // A report deferred after an answered 200 comes again: it counts once.
        backend.route(Method::Post, QStringLiteral("/api/v1/panels/voice/usage"),
            [&voice, &accounts](const HttpRequest &request) {
                if (auto refusal = accounts.requireSession(request))
                    return *refusal;
                const auto ref = sessionRefOf(request);
                if (!ref)
                    return HttpResponse::error(400,
                        QStringLiteral("The usage report is not valid."),
                        QStringLiteral("invalid_usage"));
                // Counts repeats too: the same session_ref posted twice gives two posts but one
                // entry, which keeps the first body.
                ++voice._usagePosts;
                if (!voice._usage.contains(*ref))
                    voice._usage.insert(*ref, request.jsonBody()->as_object());
                return HttpResponse::json(boost::json::object {{"ok", true}});
            });

        backend.route(Method::Post, QStringLiteral("/api/v1/panels/voice/observations"),
            [&voice, &accounts](const HttpRequest &request) {
                if (auto refusal = accounts.requireSession(request))
                    return *refusal;
                const auto ref = sessionRefOf(request);
                if (!ref)
                    return HttpResponse::error(400,
                        QStringLiteral("The observation report is not valid."),
                        QStringLiteral("invalid_observation"));
                // Unlike a usage report, a later observation for the same session_ref replaces the
                // earlier one.
                voice._observations.insert(*ref, request.jsonBody()->as_object());
                return HttpResponse::json(boost::json::object {{"ok", true}});
            });

        backend.route(Method::Post, QStringLiteral("/api/v1/panels/voice/gaps"),
            [&voice, &accounts](const HttpRequest &request) {
                if (auto refusal = accounts.requireSession(request))
                    return *refusal;
                const auto body = request.jsonBody();
                const auto *object = body ? body->if_object() : nullptr;
                const auto *gapId = object ? object->if_contains("gap_id") : nullptr;
                if (!gapId || !gapId->is_string())
                    return HttpResponse::error(400, QStringLiteral("The gap report is not valid."),
                        QStringLiteral("invalid_gap"));
                const QString id = QString::fromStdString(std::string(gapId->as_string()));
                // The set detects repeats while the list keeps the arrival order; a repeat still
                // gets a 200.
                if (!voice._gapIds.contains(id)) {
                    voice._gapIds.insert(id);
                    voice._gaps.push_back(*object);
                }
                return HttpResponse::json(boost::json::object {{"ok", true}});
            });

        backend.upgradeRoute(
            QString::fromLatin1(SampleVoice::kLivePath),
            [&voice](const HttpRequest &) -> std::optional<QByteArray> {
                // The refusal is a complete raw HTTP response sent in place of the handshake. The
                // token is checked later, in openSocket, once the socket is open.
                if (voice._faults.refuseHandshake)
                    return QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
                return std::nullopt;
            },
            [&voice](std::unique_ptr<QWebSocket> socket) { voice.openSocket(std::move(socket)); });
    }
};

void installVoiceRoutes(SampleBackend &backend)
{
    VoiceRouteSet::install(backend);
}

} // namespace orvex::sample

#include "moc_voice_routes.cpp"
