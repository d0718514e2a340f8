/*
 * Keeps one entry per Ask widget and moves its turns between the server and the views. Starting,
 * stopping and reloading run as coroutines; each writes its result into the entry and emits
 * changed, and a finished turn is read again so that the stored turn and messages replace the live
 * state. Asks created by a panels command arrive through acceptOutcome, are checked as a batch and
 * run behind the previous batch. Because the coordinator or an entry may be gone after a
 * suspension, the coroutines hold QPointers and check them together with _disposed before they
 * write results. dispose ends the work and is also run by the destructor.
 */
#include "app/panels/ask/panel_ask_coordinator.h"

#include "app/core/json_read.h"
#include "app/panels/panels_workspace_controller.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null,
// so callers test it first or pass the exception they have just caught.
bool isStopped(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AskStopped &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Holds the transport until the server has answered, whatever becomes of the coordinator.
QCoro::Task<> cancelAfterDispose(
    std::shared_ptr<PanelAskActions> transport, PanelAskRequest request)
{
    QCoro::Task<> cancelling = transport->cancel(std::move(request));
    co_await std::move(cancelling);
}

const QString kBusyRetry = QStringLiteral("Reload this running turn before retrying.");

} // namespace

// The controller is a child of the entry and its changes are passed on as the entry's own, so a
// view that follows the entry hears about live text and stored state through one signal.
PanelAskEntry::PanelAskEntry(QString tabId, QString widgetId, QString question, QObject *parent)
    : QObject(parent),
      _tabId(std::move(tabId)),
      _widgetId(std::move(widgetId)),
      _question(std::move(question)),
      _controller(new AskThreadController(this))
{
    connect(_controller, &AskThreadController::changed, this, &PanelAskEntry::changed);
}

// The runner is built from *_transport, so _transport has to stay declared before _runner. The
// workspace may be null; then no outcomes arrive by signal and selections are not cleared on a tab
// change.
PanelAskCoordinator::PanelAskCoordinator(AskStateReader reader,
    std::shared_ptr<PanelAskActions> transport, PanelsWorkspaceController *workspace,
    QObject *parent)
    : QObject(parent),
      _reader(std::move(reader)),
      _transport(std::move(transport)),
      _workspace(workspace),
      _runner(*_transport)
{
    // Nothing has run yet, so the queue starts as finished; the first runCreated awaits it like
    // any earlier batch.
    _queue.setDone();
    if (workspace) {
        connect(workspace, &PanelsWorkspaceController::outcomes, this,
            &PanelAskCoordinator::acceptOutcome);
        connect(workspace, &PanelsWorkspaceController::changed, this,
            &PanelAskCoordinator::workspaceChanged);
    }
}

// Runs while the entries still exist: they are QObject children and are deleted later, in the base
// destructor.
PanelAskCoordinator::~PanelAskCoordinator()
{
    dispose();
}

// The key joins both ids, so tab "t1" and widget "w7" share the entry "t1/w7". A known entry is
// returned as it is and the question passed in is ignored, which keeps the question of its latest
// request. Entries stay in the hash for the coordinator's lifetime, so the raw pointers remain
// valid.
PanelAskEntry *PanelAskCoordinator::entry(
    const QString &tabId, const QString &widgetId, const QString &question)
{
    const QString key = tabId + u'/' + widgetId;
    if (PanelAskEntry *known = _entries.value(key))
        return known;
    auto *created = new PanelAskEntry(tabId, widgetId, question, this);
    _entries.insert(key, created);
    return created;
}

// Announces the selection before reading, so views can already follow the entry when its loading
// state begins. The thread is read again even if the entry was known.
void PanelAskCoordinator::select(
    const QString &tabId, const QString &widgetId, const QString &question)
{
    _selected = entry(tabId, widgetId, question);
    emit changed();
    reload(_selected);
}

void PanelAskCoordinator::reload(PanelAskEntry *entry)
{
    if (entry && !_disposed)
        spawn(this, reloadEntry(entry), ignoreFailure);
}

