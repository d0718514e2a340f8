/*
 * Keeps one conversation thread per panel tab, joining the turns read from the server with local
 * turns for requests that are pending or failed. submit() and retry() put a pending turn in the
 * thread and hand the workspace's task to track(), which waits for the outcome and passes it to
 * settle(). An answered request makes settle() read the list again through loadTab() and drop the
 * local turn; a failed one stays as a local turn that can be retried. The threads are shared by
 * coroutines that may overlap, so state is looked up and checked again after each wait.
 */
#include "app/panels/rail/panel_conversation.h"

#include "app/panels/panels_workspace_controller.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

const QString kPending = QStringLiteral("pending");

// The server's own sentence when it gave one.
QString conversationFailureText(std::exception_ptr failure, const QString &fallback)
{
    // Rethrowing is how the stored exception is sorted by type. An ApiFailure with a blank
    // message, like any other exception, ends at the fallback.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &api) {
        if (!api.message().trimmed().isEmpty())
            return api.message();
    } catch (...) {
    }
    return fallback;
}

// Gives the strings that panelTurnStyle() and retry() compare against. A failed outcome becomes
// "error", the only status retry() looks for.
QString statusOf(PanelOutcomeStatus status)
{
    switch (status) {
    case PanelOutcomeStatus::applied:
        return QStringLiteral("applied");
    case PanelOutcomeStatus::clarification:
        return QStringLiteral("clarification");
    case PanelOutcomeStatus::unsupported:
        return QStringLiteral("unsupported");
    case PanelOutcomeStatus::conflict:
        return QStringLiteral("conflict");
    case PanelOutcomeStatus::failed:
        break;
    }
    return QStringLiteral("error");
}

// submit() and retry() are plain functions returning a task, so they need this coroutine to give
// back a ready-made outcome when the workspace is gone.
QCoro::Task<PanelCommandOutcome> closedOutcome()
{
    co_return PanelCommandOutcome::failure(kPanelsClosed);
}

} // namespace

PanelTurnStyle panelTurnStyle(const QString &status)
{
    if (status == u"applied")
        return {QStringLiteral("Panel updated"), PanelTurnTone::positive, 0xE5CA};
    if (status == u"clarification")
        return {QStringLiteral("One more detail"), PanelTurnTone::accent, 0xE8FD};
    if (status == u"unsupported")
        return {QStringLiteral("Not supported yet"), PanelTurnTone::warning, 0xE14B};
    if (status == u"conflict")
        return {QStringLiteral("Workspace changed"), PanelTurnTone::warning, 0xE252};
    if (status == kPending)
        return {QStringLiteral("Working"), PanelTurnTone::muted, 0xE88B};
    // Reached by "error" and by any status not matched above.
    return {QStringLiteral("Could not run"), PanelTurnTone::negative, 0xE000};
}

QString panelTurnMessage(const PanelPromptTurn &turn)
{
    return turn.status == kPending ? QStringLiteral("Working on your panel…") : turn.message;
}

PanelConversationController::PanelConversationController(
    OrvexApi &api, PanelsWorkspaceController &workspace, Clock &clock, QObject *parent)
    : QObject(parent), _panelsApi(api), _workspace(&workspace), _clock(clock)
{
    // Outcomes that did not start here, such as an undo, are noticed through this signal.
    connect(&workspace, &PanelsWorkspaceController::outcomes, this,
        &PanelConversationController::onOutcome);
}

void PanelConversationController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

void PanelConversationController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    if (_workspace)
        disconnect(_workspace, nullptr, this, nullptr);
}

// The lookup never creates a thread, so asking about an unknown tab leaves no trace. The result
// points into _threads and must not be kept across a change to it or a wait.
const PanelConversationController::Thread *PanelConversationController::thread(
    const std::optional<QString> &tabId) const
{
    if (!tabId)
        return nullptr;
    const auto found = _threads.constFind(*tabId);
    return found == _threads.cend() ? nullptr : &*found;
}

QList<PanelPromptTurn> PanelConversationController::turnsOf(
    const std::optional<QString> &tabId) const
{
    const Thread *held = thread(tabId);
    // Local turns come after the loaded ones, so three loaded turns and one pending request give
    // four with the pending one last. latestOf() follows the same order.
    return held ? held->loaded + held->local : QList<PanelPromptTurn>();
}

std::optional<PanelPromptTurn> PanelConversationController::latestOf(
    const std::optional<QString> &tabId) const
{
    const Thread *held = thread(tabId);
    if (!held)
        return std::nullopt;
    if (!held->local.isEmpty())
        return held->local.last();
    if (!held->loaded.isEmpty())
        return held->loaded.last();
    return std::nullopt;
}

