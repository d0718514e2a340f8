#pragma once

#include "app/app_export.h"
#include "app/research/history/orvex_research_generation_availability.h"
#include "app/research/history/orvex_research_history_pane.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace orvex {

class KitButton;
class OrvexResearchController;
class OrvexResearchHistoryController;
class StyledText;

// The run history beside the selected run's pane on a wide window, above it on a narrow one,
// where a toolbar hides the history once a run is selected and brings it back.
class ORVEX_APP_EXPORT OrvexResearchWorkspace : public QWidget {
    Q_OBJECT
public:
    using Callbacks = OrvexResearchHistoryPane::Callbacks;

    // `detail` is the selected run's pane; the workspace keeps it across layouts.
    OrvexResearchWorkspace(OrvexResearchHistoryController &history, OrvexResearchController &run,
        OrvexResearchGenerationAvailability availability, Callbacks callbacks, QWidget *detail,
        QWidget *parent = nullptr);

    void setAvailability(OrvexResearchGenerationAvailability availability);
    bool isWide() const { return _wide.value_or(false); }
    bool historyOpen() const { return _historyOpen; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);
    OrvexResearchHistoryPane *makeHistoryPane(bool narrow);
    QWidget *buildNarrowToolbar();
    void refresh();

    QPointer<OrvexResearchHistoryController> _history;
    QPointer<OrvexResearchController> _run;
    OrvexResearchGenerationAvailability _availability;
    Callbacks _callbacks;
    QWidget *_detail;
    std::optional<bool> _wide;
    bool _historyOpen = false;
    QBoxLayout *_root;
    QWidget *_body = nullptr;
    // Parts of the narrow layout; none while wide.
    QBoxLayout *_narrowColumn = nullptr;
    OrvexResearchHistoryPane *_historyPane = nullptr;
    QWidget *_historyDivider = nullptr;
    KitButton *_toggle = nullptr;
    StyledText *_title = nullptr;
    StyledText *_status = nullptr;
    KitButton *_compare = nullptr;
};

} // namespace orvex
