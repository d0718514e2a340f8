#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_runs.h"
#include "app/checklists/page/checklist_evidence_cell.h"
#include "app/checklists/page/checklist_run_pane_view.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class Clock;
class ResearchMarkdown;
class StyledText;

// The citation selected in a run pane; every selection has a new serial.
struct ChecklistCitationSelection {
    QString anchorId;
    int serial = 0;
    bool operator==(const ChecklistCitationSelection &) const = default;
};

// What a card asks of its pane.
struct ChecklistCardHandlers {
    std::function<void(const QString &anchorId)> selectCitation;
    std::function<void(const QString &anchorId)> clearCitation;
    std::function<void(const QString &symbol)> openStock;
    ChecklistUrlOpener openUrl;
    std::function<void(qint64 ordinal)> verify;
    std::function<void(qint64 ordinal)> retry;
    std::function<void(qint64 ordinal, const QString &verdict)> overrideVerdict;
};

// Everything one question card shows.
struct ChecklistCardModel {
    QString runId;
    ChecklistItem item;
    ChecklistCardContent content;
    bool live = false;
    bool itemActions = false;
    bool working = false;
    bool operator==(const ChecklistCardModel &) const = default;
};

// One question of a run: its answer (streamed while it runs), evidence cells, assessment and
// the researcher's actions. Updates in place: a streamed token touches only the answer.
class ORVEX_APP_EXPORT ChecklistQuestionCard : public QWidget {
    Q_OBJECT
public:
    ChecklistQuestionCard(ChecklistCardHandlers handlers, Clock &clock, QWidget *parent = nullptr);

    void setModel(const ChecklistCardModel &model,
        const std::optional<ChecklistCitationSelection> &selection);
    // How many times the card rebuilt its parts (benchmarks and tests watch the cost).
    int rebuilds() const { return _rebuilds; }
    // Taps the answer's link with this index.
    void tapAnswerLink(qsizetype index);
    const ChecklistBlurb &blurb() const { return _blurb; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildFrame();
    void showAnswer();
    void rebuildCells();
    void applySelection();
    QWidget *assessmentPanel() const;
    QWidget *itemActions();

    ChecklistCardHandlers _handlers;
    Clock &_clock;
    std::optional<ChecklistCardModel> _model;
    std::optional<ChecklistCitationSelection> _selection;
    ChecklistAnchorMap _anchors;
    ChecklistBlurbStream _blurbStream;
    ChecklistBlurb _blurb;
    QVBoxLayout *_column;
    StyledText *_status = nullptr;
    StyledText *_activity = nullptr;
    QPointer<ResearchMarkdown> _answer;
    QWidget *_cellsBox = nullptr;
    QVBoxLayout *_cellsColumn = nullptr;
    QHash<QString, ChecklistEvidenceCell *> _cells;
    int _rebuilds = 0;
};

// What the cards of a run were last handed, apart from the live item's answer and cells.
struct ChecklistCardsShown {
    QString runId;
    QList<ChecklistItem> items;
    std::optional<qint64> liveOrdinal;
    bool itemActions = false;
    bool working = false;
    std::optional<ChecklistCitationSelection> selection;
    bool operator==(const ChecklistCardsShown &) const = default;
};

// Hands a run's cards their models. A streamed token changes only the live item: while all else
// is as `shown`, only the live card is handed its model.
ORVEX_APP_EXPORT void refreshChecklistCards(const QHash<qint64, ChecklistQuestionCard *> &cards,
    ChecklistCardsShown &shown, ChecklistCardsShown now,
    const std::optional<ChecklistLiveItem> &liveItem);

} // namespace orvex
