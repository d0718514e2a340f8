#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_editor_controller.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace orvex {

class KitTextField;
class ModalOverlay;
class StyledText;

// The list editor: a title and up to 50 question cards, saved as one list.
class ORVEX_APP_EXPORT ChecklistEditor : public QWidget {
    Q_OBJECT
public:
    ChecklistEditor(
        ChecklistEditorController *controller, bool editingExisting, QWidget *parent = nullptr);

    ChecklistEditorController &controller() const { return *_controller; }

Q_SIGNALS:
    void closeRequested();

private:
    void refresh();
    void rebuildCards();
    QWidget *questionCard(qsizetype position);
    void confirmDelete();

    ChecklistEditorController *_controller;
    QAbstractButton *_close;
    StyledText *_loading;
    QWidget *_errorBox;
    StyledText *_error;
    KitTextField *_title;
    QVBoxLayout *_cards;
    QAbstractButton *_add;
    StyledText *_count;
    QAbstractButton *_delete;
    QAbstractButton *_save;
};

// Opens the editor over `context`'s window; `onSaved` and `onDeleted` run before it closes.
ORVEX_APP_EXPORT ModalOverlay *openChecklistEditorDialog(QWidget *context, OrvexApi &api,
    const std::optional<ChecklistList> &loaded, const QString &listId,
    ChecklistEditorController::UnsavedHook unsaved,
    std::function<void(const ChecklistList &)> onSaved,
    std::function<void(const QString &)> onDeleted);

} // namespace orvex
