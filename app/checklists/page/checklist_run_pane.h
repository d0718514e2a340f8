#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/page/checklist_question_card.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class Clock;

// What the run pane hands back to its page.
struct ChecklistRunPaneHandlers {
    std::function<void(const QString &symbol)> openStock;
    std::function<void(const QString &listId)> editList;
    std::function<void(const QString &runId)> runDeleted;
    ChecklistUrlOpener openUrl;
};

// The selected run: header with its actions, notices, dates with earlier runs, counts, and one
// card per question. Everything comes from the run's controller; the pane keeps only the
// selected citation.
class ORVEX_APP_EXPORT ChecklistRunPane : public QWidget {
    Q_OBJECT
public:
    ChecklistRunPane(ChecklistRunController *controller, ChecklistRunPaneHandlers handlers,
        Clock &clock, QWidget *parent = nullptr);

    ChecklistRunController *controller() const { return _controller; }
    const std::optional<ChecklistCitationSelection> &selectedCitation() const { return _selection; }
    void selectCitation(const QString &anchorId);
    void clearCitation(const QString &anchorId);
    ChecklistQuestionCard *card(qint64 ordinal) const { return _cards.value(ordinal); }
    // The delete confirmation, then the delete; the page learns of a deleted run.
    void confirmAndDeleteRun();

private:
    struct Chrome {
        std::optional<ChecklistRunView> view;
        QString error;
        bool unavailable = false;
        bool history = false;
        QString historyRunId;
        QList<ChecklistRunSummary> selectable;
        ChecklistPaneActions actions;
        bool operator==(const Chrome &) const = default;
    };

    void refresh();
    void rebuildChrome(const Chrome &chrome);
    QWidget *header(const Chrome &chrome);
    QWidget *metaBar(const Chrome &chrome);
    QWidget *countsBar(const ChecklistRunView &view) const;
    void refreshCards();
    QCoro::Task<> deleteAfterConfirmation(ChecklistRunView view);

    QPointer<ChecklistRunController> _controller;
    ChecklistRunPaneHandlers _handlers;
    Clock &_clock;
    std::optional<ChecklistCitationSelection> _selection;
    std::optional<Chrome> _chrome;
    QScrollArea *_scroll;
    QVBoxLayout *_chromeColumn;
    QVBoxLayout *_cardsColumn;
    QHash<qint64, ChecklistQuestionCard *> _cards;
    QList<qint64> _cardOrder;
    ChecklistCardsShown _shownCards;
};

} // namespace orvex
