/*
 * Drives the start of a checklist run: it holds the ticker text and the chosen source, loads the
 * templates and lists to choose from, looks up runs that exist for the ticker and sends the create
 * request. Each network step is a coroutine that keeps a QPointer to the controller and tests it
 * after awaiting, since the controller may be gone by then. State is written first and then
 * announced through changed(). _catalogLoading and _starting shut out input that would clash with
 * a pending request, while _fetchGeneration lets a newer run lookup overrule an older one.
 */
#include "app/checklists/checklist_start_controller.h"

#include "app/checklists/checklist_editor_controller.h"
#include "app/checklists/checklist_start_rules.h"
#include "app/checklists/checklists_api.h"
#include "base/task_runner.h"

#include <QPointer>

#include <algorithm>

namespace orvex {

namespace {

const QString tickerMessage = QStringLiteral("Choose exactly one ticker, such as KO or MSFT.");

} // namespace

// A usable symbol passed in fixes the ticker: " $ko " becomes "KO", and setTicker() then returns
// early.
ChecklistStartController::ChecklistStartController(OrvexApi &api, const QString &symbol,
    std::optional<QList<ChecklistTemplate>> initialTemplates,
    std::optional<QList<ChecklistList>> initialLists, QObject *parent)
    : QObject(parent), _api(api)
{
    const QString trimmed = symbol.trimmed();
    _ticker = trimmed.isEmpty() ? QString() : normalizeSingleSymbol(trimmed);
    _tickerLocked = !_ticker.isEmpty();
    // The read is skipped only when both parts are given; with one part, loadCatalog() receives it
    // and reads just the other.
    if (initialTemplates && initialLists) {
        _templates = *initialTemplates;
        _lists = *initialLists;
        ensureDefaultChoice();
    } else {
        _catalogLoading = true;
        spawn(
            this, loadCatalog(std::move(initialTemplates), std::move(initialLists)), ignoreFailure);
    }
    // A locked ticker can still fail the symbol pattern, and then no lookup is sent.
    if (isChecklistSymbol(_ticker))
        fetchRunsFor(_ticker);
}

QString ChecklistStartController::shownChoice() const
{
    return isValidChoice(_choice) ? _choice : QString();
}

// The prefix decides which collection is searched, so "list:7" is valid only while a list with id
// "7" is held.
bool ChecklistStartController::isValidChoice(const QString &choice) const
{
    const auto source = ChecklistStartSource::fromChoice(choice);
    if (!source)
        return false;
    if (source->isList)
        return std::ranges::any_of(_lists, [&](const auto &list) { return list.id == source->id; });
    return std::ranges::any_of(
        _templates, [&](const auto &entry) { return entry.id == source->id; });
}

// Keeps a choice that still resolves; otherwise falls back to the first template, then the first
// list, then nothing.
void ChecklistStartController::ensureDefaultChoice()
{
    if (!_choice.isEmpty() && isValidChoice(_choice))
        return;
    if (!_templates.isEmpty())
        _choice = QStringLiteral("template:") + _templates.first().id;
    else if (!_lists.isEmpty())
        _choice = QStringLiteral("list:") + _lists.first().id;
    else
        _choice.clear();
}

QCoro::Task<> ChecklistStartController::loadCatalog(
    std::optional<QList<ChecklistTemplate>> templates, std::optional<QList<ChecklistList>> lists)
{
    QPointer<ChecklistStartController> self(this);
    // Both reads are under way together; each is awaited so none is left unobserved.
    std::optional<QCoro::Task<QList<ChecklistTemplate>>> templatesRead;
    std::optional<QCoro::Task<QList<ChecklistList>>> listsRead;
    if (!templates)
        templatesRead.emplace(ChecklistsApi::getChecklistTemplates(_api));
    if (!lists)
        listsRead.emplace(ChecklistsApi::getChecklistLists(_api));
    std::exception_ptr failure;
    try {
        if (templatesRead)
            templates = co_await std::move(*templatesRead);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (listsRead)
            lists = co_await std::move(*listsRead);
    } catch (...) {
        // The first failure wins, so the template read supplies the message when both fail.
        failure = failure ? failure : std::current_exception();
    }
    if (!self)
        co_return;
    // One failed read leaves both collections as they were. Without a failure each optional is
    // filled, by the caller or by its read, so the dereferences below hold.
    if (failure) {
        _catalogError
            = checklistFailureText(failure, QStringLiteral("Checklist lists could not load."));
    } else {
        _templates = *templates;
        _lists = *lists;
        ensureDefaultChoice();
    }
    // Cleared on success and failure alike, or pick() and start() would stay blocked.
    _catalogLoading = false;
    Q_EMIT changed();
}

void ChecklistStartController::setTicker(const QString &text)
{
    if (_tickerLocked || _starting || text == _ticker)
        return;
    _ticker = text;
    const QString trimmed = text.trimmed();
    const QString symbol = normalizeSingleSymbol(trimmed);
    // Typing "$ko" looks up "KO", and a later "KO " keeps those runs because the symbol is the
    // same. A comma or inner space drops them at once.
    if (trimmed.isEmpty() || trimmed.contains(u',') || trimmed.contains(u' ')
        || !isChecklistSymbol(symbol))
        dropRuns();
    else if (symbol != _runsSymbol)
        fetchRunsFor(symbol);
    Q_EMIT changed();
}

void ChecklistStartController::dropRuns()
{
    // A higher generation makes any reply in flight stale. That reply will then not clear
    // _runsLoading, so it is cleared here.
    ++_fetchGeneration;
    _runsSymbol.clear();
    _existingRuns.clear();
    _runsLoading = false;
}

// Old rows stay in _existingRuns until the reply lands; hasActiveRunOfSource() compares symbols,
// so rows of a previous ticker cannot match the new one.
void ChecklistStartController::fetchRunsFor(const QString &symbol)
{
    _runsSymbol = symbol;
    _runsLoading = true;
    spawn(this, fetchRuns(symbol, ++_fetchGeneration), ignoreFailure);
}

QCoro::Task<> ChecklistStartController::fetchRuns(QString symbol, int generation)
{
    QPointer<ChecklistStartController> self(this);
    QList<ChecklistRunSummary> matching;
    try {
        for (const ChecklistRunSummary &run :
            co_await ChecklistsApi::getChecklistRuns(_api, symbol)) {
            if (run.symbol.toUpper() == symbol)
                matching.append(run);
        }
    } catch (...) {
        // A failed read shows no runs and no message.
        matching.clear();
    }
    // If "K" was generation 1 and "KO" is 2, a late reply for "K" stops here and leaves the newer
    // rows and loading flag alone.
    if (!self || generation != _fetchGeneration)
        co_return;
    _existingRuns = matching;
    _runsLoading = false;
    Q_EMIT changed();
}

void ChecklistStartController::pick(const QString &value)
{
    // The two group values carry neither source prefix, so storing one would leave start() without
    // a source.
    if (_catalogLoading || _starting || value.isEmpty() || value == u"_group_templates"
        || value == u"_group_lists")
        return;
    _choice = value;
    Q_EMIT changed();
}

void ChecklistStartController::start()
{
    if (_catalogLoading || _starting)
        return;
    _error.clear();
    const std::optional<QString> symbol = startTickerOf(_ticker);
    const auto source = ChecklistStartSource::fromChoice(_choice);
    if (!symbol)
        _error = tickerMessage;
    else if (!source)
        _error = QStringLiteral("Choose a template or create a list with at least one question.");
    if (!_error.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    // Set before the request is spawned, so a second start() returns early and setTicker(), pick()
    // and openEditor() ignore input meanwhile.
    _starting = true;
    Q_EMIT changed();
    // The active-run test uses the rows held before the request goes out, and
    // isFreshlyCreatedRun() weighs it once the answer is in.
    spawn(this, createRun(*symbol, _choice, hasActiveRunOfSource(_existingRuns, *symbol, *source)),
        ignoreFailure);
}

QCoro::Task<> ChecklistStartController::createRun(
    QString symbol, QString choice, bool activeRunShown)
{
    QPointer<ChecklistStartController> self(this);
    // start() has already parsed this same choice, so the dereference holds.
    const auto source = *ChecklistStartSource::fromChoice(choice);
    try {
        // Exactly one id is sent: "list:7" gives no template id and list id "7"; "template:3"
        // gives the reverse.
        const ChecklistRunView run = co_await ChecklistsApi::createChecklistRun(_api, symbol,
            source.isList ? std::nullopt : std::optional(source.id),
            source.isList ? std::optional(source.id) : std::nullopt);
        if (!self)
            co_return;
        const bool created = isFreshlyCreatedRun(run, _existingRuns, activeRunShown);
        // Cleared before both signals, so a listener that calls openExistingRun() is not turned
        // away.
        _starting = false;
        Q_EMIT changed();
        Q_EMIT started(run, created);
    } catch (...) {
        if (!self)
            co_return;
        _error = checklistFailureText(
            std::current_exception(), QStringLiteral("The checklist run could not be started."));
        _starting = false;
        Q_EMIT changed();
    }
}

void ChecklistStartController::openExistingRun(const QString &runId)
{
    if (!_starting)
        Q_EMIT openRunRequested(runId);
}

void ChecklistStartController::openEditor(const std::optional<QString> &listId)
{
    if (_starting)
        return;
    _editing = true;
    _editingListId = listId;
    Q_EMIT changed();
}

void ChecklistStartController::listSaved(const ChecklistList &list)
{
    // Removing by id first covers new and edited lists alike: an edited one is replaced, not
    // doubled, and moves to the end.
    _lists.removeIf([&](const ChecklistList &entry) { return entry.id == list.id; });
    _lists.append(list);
    _choice = QStringLiteral("list:") + list.id;
    editorClosed();
    Q_EMIT listsChanged(_lists);
}

void ChecklistStartController::listDeleted(const QString &listId)
{
    _lists.removeIf([&](const ChecklistList &entry) { return entry.id == listId; });
    // The choice is emptied whichever source it named, and no default replaces it.
    _choice.clear();
    editorClosed();
    Q_EMIT listsChanged(_lists);
}

// Emits changed(), so listSaved() and listDeleted() update the lists and choice before calling it.
void ChecklistStartController::editorClosed()
{
    _editing = false;
    _editingListId.reset();
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_checklist_start_controller.cpp"