bool PanelConversationController::hasLoaded(const QString &tabId) const
{
    const Thread *held = thread(tabId);
    return held && held->isLoaded;
}

bool PanelConversationController::isLoading(const QString &tabId) const
{
    const Thread *held = thread(tabId);
    return held && held->loading;
}

std::optional<QString> PanelConversationController::errorOf(const QString &tabId) const
{
    const Thread *held = thread(tabId);
    return held ? held->error : std::nullopt;
}

void PanelConversationController::ensureLoaded(const QString &tabId)
{
    if (_disposed)
        return;
    // A running load is never doubled. A loaded list or an error stands until the thread is marked
    // stale, so repeated calls after a failure do not repeat the request.
    if (const Thread *held = thread(tabId); held
        && (held->loading || (held->isLoaded && !held->stale) || (held->error && !held->stale)))
        return;
    spawn(this, load(tabId), ignoreFailure);
}

QCoro::Task<> PanelConversationController::load(QString tabId)
{
    QCoro::Task<bool> loading = loadTab(std::move(tabId));
    co_await std::move(loading);
}

// Reads the tab's list into its thread. Returns false only when the read failed and no later load
// had replaced it; a superseded or abandoned load returns true.
QCoro::Task<bool> PanelConversationController::loadTab(QString tabId)
{
    QPointer<PanelConversationController> self(this);
    Thread &started = _threads[tabId];
    // Each load takes a new number. If load 2 starts while load 1 waits, load 1 finds 2 on its
    // return and leaves the turns, the error and the loading flag to load 2.
    const quint64 generation = ++started.generation;
    started.loading = true;
    started.error.reset();
    // Cleared before the read, not after, so an undo arriving during the wait can mark an already
    // loaded thread stale again and that mark survives.
    started.stale = false;
    notify();
    std::optional<QString> error;
    QList<PanelPromptTurn> turns;
    try {
        QCoro::Task<QList<PanelPromptTurn>> reading = _panelsApi.panelsConversation(tabId);
        turns = co_await std::move(reading);
    } catch (...) {
        error = conversationFailureText(
            std::current_exception(), QStringLiteral("The conversation could not be loaded."));
    }
    // The pointer is tested first because _disposed cannot be read once the controller is
    // destroyed.
    if (!self || _disposed)
        co_return true;
    // Looked up afresh, since the earlier reference may not survive changes to _threads during the
    // wait.
    Thread &ended = _threads[tabId];
    if (ended.generation != generation)
        co_return true;
    if (error)
        ended.error = error;
    else {
        ended.loaded = std::move(turns);
        ended.isLoaded = true;
    }
    ended.loading = false;
    notify();
    co_return !error;
}

QCoro::Task<PanelCommandOutcome> PanelConversationController::submit(
    QString prompt, std::optional<QString> tabId)
{
    if (!_workspace)
        return closedOutcome();
    // Settled once, so the local turn and the request go to the same tab even if the active tab
    // changes later.
    const std::optional<QString> tab = tabId ? tabId : _workspace->activeTabId();
    const QString text = prompt.trimmed();
    // Without a tab, text or a live controller no turn is shown, and the workspace decides the
    // outcome.
    if (!tab || text.isEmpty() || _disposed)
        return _workspace->sendPrompt(std::move(prompt), {.tabId = tab});
    const PanelPromptTurn local {
        .id = QStringLiteral("local-") + QString::number(++_localCounter),
        .prompt = text,
        .status = kPending,
        .createdAt = _clock.now(),
    };
    Thread &held = _threads[*tab];
    // A failed request of earlier stays only until the next one.
    held.local.removeIf([](const PanelPromptTurn &turn) { return turn.status != kPending; });
    held.local.append(local);
    return track(*tab, local, _workspace->sendPrompt(text, {.tabId = tab}));
}

QCoro::Task<PanelCommandOutcome> PanelConversationController::retry()
{
    if (!_workspace)
        return closedOutcome();
    const std::optional<QString> tab = _workspace->activeTabId();
    auto held = tab ? _threads.find(*tab) : _threads.end();
    if (held == _threads.end() || _disposed)
        return _workspace->retryFailed();
    QList<PanelPromptTurn> &local = held->local;
    // Searches from the newest turn back. The turn is reset in place under its old id, so it keeps
    // its position and settle() can find it again.
    for (qsizetype index = local.size() - 1; index >= 0; --index) {
        if (local[index].status != u"error")
            continue;
        PanelPromptTurn pending = local[index];
        pending.message.clear();
        pending.status = kPending;
        pending.options.clear();
        pending.createdAt = _clock.now();
        local[index] = pending;
        _failed.remove(pending.id);
        return track(*tab, pending, _workspace->retryFailed());
    }
    // With no failed turn in this tab, the workspace's own retry still runs but nothing is
    // tracked.
    return _workspace->retryFailed();
}

