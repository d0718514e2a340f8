#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_runs.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// Trimmed, one leading "$" removed, upper case.
ORVEX_APP_EXPORT QString normalizeSingleSymbol(const QString &text);
ORVEX_APP_EXPORT bool isChecklistSymbol(const QString &symbol);
// The one ticker a start may use, or none when the text names zero, several or a bad one.
ORVEX_APP_EXPORT std::optional<QString> startTickerOf(const QString &text);

// The source of a run: a template or one of the user's lists.
struct ORVEX_APP_EXPORT ChecklistStartSource {
    bool isList = false;
    QString id;

    // None for the empty choice and the group headers.
    static std::optional<ChecklistStartSource> fromChoice(const QString &choice);
};

ORVEX_APP_EXPORT bool hasActiveRunOfSource(const QList<ChecklistRunSummary> &existingRuns,
    const QString &symbol, const ChecklistStartSource &source);

// Whether the answer of a start is a run this start made and nobody has touched yet.
ORVEX_APP_EXPORT bool isFreshlyCreatedRun(const ChecklistRunView &run,
    const QList<ChecklistRunSummary> &existingRuns, bool activeRunOfSourceShown);

} // namespace orvex
