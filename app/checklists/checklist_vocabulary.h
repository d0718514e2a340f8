#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace orvex {

// (key, label) pairs in the order the screens offer them.
using ChecklistChoices = QList<std::pair<QString, QString>>;

ORVEX_APP_EXPORT const QStringList &checklistCellKinds();
// Grades in ascending order.
ORVEX_APP_EXPORT const QStringList &checklistGrades();
ORVEX_APP_EXPORT const QStringList &checklistVerdicts();
// "no evidence" for "no_evidence"; the key itself for a grade outside the four.
ORVEX_APP_EXPORT QString checklistGradeLabel(const QString &grade);
ORVEX_APP_EXPORT const ChecklistChoices &checklistOperators();
ORVEX_APP_EXPORT const ChecklistChoices &checklistMetrics();
ORVEX_APP_EXPORT const ChecklistChoices &checklistEvidenceTools();
// The sentence of an assessment reason code; an unknown code with its "_" as spaces.
ORVEX_APP_EXPORT QString checklistReasonLabel(const QString &code);

} // namespace orvex
