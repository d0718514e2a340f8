/*
 * Holds private notes in memory and brings them into line with the server. `edit()` changes the
 * local text and starts a timer; `flush()` runs one save loop, which loads the note first and then
 * sends until the local and saved texts agree. Callers that arrive during a read or save wait for
 * the running one through a `SharedResult`. After a wait, code checks that the controller still
 * exists and is current before using its members. `NativeNotes` hands out one controller per
 * symbol and drops them all when the user record changes.
 */
#include "app/panels/thesis/thesis_notes.h"

#include "app/core/api_failure.h"
#include "app/core/api_path.h"
#include "app/core/orvex_api.h"
#include "app/panels/panel_json.h"
#include "base/task_runner.h"

#include <QMetaMethod>

namespace orvex {

namespace {

constexpr auto kAccountChanged = "The note account changed.";

// Checks the message as well as the status, so a 404 with another message still counts as a
// failure.
bool isMissingNote(const ApiFailure &failure)
{
    return failure.status() == 404 && failure.message() == QStringLiteral("Note not found");
}

} // namespace

// Ids of other JSON types are compared as their serialized text, so the number 42 and the string
// "42" give the same id.
std::optional<QString> thesisAccountId(const std::shared_ptr<const boost::json::object> &user)
{
    if (!user)
        return std::nullopt;
    const boost::json::value *id = panel_json::at(*user, "id");
    if (!id)
        return std::nullopt;
    if (id->is_string())
        return panel_json::toQString(id->get_string());
    return QString::fromStdString(boost::json::serialize(*id));
}

QString thesisNotePath(const QString &symbol)
{
    return QStringLiteral("/api/v1/notes/") + segment(symbol);
}

ThesisNoteController::ThesisNoteController(OrvexApi &api, QString symbol, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(symbol.trimmed().toUpper()),
      _user(api.user()),
      _userId(thesisAccountId(_user))
{
}

// Compares the record pointer as well as the id, so a new record for the same account also ends
// this controller. Without a signed-in user there is no id, and the note is never current.
bool ThesisNoteController::current() const
{
    return !_invalidated && _userId && _api && _api->user() == _user
        && thesisAccountId(_api->user()) == _userId;
}

// A connected listener, such as an open editor, marks the note as in use and keeps the registry
// from evicting it.
bool ThesisNoteController::watched() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ThesisNoteController::changed));
}

void ThesisNoteController::notify()
{
    if (current())
        emit changed();
}

// `force` matters only for a note already loaded. If a read is running, the caller joins it
// instead of sending a second request.
QCoro::Task<> ThesisNoteController::load(bool force)
{
    if (!current() || (_loaded && !force))
        co_return;
    // The read may end before spawn returns: the waiter keeps its own handle.
    if (_load) {
        const SharedResult<> running = *_load;
        co_await running;
        co_return;
    }
    const SharedResult<> started;
    _load = started;
    spawn(this, readNote(started), ignoreFailure);
    co_await started;
}

QCoro::Task<> ThesisNoteController::readNote(SharedResult<> done)
{
    QPointer<ThesisNoteController> self(this);
    // Detects typing during the read. If the revision goes from 4 to 5 meanwhile, only `_saved`
    // takes the server's text; the typed text stays and counts as unsaved.
    const quint64 revision = _editRevision;
    try {
        const boost::json::object answer
            = co_await _api->compassJson(HttpMethod::Get, thesisNotePath(_symbol));
        if (self && current()) {
            const boost::json::object &note = panel_json::_json(panel_json::at(answer, "note"));
            _saved = panel_json::text(note, "content");
            if (revision == _editRevision)
                _text = _saved;
            _loaded = true;
            _error.reset();
        }
    } catch (...) {
        if (self && current())
            _error = failureText(std::current_exception());
    }
    if (self) {
        // Cleared before listeners and waiters hear of the end, so a new `load()` from one of them
        // starts a fresh read.
        _load.reset();
        notify();
    }
    // Runs even when the controller is gone, or its waiters would never resume.
    done.setDone();
}

