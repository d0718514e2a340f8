#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_questions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// The editable texts and choices of one question in the list editor.
struct ORVEX_APP_EXPORT ChecklistQuestionDraft {
    QString kind = QStringLiteral("fact");
    QString text;
    QString passStandard;
    bool humanPassOnly = false;
    // None means no numeric rule; the operator, threshold and periods then stay but are not saved.
    std::optional<QString> metric;
    QString op = QStringLiteral("gt");
    QString threshold = QStringLiteral("0");
    QString periods;
    QStringList evidence;

    static ChecklistQuestionDraft fromQuestion(const ChecklistQuestion &question);
    ChecklistQuestion toQuestion(qint64 ordinal) const;
    // An empty key clears the rule; turning a rule on starts from "gt" and a usable threshold.
    ChecklistQuestionDraft withMetric(const QString &key) const;
    ChecklistQuestionDraft withEvidence(const QString &tool, bool chosen) const;
    bool operator==(const ChecklistQuestionDraft &) const = default;
};

ORVEX_APP_EXPORT QList<ChecklistQuestion> checklistQuestionsFromDrafts(
    const QList<ChecklistQuestionDraft> &drafts);

// Text that changes whenever anything the user can save changes.
ORVEX_APP_EXPORT QString checklistDraftSnapshot(
    const QString &title, const QList<ChecklistQuestionDraft> &drafts);

// The first rule a list breaks before it may be saved, or none.
ORVEX_APP_EXPORT std::optional<QString> validateChecklistDraft(
    const QString &title, const QList<ChecklistQuestion> &questions);

inline constexpr qsizetype maxChecklistQuestions = 50;

} // namespace orvex
