#pragma once

#include "app/admin/prompt_gaps/prompt_gaps_controller.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class AdminDataTable;
class KitButton;
class StyledText;

// Offers `text` under a safe form of `fileName` in the save panel and writes it to the chosen
// file: the path, or nothing when cancelled. Throws when the file cannot be written.
ORVEX_APP_EXPORT std::optional<QString> saveAdminDownload(
    const QString &fileName, const QString &text);

// The prompt-gaps section: totals, the most requested missing capabilities with their done
// check boxes, the requests one by one, and the CSV export.
class ORVEX_APP_EXPORT AdminPromptGapsScreen : public QWidget {
    Q_OBJECT
public:
    AdminPromptGapsScreen(OrvexApi &api, SaveDownload saveDownload, QWidget *parent = nullptr);

    PromptGapsController &controller() const { return *_controller; }

private:
    void refresh();
    void rebuildFilters();
    QWidget *buildContent(const PromptGapsReport &report);
    QWidget *buildGroupsCard(const PromptGapsReport &report);
    QWidget *buildRequestsCard();
    void showRequest(int index);
    void showSaved(const QString &path, const QString &csv);

    PromptGapsController *_controller;
    QWidget *_filters;
    StyledText *_doneError;
    StyledText *_exportError;
    QWidget *_refreshing;
    QVBoxLayout *_column;
    QPointer<QWidget> _content;
    AdminDataTable *_requests = nullptr;
};

} // namespace orvex
