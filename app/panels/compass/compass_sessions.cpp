/*
 * Runs one Compass conversation at a time and keeps late answers out of the conversation that
 * replaced it. A coroutine that calls the backend notes the generation, awaits, and stores its
 * result only while current() still accepts that number; open(), selectScope(), newSession(),
 * syncAccount() and dispose() raise it. send() creates the stored conversation with the first
 * question, shows the live answer through the thread, then reads the stored transcript back in its
 * place. Preferences hold the conversation to reopen for an account and scope.
 */
#include "app/panels/compass/compass_sessions.h"

#include "app/core/api_path.h"
#include "app/core/orvex_api.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/shared/ui_preferences.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

const QString kSessionsPath = QStringLiteral("/api/v1/chat/sessions");

QString sessionPath(const QString &id)
{
    return apiPath(u"/api/v1/chat/sessions/{}", {id});
}

// The backend's refusal of a question off the subject.
bool isOffTopic(std::exception_ptr failure)
{
    // An exception_ptr can only be inspected by rethrowing it. Status 422 with `"error":
    // "off_topic"` in the body gives true; a missing or non-string "error", another status or
    // another exception type gives false.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiResponseFailure &refusal) {
        const boost::json::value *code = refusal.body().if_contains("error");
        return refusal.status() == 422 && code && code->is_string()
            && code->get_string() == "off_topic";
    } catch (...) {
        return false;
    }
}

} // namespace

CompassSessions::CompassSessions(
    OrvexApi &api, UiPreferences &preferences, AskKeepAwake keepAwake, QObject *parent)
    : QObject(parent),
      _api(api),
      _preferences(preferences),
      _transport(api, std::move(keepAwake)),
      _accountId(thesisAccountId(api.user()))
{
    // thread() and streaming() dereference `_thread` without a check, so one has to exist from
    // construction on.
    resetThread();
    connect(&api, &OrvexApi::changed, this, &CompassSessions::syncAccount);
}

CompassSessions::~CompassSessions()
{
    dispose();
}

// The account is compared as well as the generation, because the API's user can change before
// syncAccount() has run. Callers that have awaited must check their `self` pointer first, since
// this reads members.
bool CompassSessions::current(int generation) const
{
    return !_disposed && generation == _generation && thesisAccountId(_api.user()) == _accountId;
}

void CompassSessions::resetThread()
{
    if (_thread) {
        // Disconnected before dispose(), so that nothing the old thread emits while ending is
        // passed on as a change of this object.
        disconnect(_thread, nullptr, this, nullptr);
        _thread->dispose();
        // Deleted later rather than at once: a reset can happen while a signal or coroutine of the
        // old thread is still on the stack.
        _thread->deleteLater();
    }
    _thread = new AskThreadController(this);
    connect(_thread, &AskThreadController::changed, this, &CompassSessions::changed);
}

// Leaves the scope, the list of conversations and the generation alone. Callers raise the
// generation themselves, so that a request still running cannot fill the cleared fields again.
void CompassSessions::clearConversation()
{
    _session.reset();
    _question.clear();
    _notice.clear();
    _error = nullptr;
    _loading = false;
    _sending = false;
    _appending = false;
}

void CompassSessions::setScope(const CompassScope &scope)
{
    if (scope == _scope)
        return;
    _scope = scope;
    ++_scopeChanges;
}

void CompassSessions::remember(const QString &scopeKey, const std::optional<QString> &sessionId)
{
    if (_accountId)
        _preferences.setCompassSession(*_accountId, scopeKey, sessionId);
}

std::optional<QString> CompassSessions::remembered(const QString &scopeKey) const
{
    if (!_accountId)
        return std::nullopt;
    return _preferences.getCompassSession(*_accountId, scopeKey);
}

// A failure of an older generation is dropped without a trace. No signal is emitted here; the
// caller does that once its flags are settled.
void CompassSessions::fail(std::exception_ptr failure, int generation)
{
    if (current(generation))
        _error = failure;
}

void CompassSessions::setPanelAsk(PanelAskCoordinator *coordinator)
{
    if (coordinator == _panelAsk)
        return;
    _panelAsk = coordinator;
    emit changed();
}

