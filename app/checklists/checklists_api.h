#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_questions.h"
#include "app/checklists/checklist_runs.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// The checklist calls of the backend client. They keep no state, retry nothing and let every
// failure reach the caller. Ids go into paths as one encoded segment.
namespace ChecklistsApi {

ORVEX_APP_EXPORT QCoro::Task<QList<ChecklistTemplate>> getChecklistTemplates(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<QList<ChecklistList>> getChecklistLists(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<ChecklistList> getChecklistList(OrvexApi &api, QString listId);
ORVEX_APP_EXPORT QCoro::Task<ChecklistList> createChecklistList(OrvexApi &api, QString title);
ORVEX_APP_EXPORT QCoro::Task<ChecklistList> updateChecklistList(
    OrvexApi &api, QString listId, QString title, QList<ChecklistQuestion> questions);
ORVEX_APP_EXPORT QCoro::Task<> deleteChecklistList(OrvexApi &api, QString listId);
// Without a symbol (or a blank one) no query at all.
ORVEX_APP_EXPORT QCoro::Task<QList<ChecklistRunSummary>> getChecklistRuns(
    OrvexApi &api, std::optional<QString> symbol = std::nullopt);
// Exactly one of the two ids must be given; otherwise it fails before sending anything.
ORVEX_APP_EXPORT QCoro::Task<ChecklistRunView> createChecklistRun(OrvexApi &api, QString symbol,
    std::optional<QString> templateId, std::optional<QString> listId);
ORVEX_APP_EXPORT QCoro::Task<ChecklistRunView> getChecklistRun(OrvexApi &api, QString runId);
ORVEX_APP_EXPORT QCoro::Task<> deleteChecklistRun(OrvexApi &api, QString runId);
ORVEX_APP_EXPORT QCoro::Task<ChecklistNext> nextChecklistItem(OrvexApi &api, QString runId);
ORVEX_APP_EXPORT QCoro::Task<ChecklistRunView> retryChecklistItem(
    OrvexApi &api, QString runId, qint64 ordinal);
ORVEX_APP_EXPORT QCoro::Task<ChecklistRunView> verifyChecklistItem(
    OrvexApi &api, QString runId, qint64 ordinal);
ORVEX_APP_EXPORT QCoro::Task<ChecklistRunView> overrideChecklistItem(
    OrvexApi &api, QString runId, qint64 ordinal, QString verdict);
ORVEX_APP_EXPORT QCoro::Task<ChecklistRunView> rerunChecklist(OrvexApi &api, QString runId);

} // namespace ChecklistsApi

// The argument failure of a run created from both sources or from neither.
class ORVEX_APP_EXPORT ChecklistSourceError : public std::invalid_argument {
public:
    ChecklistSourceError();
};

} // namespace orvex