QCoro::Task<PanelCommandOutcome> PanelConversationController::runAgain(PanelPromptTurn turn)
{
    // A remembered failure supplies the prompt and tab it was sent with, so it returns to that tab
    // even when another is active. Other turns use their own prompt and the active tab.
    const auto failed = _failed.constFind(turn.id);
    const bool remembered = failed != _failed.cend();
    const QString prompt = remembered && !failed->prompt.isEmpty() ? failed->prompt : turn.prompt;
    std::optional<QString> tabId = remembered ? failed->tabId : std::nullopt;
    return submit(prompt, std::move(tabId));
}

QCoro::Task<PanelCommandOutcome> PanelConversationController::track(
    QString tabId, PanelPromptTurn local, QCoro::Task<PanelCommandOutcome> sending)
{
    QPointer<PanelConversationController> self(this);
    ++_inFlight;
    notify();
    PanelCommandOutcome outcome;
    try {
        outcome = co_await std::move(sending);
    } catch (...) {
        // Turning the exception into an outcome lets the count below go down and the turn settle
        // as failed.
        outcome = PanelCommandOutcome::failure(conversationFailureText(
            std::current_exception(), QStringLiteral("That request could not be sent.")));
    }
    // The caller still gets the outcome, but no member may be touched once the controller is gone.
    if (!self)
        co_return outcome;
    --_inFlight;
    QCoro::Task<> settling = settle(std::move(tabId), std::move(local), outcome);
    co_await std::move(settling);
    co_return outcome;
}

QCoro::Task<> PanelConversationController::settle(
    QString tabId, PanelPromptTurn local, PanelCommandOutcome outcome)
{
    QPointer<PanelConversationController> self(this);
    const bool answered = outcome.status == PanelOutcomeStatus::applied
        || outcome.status == PanelOutcomeStatus::clarification
        || outcome.status == PanelOutcomeStatus::unsupported;
    if (!answered) {
        Thread &held = _threads[tabId];
        // The failed turn keeps its id, prompt and time and takes the outcome's message and
        // status. A conflict lands here too.
        for (PanelPromptTurn &turn : held.local)
            if (turn.id == local.id)
                turn = {local.id, local.prompt, outcome.message, statusOf(outcome.status), {},
                    local.createdAt};
        _failed.insert(local.id, outcome);
        notify();
        co_return;
    }
    QCoro::Task<bool> reloading = loadTab(tabId);
    // The local turn stays in place during the reload, so the prompt does not vanish from view
    // meanwhile.
    const bool reloaded = co_await std::move(reloading);
    if (!self || _disposed)
        co_return;
    Thread &held = _threads[tabId];
    if (!reloaded) {
        // The change went through although the list could not be read: show its answer now
        // and read the list again at the next look.
        const auto &response = outcome.response;
        held.loaded.append({
            .id = response && !response->commandId.isEmpty() ? response->commandId : local.id,
            .prompt = local.prompt,
            .message = outcome.message,
            .status = statusOf(outcome.status),
            .options = response ? response->options : QList<PanelChoice>(),
            .createdAt = _clock.now(),
        });
        held.error.reset();
        // Makes the next ensureLoaded() read the list again, which replaces the turn appended
        // here.
        held.stale = true;
    }
    held.local.removeIf([&](const PanelPromptTurn &turn) { return turn.id == local.id; });
    notify();
}

void PanelConversationController::onOutcome(const PanelCommandOutcome &outcome)
{
    // An undo carries neither a prompt nor operations.
    if (outcome.status != PanelOutcomeStatus::applied || !outcome.prompt.isEmpty()
        || !outcome.operations.empty())
        return;
    // Threads not yet loaded need no mark, since ensureLoaded() will read them anyway. Nothing is
    // read here.
    for (Thread &held : _threads)
        if (held.isLoaded)
            held.stale = true;
    notify();
}

PanelsWorkspaceController *PanelConversationController::workspace() const
{
    return _workspace;
}

} // namespace orvex

#include "moc_panel_conversation.cpp"
