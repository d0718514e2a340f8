/*
 * Keeps the title and question drafts of one checklist while it is edited, and loads, saves or
 * deletes it through coroutines. The loading and saving flags together form the busy state, which
 * makes edits and new requests return without effect while a request runs. Unsaved work is found
 * by comparing a snapshot of the drafts with a baseline taken at the last load, save or delete,
 * and is reported to the owner's hook. Each coroutine watches the controller through a QPointer
 * and leaves after an await if it has been destroyed.
 */
#include "app/checklists/checklist_editor_controller.h"

#include "app/checklists/checklists_api.h"
#include "app/core/api_failure.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

// A backend message made only of blanks counts as missing, so the fallback is shown instead of an
// empty error.
QString checklistFailureText(std::exception_ptr failure, const QString &fallback)
{
    const std::optional<QString> message = apiFailureMessage(failure);
    return message && !message->trimmed().isEmpty() ? *message : fallback;
}

ChecklistEditorController::ChecklistEditorController(OrvexApi &api,
    const std::optional<ChecklistList> &loaded, const QString &listId, UnsavedHook unsaved,
    QObject *parent)
    : QObject(parent), _api(api), _unsaved(std::move(unsaved))
{
    // A list passed in fills the editor at once; when an id is given too, load() then replaces it
    // with the fetched copy.
    if (loaded)
        takeList(*loaded);
    markSaved();
    if (const QString id = listId.trimmed(); !id.isEmpty()) {
        _editingId = id;
        // Set before the coroutine is spawned, because load() clears the flag when it ends and a
        // later assignment could leave the editor busy for good.
        _loading = true;
        spawn(this, load(id), ignoreFailure);
    }
}

ChecklistEditorController::~ChecklistEditorController()
{
    // Withdraws the label reported under this address, so the hook must still be callable when the
    // controller is destroyed.
    if (_unsaved)
        _unsaved(this, std::nullopt);
}

// Compares content, not history: typing a letter and deleting it again counts as no edit.
bool ChecklistEditorController::hasUnsavedEdits() const
{
    return !_loading && checklistDraftSnapshot(_title, _drafts) != _baseline;
}

void ChecklistEditorController::takeList(const ChecklistList &list)
{
    // A blank id leaves the current one in place.
    if (const QString id = list.id.trimmed(); !id.isEmpty())
        _editingId = id;
    _title = list.title;
    _drafts.clear();
    for (const ChecklistQuestion &question : list.document.questions)
        _drafts.append(ChecklistQuestionDraft::fromQuestion(question));
}

// Makes the present drafts the new baseline. Call it after _loading is cleared, since
// syncUnsaved() reports nothing while a load runs.
void ChecklistEditorController::markSaved()
{
    _baseline = checklistDraftSnapshot(_title, _drafts);
    syncUnsaved();
}

void ChecklistEditorController::syncUnsaved()
{
    if (!_unsaved || _loading)
        return;
    _unsaved(this,
        hasUnsavedEdits() ? std::optional<QString>(QStringLiteral("Unsaved checklist list edits"))
                          : std::nullopt);
}

void ChecklistEditorController::edited(bool structural)
{
    syncUnsaved();
    if (structural)
        Q_EMIT changed();
    else
        Q_EMIT textsChanged();
}

void ChecklistEditorController::setTitle(const QString &title)
{
    if (busy() || title == _title)
        return;
    _title = title;
    edited(false);
}

void ChecklistEditorController::addQuestion()
{
    if (busy() || _drafts.size() >= maxChecklistQuestions)
        return;
    _drafts.append(
        ChecklistQuestionDraft::fromQuestion(ChecklistQuestion::empty(_drafts.size() + 1)));
    edited();
}

void ChecklistEditorController::removeQuestion(qsizetype position)
{
    if (busy() || position < 0 || position >= _drafts.size())
        return;
    _drafts.removeAt(position);
    edited();
}

void ChecklistEditorController::moveQuestion(qsizetype from, qsizetype to)
{
    if (busy() || from < 0 || to < 0 || from >= _drafts.size() || to >= _drafts.size())
        return;
    // Exchanges the two questions without shifting those between them: moving 0 to 2 turns A, B, C
    // into C, B, A.
    _drafts.swapItemsAt(from, to);
    edited();
}