void CompassSessions::pageDefault(const CompassScope &scope)
{
    if (_disposed || _pageDefaultKey == scope.key())
        return;
    // Noted before anything starts, so repeated calls for the same page do nothing and leave a
    // scope the user picked meanwhile in place.
    _pageDefaultKey = scope.key();
    if (scope == _scope) {
        // The scope already fits, so only an empty view is filled: an open or loading conversation
        // stays, and without an account nothing is remembered.
        if (_session || _loading || !_accountId)
            return;
        if (const std::optional<QString> id = remembered(scope.key()); id && isAskId(*id))
            spawn(this, open(*id), ignoreFailure);
        return;
    }
    spawn(this, selectScope(scope), ignoreFailure);
}

QCoro::Task<> CompassSessions::selectScope(CompassScope scope)
{
    if (_disposed || scope == _scope)
        co_return;
    ++_generation;
    setScope(scope);
    clearConversation();
    resetThread();
    emit changed();
    // The panel scope has no stored conversation to reopen; send() refuses it too.
    if (scope.isPanel())
        co_return;
    if (const std::optional<QString> id = remembered(scope.key()); id && isAskId(*id))
        co_await open(*id);
}

QCoro::Task<> CompassSessions::open(QString id)
{
    // Checked before the generation is raised, so a malformed id leaves the present conversation
    // untouched.
    validateAskId(id);
    const int generation = ++_generation;
    clearConversation();
    _loading = true;
    resetThread();
    emit changed();
    QPointer<CompassSessions> self(this);
    try {
        const boost::json::object json
            = co_await _api.compassJson(HttpMethod::Get, sessionPath(id));
        if (self && current(generation)) {
            _session = CompassSession::fromJson(json);
            // The transcript decides the scope, which may differ from the one selected when the
            // conversation was picked from the list. It is set before remember(), so the id is
            // filed under the conversation's own scope.
            setScope(_session->scope());
            remember(_scope.key(), _session->id());
        }
    } catch (...) {
        if (self)
            fail(std::current_exception(), generation);
    }
    // Reached after success and failure alike. When a newer generation has taken over, `_loading`
    // belongs to that one and must not be cleared here.
    if (self && current(generation)) {
        _loading = false;
        emit changed();
    }
}

QCoro::Task<> CompassSessions::send(QString text)
{
    const QString question = text.trimmed();
    if (_disposed || _scope.isPanel() || _sending || _loading || streaming() || question.isEmpty())
        co_return;
    // Read, not raised: a question belongs to the conversation on screen, and whatever replaces
    // that conversation makes this number stale.
    const int generation = _generation;
    _sending = true;
    _error = nullptr;
    _notice.clear();
    emit changed();
    QPointer<CompassSessions> self(this);
    try {
        // Conversations are created only when a question needs one, so New leaves no empty
        // conversation on the backend.
        if (!_session) {
            const boost::json::object created
                = co_await _api.compassJson(HttpMethod::Post, kSessionsPath);
            if (!self || !current(generation))
                co_return;
            _session = CompassSession::fromJson(created);
            remember(_scope.key(), _session->id());
        }
        // The first question of a ticker conversation names the ticker: it gives the stored
        // conversation its scope.
        QString content = question;
        // With scope ABC, a first question "Why up?" is sent as "[ABC] Why up?", while `_question`
        // keeps the words as typed. Later questions go out without the prefix.
        if (_scope.symbol() && _session->messages().isEmpty())
            content = u'[' + *_scope.symbol() + QStringLiteral("] ") + question;
        _question = question;
        const AskCall call
            = _transport.start(CompassAskRequest {_session->id(), content, _scope.symbol(), {}});
        _thread->attach(call);
        emit changed();
        // Copied because `_session` can be replaced or reset while the answer is awaited.
        const QString sessionId = _session->id();
        co_await call.result();
        if (!self || !current(generation))
            co_return;
        const boost::json::object stored
            = co_await _api.compassJson(HttpMethod::Get, sessionPath(sessionId));
        if (self && current(generation)) {
            // The stored transcript now holds the exchange, so the pending question and the live
            // thread go in the same step; otherwise both would be shown twice.
            _session = CompassSession::fromJson(stored);
            _question.clear();
            resetThread();
        }
    } catch (const AskStopped &) {
        // The thread shows it as stopped.
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && current(generation)) {
            // A refusal is shown as a notice and its question is dropped. For other failures the
            // question and the thread stay beside the error.
            if (isOffTopic(failure)) {
                _question.clear();
                _notice = apiFailureMessage(failure).value_or(failureText(failure));
                resetThread();
            } else
                _error = failure;
        }
    }
    if (self && current(generation)) {
        _sending = false;
        emit changed();
    }
}

QCoro::Task<> CompassSessions::stop()
{
    co_await _thread->stop();
}

