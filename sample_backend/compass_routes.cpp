/*
 * Keeps each account's Compass conversations in memory and answers the chat session routes from
 * them. A request first passes the session check, then works only on the caller's own
 * CompassStore, so another account's conversation id counts as not found. A posted question runs a
 * longer path: it is checked, turned into a script of stream events and handed to AskStreamWriter,
 * and an end hook saves question and answer once the stream completes. SampleCompass hangs off the
 * backend as a child object and carries the faults, which the handlers read while they serve a
 * request.
 */
#include "sample_backend/compass_routes.h"

#include "sample_backend/ask_streams.h"
#include "sample_backend/per_user.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUuid>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Converts to UTF-8, the encoding Boost.JSON strings are expected to hold.
std::string compassJsonText(const QString &text)
{
    return text.toStdString();
}

// A missing key, a null and a value of another type all give an empty string, so callers need only
// one emptiness check.
QString compassTextAt(const object &fields, std::string_view key)
{
    const value *found = fields.if_contains(key);
    return found && found->is_string() ? QString::fromStdString(std::string(found->get_string()))
                                       : QString();
}

// A version 5 UUID is computed from the namespace and the name, so the same name gives the same id
// in every run. Changing the namespace changes the id of every seeded conversation.
QString compassStableId(const QString &name)
{
    static const QUuid space(QStringLiteral("{8d3a2c41-5b7e-4f10-a2c9-3e6b1d0f7a58}"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

// The pins of an answer: operations Panels may take, and one that would delete a panel.
array compassEvidence(const QString &symbol)
{
    const std::string ticker = compassJsonText(symbol);
    return {
        {{"label", ticker + " quarterly orders"}, {"tool", "financials"}, {"status", "available"},
            {"source_url", "https://investors.example.com/alpn/q3"},
            {"output", {{"symbol", ticker}, {"orders_growth", 0.09}, {"backlog_growth", 0.14}}},
            {"pin",
                {{"operation",
                    {{"op", "add_stock_sections"}, {"symbols", {ticker}},
                        {"section", "financials"}}}}}},
        {{"label", ticker + " price chart"}, {"tool", "market_data"}, {"status", "available"},
            {"output", {{"symbol", ticker}, {"change_3m", 0.062}}},
            {"pin",
                {{"operation",
                    {{"op", "create_stock_chart"},
                        {"widget", {{"symbol", ticker}, {"range", "1Y"}}}}}}}},
        {{"label", "Peer companies"}, {"tool", "screener"}, {"status", "available"},
            {"output", {{"symbols", {ticker, "EMBR"}}}},
            {"pin", {{"operation", {{"op", "add_companies"}, {"symbols", {ticker, "EMBR"}}}}}}},
        {{"label", "Stale research panel"}, {"tool", "panels"}, {"status", "available"},
            {"output", {{"note", "An older panel on the same subject."}}},
            {"pin", {{"operation", {{"op", "delete_tab"}}}}}},
    };
}

// These are the two tools that answer() announces as tool_use events. Change both places together,
// or a stored answer will list other tools than its stream showed.
array compassToolCalls()
{
    return {
        {{"tool", "financials"}, {"output", {{"orders_growth", 0.09}}}},
        {{"tool", "market_data"}, {"output", {{"latest", 101.4}}}},
    };
}

// "[SYM] question" names its ticker; anything else is a general question.
QString compassSymbolOf(const QString &content)
{
    // The symbol must open the text and has 1 to 15 characters, in capitals: "[BRK.B] How much"
    // gives BRK.B, while "[brk.b] How much" does not match and falls back to ALPN.
    static const QRegularExpression prefix(QStringLiteral("^\\[([A-Z0-9^][A-Z0-9.^-]{0,14})\\]"));
    const auto match = prefix.match(content);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("ALPN");
}

bool compassOffTopic(const QString &question)
{
    // The word boundaries make only whole words count, in either case: "Weather today?" is off
    // topic, "recipes" is not.
    static const QRegularExpression words(
        QStringLiteral("\\b(recipe|weather|poem|football|holiday)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(question).hasMatch();
}

object compassMessage(const QString &id, const char *role, const QString &content)
{
    return {{"id", compassJsonText(id)}, {"role", role}, {"content", compassJsonText(content)}};
}

// Builds the full stored form of an assistant turn. Both the seeded conversations and the end hook
// of answer() use it, so old and new answers carry the same fields.
object compassAnswer(const QString &id, const QString &question)
{
    object answer = compassMessage(id, "assistant", sampleAskAnswer(question));
    answer["evidence"] = compassEvidence(compassSymbolOf(question));
    answer["tool_calls"] = compassToolCalls();
    answer["turn_status"] = "completed";
    return answer;
}

struct CompassStore {
    // Newest first.
    array list;
    // Counts over all conversations of the account, not per conversation. answer() adds it to
    // 1000, so the first new message id ends in "-1001" and cannot meet the "-1" and "-2" of the
    // seeded messages.
    int nextMessage = 1;
};

// Two stored conversations: one about a ticker (created_at as an HTTP date), one general
// (created_at in ISO 8601).
CompassStore compassSeeded(const QString &userId)
{
    CompassStore sessions;
    const auto seed = [&](const QString &name, const QString &title, const QString &created,
                          const QString &question) {
        // The user id is part of the name, so two accounts get different ids for the same seeded
        // conversation, and each account gets its own ids back after a restart.
        const QString id = compassStableId(userId + u'/' + name);
        array messages {compassMessage(id + QStringLiteral("-1"), "user", question),
            compassAnswer(id + QStringLiteral("-2"), question)};
        sessions.list.push_back(
            object {{"id", compassJsonText(id)}, {"title", compassJsonText(title)},
                {"created_at", compassJsonText(created)}, {"messages", std::move(messages)}});
    };
    seed(QStringLiteral("brk"), QStringLiteral("Float and insurance results"),
        QStringLiteral("Wed, 01 May 2024 12:00:00 GMT"),
        QStringLiteral("[BRK.B] How much of the earnings come from the insurance float?"));
    seed(QStringLiteral("freight"), QStringLiteral("Freight recovery"),
        QStringLiteral("2024-05-02T09:30:00Z"), QStringLiteral("Is the freight recovery real?"));
    return sessions;
}

// Holds the route handlers and the conversations they share. The handlers registered by install()
// capture this, so the object must stay alive as long as the backend can call them.
class CompassRoutes {
public:
    explicit CompassRoutes(SampleBackend &backend)
        : _backend(backend), _accounts(SampleAccounts::of(backend)), _users(compassSeeded)
    {
    }

    void install()
    {
        using Method = SampleBackend::Method;
        const QString sessions = QStringLiteral("/api/v1/chat/sessions");
        const QString one = sessions + QStringLiteral("/{session_id}");
        _backend.route(Method::Post, sessions, [this](const HttpRequest &request) {
            return guarded(request, [this](CompassStore &mine) { return create(mine); });
        });
        _backend.route(Method::Get, sessions, [this](const HttpRequest &request) {
            return guarded(request, [this](CompassStore &mine) { return list(mine); });
        });
        _backend.route(Method::Get, one, [this](const HttpRequest &request) {
            return guarded(request, [&request](CompassStore &mine) {
                object *session = find(mine, request);
                return session ? HttpResponse::json(*session) : missing();
            });
        });
        _backend.route(Method::Delete, one, [this](const HttpRequest &request) {
            return guarded(request, [&request](CompassStore &mine) {
                object *session = find(mine, request);
                if (!session)
                    return missing();
                // find() returns the object, not its place in the array, so the id is looked up
                // once more to get the iterator that erase() needs. That search cannot end at
                // end(), because find() has just met the same id.
                const value id = session->at("id");
                mine.list.erase(std::find_if(mine.list.begin(), mine.list.end(),
                    [&id](const value &each) { return each.as_object().at("id") == id; }));
                return HttpResponse::json(object {{"ok", true}});
            });
        });
        // Nothing is mailed: the route only checks that the conversation exists and reports
        // success.
        _backend.route(
            Method::Post, one + QStringLiteral("/email"), [this](const HttpRequest &request) {
                return guarded(request, [&request](CompassStore &mine) {
                    return find(mine, request)
                        ? HttpResponse::json(object {{"ok", true}, {"sent", true}})
                        : missing();
                });
            });
        // A stream route gets the socket instead of returning a response, so answer() has to write
        // its refusals to the socket itself.
        _backend.streamRoute(Method::Post, one + QStringLiteral("/messages"),
            [this](const HttpRequest &request, QTcpSocket *socket) { answer(request, socket); });
    }

private:
    // Runs a handler with the caller's store, or returns the refusal of the session check. The
    // check has to come first, because the user id is dereferenced without a test of its own.
    template<typename Handle>
    HttpResponse guarded(const HttpRequest &request, Handle handle)
    {
        if (auto refusal = _accounts.requireSession(request))
            return *refusal;
        return handle(_users[*_accounts.sessionUser(request)]);
    }

    static HttpResponse missing()
    {
        return HttpResponse::error(
            404, QStringLiteral("Conversation not found."), QStringLiteral("not_found"));
    }

    // The pointer leads into the account's array, so it holds only until a conversation is
    // inserted or erased. It is null when no id matches.
    static object *find(CompassStore &mine, const HttpRequest &request)
    {
        const std::string id = compassJsonText(request.params.value(QStringLiteral("session_id")));
        for (value &session : mine.list) {
            if (session.as_object().at("id").as_string() == id)
                return &session.as_object();
        }
        return nullptr;
    }

    // A new conversation starts without a title; the first completed answer supplies it. It goes
    // to the front of the list, and the insert takes a copy, so the local object can still be
    // returned.
    HttpResponse create(CompassStore &mine)
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        object session {{"id", compassJsonText(id)},
            {"created_at",
                compassJsonText(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
            {"messages", array {}}};
        mine.list.insert(mine.list.begin(), session);
        return HttpResponse::json(session);
    }

    HttpResponse list(const CompassStore &mine) const
    {
        // Unlike the answer faults, which takeFault() clears, this one stays on until
        // setListFails(false).
        if (SampleCompass::of(_backend).listFails())
            return HttpResponse::error(500, QStringLiteral("Conversations could not be read."),
                QStringLiteral("server_error"));
        array listed;
        for (const value &session : mine.list) {
            // The summary is a copy, so dropping its messages leaves the stored conversation
            // whole.
            object summary = session.as_object();
            summary.erase("messages");
            listed.push_back(std::move(summary));
        }
        return HttpResponse::json(object {{"sessions", std::move(listed)}});
    }

    // Checks the question, builds the script and starts the stream. Every refusal comes before the
    // stream begins, since the HTTP status can no longer change after that: first the session,
    // then 404, 400 and 422.
    void answer(const HttpRequest &request, QTcpSocket *socket)
    {
        if (auto refusal = _accounts.requireSession(request))
            return writeResponse(socket, *refusal);
        const QString userId = *_accounts.sessionUser(request);
        CompassStore &mine = _users[userId];
        const object *session = find(mine, request);
        if (!session)
            return writeResponse(socket, missing());
        const auto body = request.jsonBody();
        // A body that is missing, malformed or not an object leaves this null. The fields below
        // then come out empty and the request ends in the 400.
        const object *fields = body && body->is_object() ? &body->as_object() : nullptr;
        const QString content = fields ? compassTextAt(*fields, "content") : QString();
        const QString turnId = fields ? compassTextAt(*fields, "turn_id") : QString();
        const value *context = fields ? fields->if_contains("context") : nullptr;
        // The turn id must parse as a UUID. The context must be present as an object but may be
        // empty.
        if (content.trimmed().isEmpty() || QUuid::fromString(turnId).isNull() || !context
            || !context->is_object())
            return writeResponse(socket,
                HttpResponse::error(400, QStringLiteral("A question needs content and a turn."),
                    QStringLiteral("invalid_request")));
        if (compassOffTopic(content))
            return writeResponse(socket,
                HttpResponse::json(
                    object {{"error", "off_topic"},
                        {"message",
                            "OrvexTolvin Compass answers questions about markets, companies "
                            "and your research."}},
                    422));
        // Copied out as a string because the end hook needs the id later, when the session pointer
        // may no longer be valid.
        const QString sessionId = compassTextAt(*session, "id");
        const QString symbol = compassTextAt(context->as_object(), "symbol");
        // A symbol from the context is written in the prefix form that compassSymbolOf() reads:
        // KSTL with "How are orders?" becomes "[KSTL] How are orders?", and the streamed evidence
        // is about KSTL. Without one, a prefix typed in the content still counts.
        const QString question
            = symbol.isEmpty() ? content : u'[' + symbol + QStringLiteral("] ") + content;
        // The number is used up here, after the refusals, so a refused question takes none, while
        // a stream that is cut later leaves a gap.
        const QString messageId
            = QStringLiteral("%1-%2").arg(sessionId).arg(1000 + mine.nextMessage++);
        // The events play in the order they are appended: start, thinking, tools, evidence, the
        // tokens of the text, and done last.
        QList<AskScriptEvent> script {
            {"start",
                {{"session_id", compassJsonText(sessionId)}, {"turn_id", compassJsonText(turnId)}}},
            {"thinking", {{"message", "Reading the latest order reports"}}},
            {"tool_use", {{"tool", "financials"}, {"summary", "Quarterly orders and backlog"}}},
            {"tool_use", {{"tool", "market_data"}}},
        };
        for (const value &item : compassEvidence(compassSymbolOf(question)))
            script.append({"evidence", item.as_object()});
        const QString text = sampleAskAnswer(content);
        for (const QString &token : sampleAskTokens(text))
            script.append({"token", {{"text", compassJsonText(token)}}});
        script.append(
            {"done", {{"status", "completed"}, {"message_id", compassJsonText(messageId)}}});

        // Taken only after the refusals, so a rejected question does not use up a fault meant for
        // the next answer. Taking it also resets it, so it strikes once.
        const SampleCompass::Fault fault = SampleCompass::of(_backend).takeFault();
        SampleAsk &ask = SampleAsk::of(_backend);
        // The cut is passed on to SampleAsk, which applies it to its next stream. That is the one
        // begun at the end of this method.
        if (fault == SampleCompass::Fault::cut)
            ask.failNextStream(SampleAsk::Fault::cut);
        AskStreamWriter::Hooks hooks;
        if (fault == SampleCompass::Fault::accountChange) {
            // The count is shared, so copies of the hook go on counting together. The session ends
            // on exactly the third token, and nothing here stops the stream.
            auto tokens = std::make_shared<int>(0);
            const QString cookie = _accounts.sessionCookie(request).value_or(QString());
            hooks.onToken = [this, tokens, cookie](const QString &) {
                if (++*tokens == 3)
                    _accounts.endSession(cookie);
            };
        }
        // The conversation keeps the question and the answer once the answer is complete.
        hooks.onEnd = [this, userId, sessionId, content, text, messageId](const QString &status) {
            // A stream that ends with another status leaves no trace: neither the question nor a
            // partial answer is stored.
            if (status != u"completed")
                return;
            // Looked up again by user id and session id, because conversations may have been added
            // or deleted while the stream ran. If this one is gone, the loop matches nothing and
            // the answer is dropped. The captured user id also works after the account was signed
            // out.
            CompassStore &owner = _users[userId];
            for (value &each : owner.list) {
                object &stored = each.as_object();
                if (compassTextAt(stored, "id") != sessionId)
                    continue;
                array &messages = stored["messages"].as_array();
                messages.push_back(
                    compassMessage(messageId + QStringLiteral("-q"), "user", content));
                object reply = compassAnswer(messageId, content);
                // Sets the content to the very text that was streamed, so reading the conversation
                // later shows the same words.
                reply["content"] = compassJsonText(text);
                messages.push_back(std::move(reply));
                // Only a conversation without a title gets one, so later questions do not rename
                // it. The title is cut to 60 characters.
                if (!stored.contains("title"))
                    stored["title"] = compassJsonText(content.left(60));
            }
        };
        AskStreamWriter::begin(socket, ask, std::move(script), std::move(hooks));
    }

    SampleBackend &_backend;
    SampleAccounts &_accounts;
    PerUser<CompassStore> _users;
};

} // namespace

SampleCompass::SampleCompass(QObject *parent) : QObject(parent)
{
}

// Gives one SampleCompass per backend, created on first use. The backend is its parent and deletes
// it, so callers must not.
SampleCompass &SampleCompass::of(SampleBackend &backend)
{
    if (auto *compass = backend.findChild<SampleCompass *>(QString(), Qt::FindDirectChildrenOnly))
        return *compass;
    return *new SampleCompass(&backend);
}

// Words are applied as they are read and must match exactly, without spaces. There is one slot for
// the answer fault, so "cut,account-change" leaves account-change set. An empty string sets
// nothing and returns true.
bool applyCompassFaults(SampleCompass &compass, const QString &faults)
{
    for (const QString &word : faults.split(u',', Qt::SkipEmptyParts)) {
        if (word == u"cut")
            compass.failNextAnswer(SampleCompass::Fault::cut);
        else if (word == u"account-change")
            compass.failNextAnswer(SampleCompass::Fault::accountChange);
        else if (word == u"list")
            compass.setListFails(true);
        else
            return false;
    }
    return true;
}

void installCompassRoutes(SampleBackend &backend)
{
    // The routes live as long as the backend that calls them.
    auto *routes = new CompassRoutes(backend);
    // destroyed is emitted from the QObject destructor, when the SampleBackend part is already
    // gone, so a destructor of CompassRoutes must not use _backend.
    QObject::connect(&backend, &QObject::destroyed, [routes] { delete routes; });
    routes->install();
}

} // namespace orvex::sample

#include "moc_compass_routes.cpp"