void ThesisNoteController::edit(const QString &text)
{
    if (!current() || text == _text)
        return;
    _text = text;
    ++_editRevision;
    _error.reset();
    // Replacing the timer restarts the delay: edits at 0 ms and 400 ms lead to one save at 1050
    // ms.
    _saveTimer = _api->clock().singleShot(
        kSaveDelay, this, [this] { spawn(this, flush(), ignoreFailure); });
    notify();
}

QCoro::Task<> ThesisNoteController::flush()
{
    _saveTimer.reset();
    // Joining is enough, because the running loop looks at `_text` again after each request.
    if (_saveRun) {
        const SharedResult<> running = *_saveRun;
        co_await running;
        co_return;
    }
    const SharedResult<> started;
    _saveRun = started;
    spawn(this, saveLoop(started), ignoreFailure);
    co_await started;
}

QCoro::Task<> ThesisNoteController::saveLoop(SharedResult<> done)
{
    QPointer<ThesisNoteController> self(this);
    // Nothing is sent before the stored note has been read. The read is forced when an error
    // remains but no text is unsaved, which is how a retry repeats a failed reread.
    co_await load(_loaded && _error && _text == _saved);
    if (self && current() && _loaded) {
        _saving = true;
        notify();
        try {
            // Text typed during a request causes another round: if "A" is sent and "AB" typed
            // meanwhile, `_saved` becomes "A" and the loop sends "AB". A failure leaves the loop
            // with the text still unsaved.
            while (self && current() && _text != _saved) {
                const QString sent = _text;
                co_await send(sent);
                if (self && current()) {
                    _saved = sent;
                    _error.reset();
                }
            }
        } catch (...) {
            if (self && current())
                _error = failureText(std::current_exception());
        }
        if (self) {
            _saving = false;
            notify();
        }
    }
    if (self)
        _saveRun.reset();
    done.setDone();
}

QCoro::Task<> ThesisNoteController::send(QString sent)
{
    // The limit counts UTF-8 bytes, not characters: 10001 letters of two bytes each make 20002 and
    // are refused, while exactly 20000 bytes pass.
    if (sent.toUtf8().size() > kMaxBytes)
        throw ApiFailure(QStringLiteral("Note must be at most 20000 bytes (UTF-8)."));
    RequestOptions options {.compassGuard = _api->captureSessionGuard()};
    if (!sent.trimmed().isEmpty()) {
        options.body = boost::json::object {{"content", sent.toStdString()}};
        co_await _api->request(HttpMethod::Put, thesisNotePath(_symbol), std::move(options));
        co_return;
    }
    // Text of nothing but whitespace deletes the note. If the server has none, the goal is already
    // met, so that failure is swallowed.
    try {
        co_await _api->request(HttpMethod::Delete, thesisNotePath(_symbol), std::move(options));
    } catch (const ApiFailure &failure) {
        if (!isMissingNote(failure))
            throw;
    }
}

QCoro::Task<> ThesisNoteController::append(QString text, std::function<bool()> stillWanted)
{
    if (text.trimmed().isEmpty())
        co_return;
    if (!current())
        throw ApiFailure(_error.value_or(QString::fromUtf8(kAccountChanged)));
    QPointer<ThesisNoteController> self(this);
    // Rereads only when no one is watching and nothing is pending, so the addition follows the
    // latest stored text without disturbing an open editor.
    co_await load(_loaded && !watched() && _text == _saved && !_saving);
    // An empty callback counts as no longer wanted. Either way the append ends without an error or
    // an edit.
    if (!stillWanted || !stillWanted())
        co_return;
    if (!self || !current())
        throw ApiFailure(QString::fromUtf8(kAccountChanged));
    // Must come before `edit()`, which clears the error of the earlier failed save.
    if (_error && _text != _saved)
        throw ApiFailure(*_error);
    if (!_loaded)
        throw ApiFailure(_error.value_or(QStringLiteral("The note could not load.")));
    edit(_text.trimmed().isEmpty() ? text : _text + QStringLiteral("\n\n") + text);
    co_await flush();
    if (!self || !current())
        throw ApiFailure(QString::fromUtf8(kAccountChanged));
    if (_error)
        throw ApiFailure(*_error);
}