QCoro::Task<> CompassSessions::listSessions()
{
    // Listing does not raise the generation, so it can run beside an open conversation or a
    // streaming answer without cancelling either.
    const int generation = _generation;
    QPointer<CompassSessions> self(this);
    try {
        const boost::json::object json = co_await _api.compassJson(HttpMethod::Get, kSessionsPath);
        if (self && current(generation)) {
            // Emptied only once the reply is in, so a failed read keeps the earlier list. A reply
            // without a "sessions" array leaves it empty, and entries that are not objects are
            // skipped.
            _sessions.clear();
            const boost::json::value *list = json.if_contains("sessions");
            if (list && list->is_array()) {
                for (const boost::json::value &session : list->get_array()) {
                    if (session.is_object())
                        _sessions.append(CompassSession::fromJson(session.get_object()));
                }
            }
            _error = nullptr;
        }
    } catch (...) {
        if (self)
            fail(std::current_exception(), generation);
    }
    if (self && current(generation))
        emit changed();
}

void CompassSessions::newSession()
{
    ++_generation;
    clearConversation();
    resetThread();
    // Forgets the remembered id, or the next visit to this scope would reopen the conversation
    // just left.
    remember(_scope.key(), std::nullopt);
    emit changed();
}

QCoro::Task<> CompassSessions::deleteSession(QString id)
{
    validateAskId(id);
    const int generation = _generation;
    QPointer<CompassSessions> self(this);
    try {
        co_await _api.compassJson(HttpMethod::Delete, sessionPath(id));
        if (!self || !current(generation))
            co_return;
        if (_session && _session->id() == id)
            newSession();
        else
            co_await listSessions();
    } catch (...) {
        if (self && current(generation)) {
            _error = std::current_exception();
            emit changed();
        }
    }
}

QCoro::Task<> CompassSessions::email()
{
    if (!_session || _sending)
        co_return;
    const int generation = _generation;
    QPointer<CompassSessions> self(this);
    try {
        co_await _api.compassJson(
            HttpMethod::Post, sessionPath(_session->id()) + QStringLiteral("/email"));
        if (self && current(generation))
            _notice = QStringLiteral("Transcript emailed.");
    } catch (...) {
        if (self)
            fail(std::current_exception(), generation);
    }
    if (self && current(generation))
        emit changed();
}

QCoro::Task<> CompassSessions::appendToNote(QString text)
{
    if (!_scope.symbol() || text.trimmed().isEmpty() || _appending)
        co_return;
    const QString symbol = *_scope.symbol();
    // For account "u1" and symbol ABC the key is "u1/ABC". The set survives clearConversation(),
    // which resets `_appending`, so leaving the scope and coming back cannot start a second append
    // to the same note while the first runs.
    const QString key = _accountId.value_or(QString()) + u'/' + symbol;
    if (_appendsInFlight.contains(key))
        co_return;
    _appendsInFlight.insert(key);
    const int generation = _generation;
    _appending = true;
    emit changed();
    QPointer<CompassSessions> self(this);
    try {
        ThesisNoteController *note = NativeNotes::forApi(_api).forSymbol(symbol);
        // The callback lets the note controller ask whether this request still holds; it checks
        // `self` because the append may outlast this object.
        co_await note->append(
            text, [self, generation] { return self && self->current(generation); });
        if (self && current(generation))
            _notice = QStringLiteral("Appended to ") + symbol + QStringLiteral(" note.");
    } catch (...) {
        if (self)
            fail(std::current_exception(), generation);
    }
    if (!self)
        co_return;
    // Removed even when the generation is stale, or this note would refuse every later append.
    _appendsInFlight.remove(key);
    if (current(generation)) {
        _appending = false;
        emit changed();
    }
}

void CompassSessions::syncAccount()
{
    const std::optional<QString> account = thesisAccountId(_api.user());
    if (_disposed || account == _accountId)
        return;
    _accountId = account;
    // Forgotten so that the next pageDefault() acts for the new account even if the page is the
    // same.
    _pageDefaultKey.reset();
    ++_generation;
    clearConversation();
    _sessions.clear();
    setScope(CompassScope::general());
    resetThread();
    emit changed();
}

void CompassSessions::dispose()
{
    // The exchange makes a second call do nothing, so an explicit dispose() followed by the
    // destructor is fine.
    if (std::exchange(_disposed, true))
        return;
    ++_generation;
    if (_thread)
        _thread->dispose();
}

} // namespace orvex

#include "moc_compass_sessions.cpp"
