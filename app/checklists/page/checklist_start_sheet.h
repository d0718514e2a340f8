#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_editor_controller.h"
#include "app/checklists/checklist_questions.h"
#include "app/checklists/checklist_runs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace orvex {

class ChecklistStartController;
class KitTextField;
class ModalOverlay;
class OrvexApi;

// What the start sheet ends with: a run it started, or an existing run to open.
struct ChecklistStartOutcome {
    std::optional<ChecklistRunView> run;
    std::optional<QString> existingRunId;
    bool created = false;
};

// The sheet in which the user names one ticker and one source and starts a run.
class ORVEX_APP_EXPORT ChecklistStartSheet : public QWidget {
    Q_OBJECT
public:
    ChecklistStartSheet(ChecklistStartController *controller,
        ChecklistEditorController::UnsavedHook unsaved, QWidget *parent = nullptr);

    ChecklistStartController &controller() const { return *_controller; }

Q_SIGNALS:
    void closeRequested();

private:
    void refresh();
    void showInlineEditor();

    ChecklistStartController *_controller;
    ChecklistEditorController::UnsavedHook _unsaved;
    QWidget *_form;
    QPointer<QWidget> _inlineEditor;
    QAbstractButton *_close;
    QVBoxLayout *_sourceSection;
    KitTextField *_ticker;
    QVBoxLayout *_runsSection;
    QAbstractButton *_cancel;
    QAbstractButton *_submit;
};

struct ChecklistStartSheetOptions {
    std::optional<QList<ChecklistTemplate>> initialTemplates;
    std::optional<QList<ChecklistList>> initialLists;
    std::function<void(const QList<ChecklistList> &)> onListsChanged;
    ChecklistEditorController::UnsavedHook unsaved;
};

// Opens the sheet over `context`'s window. While a start is under way the sheet cannot be
// dismissed, so the answer of a start the server may have taken always reaches `onOutcome`.
ORVEX_APP_EXPORT ModalOverlay *openChecklistStartSheet(QWidget *context, OrvexApi &api,
    const QString &symbol, ChecklistStartSheetOptions options,
    std::function<void(const ChecklistStartOutcome &)> onOutcome);

} // namespace orvex