// Reads the stored state into the entry. Success replaces the turn and messages but leaves an
// earlier error standing, so a failed turn stays visible after the reload that follows it. Failure
// stores the error and keeps the old turn and messages.
QCoro::Task<> PanelAskCoordinator::reloadEntry(QPointer<PanelAskEntry> entry)
{
    const int generation = ++entry->_reloadGeneration;
    entry->_loading = true;
    emit entry->changed();
    QPointer<PanelAskCoordinator> self(this);
    std::optional<boost::json::object> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<boost::json::object> reading = _reader(entry->_tabId, entry->_widgetId);
        answer = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // With two overlapping reloads, numbered 1 and 2, the answer to 1 finds generation 2 and is
    // dropped. It also leaves _loading set, because that flag now belongs to the newer reload.
    if (!self || _disposed || !entry || entry->_reloadGeneration != generation)
        co_return;
    if (answer) {
        const boost::json::value *turn = answer->if_contains("turn");
        // A missing turn, or one that is not an object, clears the previous turn instead of
        // keeping it.
        entry->_turn = turn && turn->is_object() ? std::optional(turn->get_object()) : std::nullopt;
        entry->_messages.clear();
        const boost::json::value *messages = answer->if_contains("messages");
        if (messages && messages->is_array())
            for (const boost::json::value &message : messages->get_array())
                if (message.is_object())
                    entry->_messages.append(message.get_object());
    } else {
        entry->_error = failure;
    }
    entry->_loading = false;
    emit entry->changed();
}

// A second start is ignored while one is under way. QCoro tasks run at once up to their first
// suspension, so _starting is set before this call returns.
void PanelAskCoordinator::start(PanelAskEntry *entry, PanelAskStart options)
{
    if (!entry || _disposed || entry->_starting)
        return;
    spawn(this, startEntry(entry, std::move(options)), ignoreFailure);
}

// Wraps startTurn so that whatever it throws ends in the entry's error. _starting stays true until
// startTurn returns, which includes waiting for the answer and the reload after it.
QCoro::Task<> PanelAskCoordinator::startEntry(QPointer<PanelAskEntry> entry, PanelAskStart options)
{
    QPointer<PanelAskCoordinator> self(this);
    entry->_starting = true;
    std::exception_ptr failure;
    try {
        QCoro::Task<> starting = startTurn(entry, std::move(options));
        co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _disposed || !entry)
        co_return;
    if (failure) {
        entry->_error = failure;
        // The server may have taken the turn despite the failure, so its state is read again; the
        // error stays.
        reload(entry);
    }
    entry->_starting = false;
    emit entry->changed();
}

