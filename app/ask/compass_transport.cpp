/*
 * Checks and normalises a Compass question, then creates the call that posts it to its chat
 * session. The symbol and turn id are settled before the body is built, and the same values go
 * into the request handed to createAskCall, so the call and the server agree on them.
 */
#include "app/ask/compass_transport.h"

#include "app/core/api_path.h"
#include "app/core/json_read.h"

#include <QRegularExpression>

namespace orvex {

// Trimming comes first so that a "$" after spaces is found: " $brk.b " becomes "BRK.B". Only one
// "$" is removed, so "$$A" fails the pattern.
std::optional<QString> compassTicker(const QString &symbol)
{
    static const QRegularExpression ticker(QStringLiteral("^[A-Z0-9^][A-Z0-9.^-]{0,14}$"));
    QString normal = symbol.trimmed();
    if (normal.startsWith(u'$'))
        normal.remove(0, 1);
    normal = normal.toUpper();
    if (!ticker.match(normal).hasMatch())
        return std::nullopt;
    return normal;
}

CompassTransport::CompassTransport(OrvexApi &api, AskKeepAwake keepAwake)
    : _api(api), _keepAwake(std::move(keepAwake))
{
}

AskCall CompassTransport::start(const AskRequest &request)
{
    const auto *compass = std::get_if<CompassAskRequest>(&request);
    if (!compass)
        throw AskProtocolFailure(QStringLiteral("Enter a research question."));
    validateAskId(compass->sessionId);
    if (compass->content.trimmed().isEmpty())
        throw AskProtocolFailure(QStringLiteral("Enter a research question."));
    std::optional<QString> symbol;
    // No symbol is fine and leaves the context an empty object; a symbol that is present but empty
    // is refused.
    if (compass->symbol) {
        symbol = compassTicker(*compass->symbol);
        if (!symbol)
            throw AskProtocolFailure(QStringLiteral("Choose a valid ticker."));
    }
    // A caller's turn id is kept and a new one fills in when it is absent; both pass the check
    // below.
    const QString turnId = compass->turnId.value_or(newAskTurnId());
    validateAskId(turnId);
    boost::json::object context;
    if (symbol)
        context["symbol"] = json::toStdString(*symbol);
    // The content goes as typed: the server keeps it as the stored question.
    const boost::json::value body = boost::json::object {
        {"content", json::toStdString(compass->content)},
        {"turn_id", json::toStdString(turnId)},
        {"context", std::move(context)},
    };
    const QString path = apiPath(u"/api/v1/chat/sessions/{}/messages", {compass->sessionId});
    CompassAskRequest started = *compass;
    started.symbol = symbol;
    started.turnId = turnId;
    OrvexApi *api = &_api;
    return createAskCall([api, path, body] { return postCompassEventStream(*api, path, body); },
        std::move(started), _keepAwake);
}

} // namespace orvex