void ThesisNoteController::invalidate()
{
    // Read before the flag is set, since `notify()` stays silent for an invalid note. Dropping the
    // timer means a pending edit is not sent.
    const bool wasCurrent = current();
    _invalidated = true;
    _saveTimer.reset();
    if (wasCurrent)
        emit changed();
}

void ThesisNoteController::refuse(const QString &message)
{
    _error = message;
    _invalidated = true;
}

NativeNotes::NativeNotes(OrvexApi &api) : QObject(&api), _api(api)
{
    setObjectName(QStringLiteral("native-notes"));
    connect(&api, &OrvexApi::changed, this, &NativeNotes::checkAccount);
}

// The fixed object name, looked up among the client's direct children, is what makes repeated
// calls return the same registry.
NativeNotes &NativeNotes::forApi(OrvexApi &api)
{
    if (auto *notes
        = api.findChild<NativeNotes *>(QStringLiteral("native-notes"), Qt::FindDirectChildrenOnly))
        return *notes;
    auto *notes = new NativeNotes(api);
    notes->_user = api.user();
    notes->_userId = thesisAccountId(notes->_user);
    return *notes;
}

void NativeNotes::checkAccount()
{
    const std::shared_ptr<const boost::json::object> user = _api.user();
    if (user == _user && thesisAccountId(user) == _userId)
        return;
    // The list is emptied and the new user stored before any note is invalidated, so a listener
    // that calls `forSymbol()` in response already meets the new state.
    const auto notes = std::exchange(_notes, {});
    _user = user;
    _userId = thesisAccountId(user);
    for (const auto &[symbol, note] : notes) {
        if (!note)
            continue;
        note->invalidate();
        if (!note->watched())
            note->deleteLater();
    }
}

ThesisNoteController *NativeNotes::forSymbol(const QString &symbol)
{
    // Called here too, because a caller reacting to the same account signal may arrive before the
    // registry's own slot has run.
    checkAccount();
    const QString key = symbol.trimmed().toUpper();
    for (const auto &[known, note] : _notes)
        if (known == key && note)
            return note;
    if (_notes.size() >= size_t(kCapacity)) {
        // Frees the oldest entry that is already deleted, or that is unwatched, saved and not
        // saving.
        const auto idle = std::find_if(_notes.begin(), _notes.end(), [](const auto &entry) {
            const ThesisNoteController *note = entry.second;
            return !note || (!note->watched() && !note->unsaved() && !note->saving());
        });
        if (idle == _notes.end()) {
            if (_refused)
                _refused->deleteLater();
            // Kept out of `_notes`, so the next request for this symbol looks for room again.
            _refused = new ThesisNoteController(_api, key, this);
            _refused->refuse(QStringLiteral(
                "32 notes are open or unsaved. Save or close one, then reopen this thesis."));
            return _refused;
        }
        if (ThesisNoteController *evicted = idle->second) {
            // Deletion waits for the event loop; invalidating first stops the note from saving
            // until then.
            evicted->invalidate();
            evicted->deleteLater();
        }
        _notes.erase(idle);
    }
    auto *note = new ThesisNoteController(_api, key, this);
    _notes.emplace_back(key, note);
    return note;
}

QStringList NativeNotes::unsavedSymbols() const
{
    QStringList symbols;
    for (const auto &[symbol, note] : _notes)
        if (note && note->current() && (note->unsaved() || note->saving()))
            symbols.append(symbol);
    return symbols;
}

} // namespace orvex

#include "moc_thesis_notes.cpp"