// Decides which request to send, sends it and waits for the answer. A typed message gets a new
// turn id, a retry reuses an id, and with neither the transport is asked for the widget's pending
// request. Returns quietly if the entry is already streaming or loading.
QCoro::Task<> PanelAskCoordinator::startTurn(QPointer<PanelAskEntry> entry, PanelAskStart options)
{
    QPointer<PanelAskCoordinator> self(this);
    if (_disposed || entry->streaming() || entry->_loading)
        co_return;
    entry->_error = nullptr;
    // A retry is judged by the server's present turn, so that turn is read before its status and
    // attempt are looked at.
    if (options.retry) {
        QCoro::Task<> reloading = reloadEntry(entry);
        co_await std::move(reloading);
        if (!self || _disposed || !entry)
            co_return;
    }
    const std::optional<boost::json::object> &turn = entry->_turn;
    const QString turnId = turn ? json::stringAt(*turn, "id").value_or(QString()) : QString();
    // True when the last request sent is not the turn the server reports. If request "t2" failed
    // to arrive and the server still shows "t1", the retry repeats "t2" with its own message and
    // no expected attempt. If both are "t1", the server's turn is retried with its attempt number.
    const bool otherTurn = options.retry && entry->_request && turnId != entry->_request->turnId;
    if (options.retry) {
        const QString status
            = turn ? json::stringAt(*turn, "status").value_or(QString()) : QString();
        const boost::json::value *attempt = turn ? turn->if_contains("attempt") : nullptr;
        const bool integer = attempt && (attempt->is_int64() || attempt->is_uint64());
        // Retrying the server's own turn needs an integer attempt to send along; without one, or
        // with a turn still in progress, the retry is refused. With no turn and no earlier request
        // there is no attempt either, so that is refused too.
        if ((!otherTurn && !integer) || status == u"pending" || status == u"streaming"
            || status == u"running") {
            entry->_error = std::make_exception_ptr(ApiFailure(kBusyRetry));
            emit entry->changed();
            co_return;
        }
    }
    std::optional<PanelAskRequest> request;
    if (!options.message && !options.retry) {
        QCoro::Task<std::optional<PanelAskRequest>> reading
            = _transport->pending(entry->_tabId, entry->_widgetId, options.useCurrentPanel);
        request = co_await std::move(reading);
        if (!self || _disposed || !entry)
            co_return;
        // Caught by startEntry, which shows it as the entry's error.
        if (!request)
            throw ApiFailure(QStringLiteral("Enter a follow-up question to start a new answer."));
    }
    if (!request) {
        PanelAskRequest built {entry->_tabId, entry->_widgetId, QString(), QString(),
            options.useCurrentPanel, std::nullopt};
        if (otherTurn)
            built.turnId = entry->_request->turnId;
        else if (options.retry)
            built.turnId = turnId;
        else
            built.turnId = newAskTurnId();
        if (options.message)
            built.message = *options.message;
        else if (otherTurn)
            built.message = entry->_request->message;
        else if (turn && turn->contains("question"))
            built.message = json::stringAt(*turn, "question").value_or(QString());
        else
            built.message = entry->_question;
        if (options.retry && !otherTurn)
            built.expectedAttempt = json::integer(*turn, "attempt");
        request = built;
    }
    // The request is remembered before the call, because stopping, disposing and a later retry all
    // take the turn from it.
    entry->_question = request->message;
    entry->_request = request;
    AskCall call = _transport->start(*request);
    // Attached before waiting, so text shows while the answer is still arriving.
    entry->_controller->attach(call);
    emit entry->changed();
    try {
        SharedResult<AskResult> outcome = call.result();
        co_await outcome;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Being stopped is a normal end and is not shown as an error. In either case the reload
        // below fetches what the server kept.
        if (self && !_disposed && entry && !isStopped(failure))
            entry->_error = failure;
    }
    if (!self || _disposed || !entry)
        co_return;
    QCoro::Task<> reloading = reloadEntry(entry);
    co_await std::move(reloading);
    if (entry)
        emit entry->changed();
}

void PanelAskCoordinator::stop(PanelAskEntry *entry)
{
    if (entry && !_disposed)
        spawn(this, stopEntry(entry), ignoreFailure);
}

// Ends the local stream first, then cancels on the server, then reads the result. The request is
// copied up front because the entry's own may change while this waits. A failed cancel becomes the
// entry's error and the reload still follows.
QCoro::Task<> PanelAskCoordinator::stopEntry(QPointer<PanelAskEntry> entry)
{
    QPointer<PanelAskCoordinator> self(this);
    const std::optional<PanelAskRequest> request = entry->_request;
    SharedResult<> stopping = entry->_controller->stop();
    co_await stopping;
    if (request) {
        try {
            QCoro::Task<> cancelling = _transport->cancel(*request);
            co_await std::move(cancelling);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (self && !_disposed && entry) {
                entry->_error = failure;
                emit entry->changed();
            }
        }
    }
    if (self && !_disposed && entry)
        reload(entry);
}

// Handles an applied command once, however often its outcome is delivered. Every created id must
// belong to one Ask widget in the returned panels; if one cannot be placed, the whole batch is
// dropped with the coordinator's error set and none of its Asks is started.
void PanelAskCoordinator::acceptOutcome(const PanelCommandOutcome &outcome)
{
    if (_disposed || outcome.status != PanelOutcomeStatus::applied || !outcome.response
        || outcome.response->createdAskIds.isEmpty()
        || _handledCommands.contains(outcome.response->commandId))
        return;
    // Recorded before the checks, so a command that fails them is not tried again when it is
    // reported a second time.
    _handledCommands.insert(outcome.response->commandId);
    QList<CreatedAsk> asks;
    try {
        QStringList seen;
        for (const QString &id : outcome.response->createdAskIds) {
            if (seen.contains(id))
                continue;
            seen << id;
            QList<PanelTabRef> owners;
            const PanelStateRef &state = outcome.response->state;
            if (state)
                for (const PanelTabRef &tab : state->tabs()) {
                    const PanelWidget *widget = tab->document().widgetById(id);
                    if (widget && widget->isAsk())
                        owners << tab;
                }
            // Zero owners means the returned state lacks the widget, and two or more would leave
            // it open which tab to run it in.
            if (owners.size() != 1)
                throw ApiFailure(QStringLiteral("Could not locate created Ask in the returned "
                                                "panels. Reload the workspace before starting "
                                                "research."));
            validateAskId(id);
            validateAskId(owners.first()->id());
            const PanelWidget *widget = owners.first()->document().widgetById(id);
            asks.append({owners.first()->id(), id, widget->question()});
        }
    } catch (...) {
        _error = std::current_exception();
        emit changed();
        return;
    }
    _error = nullptr;
    emit changed();
    // The new batch receives the old queue as its predecessor and becomes the queue itself, which
    // chains batches in the order their commands were accepted.
    _queue = SharedResult<>::fromTask(runCreated(std::move(asks), _queue));
}

