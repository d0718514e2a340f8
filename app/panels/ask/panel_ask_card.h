#pragma once

#include "app/app_export.h"
#include "app/ask/compass_evidence_view.h"
#include "app/ui/research_markdown.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QProgressBar;
class QVBoxLayout;

namespace orvex {

class AskThread;
class CheckRow;
class KitButton;
class KitTextField;
class PanelAskCoordinator;
class PanelAskEntry;
class StyledText;
struct PanelsScope;

// What the Panels page offers the Ask widgets on its panels: the coordinator, and where the
// selected Ask's thread is opened.
struct PanelAskScope {
    PanelAskCoordinator *coordinator = nullptr;
    std::function<void()> open;
};

// Links of answers go out through the page's confirmed opener.
ORVEX_APP_EXPORT ResearchMarkdownServices panelAskMarkdownServices(const PanelsScope &scope);
// Evidence details drawn as panel evidence; sources go out through the page's confirmed opener.
ORVEX_APP_EXPORT EvidenceChipServices panelAskEvidenceServices(const PanelsScope &scope);

// An Ask widget's card on the panel: the question, where the answer stands and a plain-text
// preview. Pressing it selects the Ask and opens its thread.
class ORVEX_APP_EXPORT PanelAskCard : public QWidget {
    Q_OBJECT
public:
    PanelAskCard(const PanelAskScope &scope, QString tabId, QString widgetId, QString question,
        QWidget *parent = nullptr);

    void refresh();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void open();

    PanelAskScope _scope;
    QString _tabId;
    QString _widgetId;
    QString _question;
    QPointer<PanelAskEntry> _entry;
    StyledText *_title;
    StyledText *_status;
    StyledText *_preview;
    bool _reloaded = false;
};

// The thread of the selected Ask with its follow-up box.
class ORVEX_APP_EXPORT PanelAskInspector : public QWidget {
    Q_OBJECT
public:
    PanelAskInspector(PanelAskCoordinator &coordinator, std::function<void(QString)> openStock,
        EvidenceChipServices evidence, ResearchMarkdownServices markdown, Clock &clock,
        QWidget *parent = nullptr);

    void refresh();

private:
    void send();
    void followEntry();

    QPointer<PanelAskCoordinator> _coordinator;
    QPointer<PanelAskEntry> _entry;
    std::function<void(QString)> _openStock;
    EvidenceChipServices _evidence;
    ResearchMarkdownServices _markdown;
    Clock &_clock;
    StyledText *_error;
    StyledText *_empty;
    AskThread *_thread = nullptr;
    QVBoxLayout *_threadSlot;
    QProgressBar *_loading;
    QWidget *_followUp;
    CheckRow *_useCurrentPanel;
    KitTextField *_field;
    KitButton *_send;
};

} // namespace orvex