void ChecklistEditorController::setDraft(qsizetype position, const ChecklistQuestionDraft &draft)
{
    if (busy() || position < 0 || position >= _drafts.size() || _drafts[position] == draft)
        return;
    // `old` refers into the list, so the comparison must finish before the assignment below
    // overwrites it.
    const ChecklistQuestionDraft &old = _drafts[position];
    // Typing in a field keeps the form as it is; any other choice redraws the card.
    const bool structural = old.kind != draft.kind || old.humanPassOnly != draft.humanPassOnly
        || old.metric != draft.metric || old.op != draft.op || old.evidence != draft.evidence;
    _drafts[position] = draft;
    edited(structural);
}

// The id is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> ChecklistEditorController::load(QString listId)
{
    QPointer<ChecklistEditorController> self(this);
    try {
        const ChecklistList list = co_await ChecklistsApi::getChecklistList(_api, listId);
        if (!self)
            co_return;
        _editingId = list.id;
        takeList(list);
    } catch (...) {
        if (!self)
            co_return;
        _error = checklistFailureText(
            std::current_exception(), QStringLiteral("The list could not load."));
    }
    // Reached after success and failure alike: a failed load keeps what was shown, makes it the
    // baseline and unlocks the editor.
    _loading = false;
    markSaved();
    Q_EMIT changed();
}

void ChecklistEditorController::save()
{
    if (busy())
        return;
    // Conversion and validation happen before any request, so a broken rule only sets the error
    // and leaves the drafts as they are.
    QList<ChecklistQuestion> questions = checklistQuestionsFromDrafts(_drafts);
    if (const auto failure = validateChecklistDraft(_title, questions)) {
        _error = *failure;
        Q_EMIT changed();
        return;
    }
    _error.clear();
    _saving = true;
    Q_EMIT changed();
    spawn(this, saveDrafts(_title.trimmed(), std::move(questions)), ignoreFailure);
}

// Creating sends just the title, so a new list needs two requests: one to obtain its id and one to
// store the questions.
QCoro::Task<> ChecklistEditorController::saveDrafts(
    QString title, QList<ChecklistQuestion> questions)
{
    QPointer<ChecklistEditorController> self(this);
    try {
        if (!_editingId) {
            const ChecklistList created = co_await ChecklistsApi::createChecklistList(_api, title);
            if (!self)
                co_return;
            // Set before the update so a retry after a failed update never creates a second list.
            _editingId = created.id;
        }
        const ChecklistList list
            = co_await ChecklistsApi::updateChecklistList(_api, *_editingId, title, questions);
        if (!self)
            co_return;
        // Edits are refused while saving, so the current drafts still match what was sent and can
        // become the baseline. The flag is cleared before the signals so that listeners find the
        // controller idle.
        _saving = false;
        markSaved();
        Q_EMIT changed();
        Q_EMIT saved(list);
    } catch (...) {
        if (!self)
            co_return;
        _error = checklistFailureText(std::current_exception(),
            QStringLiteral("The list could not save. Your edits are still here."));
        _saving = false;
        Q_EMIT changed();
    }
}

void ChecklistEditorController::deleteList()
{
    if (busy() || !_editingId)
        return;
    _error.clear();
    // Deletion shares the saving flag, which blocks edits and a second request until it ends.
    _saving = true;
    Q_EMIT changed();
    spawn(this, deleteEditedList(*_editingId), ignoreFailure);
}

QCoro::Task<> ChecklistEditorController::deleteEditedList(QString listId)
{
    QPointer<ChecklistEditorController> self(this);
    try {
        co_await ChecklistsApi::deleteChecklistList(_api, listId);
        if (!self)
            co_return;
        _saving = false;
        // Resets the baseline so that leftover drafts of a deleted list are not reported as
        // unsaved edits.
        markSaved();
        Q_EMIT changed();
        Q_EMIT deleted(listId);
    } catch (...) {
        if (!self)
            co_return;
        _error = checklistFailureText(
            std::current_exception(), QStringLiteral("The list could not be deleted."));
        _saving = false;
        Q_EMIT changed();
    }
}

} // namespace orvex

#include "moc_checklist_editor_controller.cpp"