QCoro::Task<> PanelAskCoordinator::runCreated(QList<CreatedAsk> asks, SharedResult<> before)
{
    QPointer<PanelAskCoordinator> self(this);
    try {
        // Waits just for the order; a failure of the earlier batch must not hold back this one.
        co_await before;
    } catch (...) {
    }
    for (const CreatedAsk &ask : asks) {
        if (!self || _disposed)
            co_return;
        QPointer<PanelAskEntry> entry = this->entry(ask.tabId, ask.widgetId, ask.question);
        std::exception_ptr failure;
        try {
            // Passes the runner a response that names a single widget, so a failure can be put on
            // that widget's entry and the loop goes on with the next Ask.
            const boost::json::object response {{"status", "applied"},
                {"created_ask_ids", boost::json::array {json::toStdString(ask.widgetId)}}};
            QCoro::Task<QList<AskResult>> running = _runner.run(ask.tabId, response,
                [self, entry](
                    const QString &widgetId, const PanelAskRequest &request, AskCall call) {
                    if (!self || !entry)
                        return;
                    // Gives the entry the same request and live call that a start by hand would,
                    // so stop, retry and dispose work on it alike.
                    entry->_request = request;
                    entry->_question = request.message;
                    entry->_controller->attach(call);
                    if (self->_workspace)
                        self->_workspace->acknowledgeAsk(widgetId);
                    spawn(self, self->followCreated(entry, call), ignoreFailure);
                });
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self && !_disposed && entry && !isStopped(failure)) {
            entry->_error = failure;
            reload(entry);
        }
    }
}

// Waits for one created Ask's answer apart from the runner and then reads its thread again,
// whether it ended, failed or was stopped.
QCoro::Task<> PanelAskCoordinator::followCreated(QPointer<PanelAskEntry> entry, AskCall call)
{
    QPointer<PanelAskCoordinator> self(this);
    std::exception_ptr failure;
    try {
        SharedResult<AskResult> outcome = call.result();
        co_await outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _disposed || !entry)
        co_return;
    if (failure && !isStopped(failure))
        entry->_error = failure;
    reload(entry);
}

// Drops the selection once its tab is no longer the active one. No active tab counts as an empty
// id and so clears it too.
void PanelAskCoordinator::workspaceChanged()
{
    if (!_selected || !_workspace)
        return;
    if (_selected->_tabId != _workspace->activeTabId().value_or(QString())) {
        _selected = nullptr;
        emit changed();
    }
}

// May be called more than once; later calls return at once. The flag is set first, so coroutines
// that resume afterwards give up instead of writing to entries.
void PanelAskCoordinator::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    if (_workspace)
        disconnect(_workspace, nullptr, this, nullptr);
    _runner.stop();
    for (PanelAskEntry *entry : std::as_const(_entries)) {
        if (entry->streaming() && entry->_request) {
            entry->_controller->stop();
            // Spawned without an owner, so the cancel can outlast the coordinator; the coroutine
            // carries its own share of the transport and a copy of the request.
            spawn(cancelAfterDispose(_transport, *entry->_request), ignoreFailure);
        }
        entry->_controller->dispose();
    }
}

} // namespace orvex

#include "moc_panel_ask_coordinator.cpp"
