#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_draft.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;

// The backend's sentence for a failure when it has one, otherwise the operation's own.
ORVEX_APP_EXPORT QString checklistFailureText(std::exception_ptr failure, const QString &fallback);

// The list editor's state: the title and question drafts, loading, saving and deleting.
class ORVEX_APP_EXPORT ChecklistEditorController : public QObject {
    Q_OBJECT
public:
    using UnsavedHook = std::function<void(const void *owner, std::optional<QString> label)>;

    ChecklistEditorController(OrvexApi &api, const std::optional<ChecklistList> &loaded,
        const QString &listId, UnsavedHook unsaved, QObject *parent = nullptr);
    ~ChecklistEditorController() override;

    const QString &title() const { return _title; }
    const QList<ChecklistQuestionDraft> &drafts() const { return _drafts; }
    const std::optional<QString> &editingId() const { return _editingId; }
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    bool busy() const { return _loading || _saving; }
    const QString &error() const { return _error; }
    bool hasUnsavedEdits() const;

    void setTitle(const QString &title);
    void addQuestion();
    void removeQuestion(qsizetype position);
    void moveQuestion(qsizetype from, qsizetype to);
    void setDraft(qsizetype position, const ChecklistQuestionDraft &draft);
    void save();
    // The caller has asked the user first.
    void deleteList();

Q_SIGNALS:
    void changed();
    // Only the title or one draft's texts changed: the form keeps its fields.
    void textsChanged();
    void saved(const ChecklistList &list);
    void deleted(const QString &listId);

private:
    QCoro::Task<> load(QString listId);
    QCoro::Task<> saveDrafts(QString title, QList<ChecklistQuestion> questions);
    QCoro::Task<> deleteEditedList(QString listId);
    void takeList(const ChecklistList &list);
    void markSaved();
    void syncUnsaved();
    void edited(bool structural = true);

    OrvexApi &_api;
    UnsavedHook _unsaved;
    QString _title;
    QList<ChecklistQuestionDraft> _drafts;
    std::optional<QString> _editingId;
    bool _loading = false;
    bool _saving = false;
    QString _error;
    QString _baseline;
};

} // namespace orvex
