#pragma once

#include "app/app_export.h"
#include "app/ask/compass_evidence_view.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/ui/research_markdown.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace orvex {

class AskThread;
class AskThreadController;
class CompactDropdown;
class KitButton;
class KitIconButton;
class KitTextField;
class StyledText;

// What the shell hands the rail's Ask tab.
struct CompassInspectorInputs {
    QPointer<CompassSessions> sessions;
    // The panel scope needs both; without them it is not offered.
    QPointer<PanelAskCoordinator> coordinator;
    QPointer<PanelsWorkspaceController> workspace;
    CompassScope pageScope;
    std::function<void(QString symbol)> openStock;
    std::function<void(const QString &address)> openEvidence;
    // Draws an evidence item's data in its detail.
    std::function<QWidget *(const QString &kind, const boost::json::object &data)> evidenceView;
    // Records (a label) or clears (none) the ask box's text as unsaved work.
    std::function<void(const void *owner, std::optional<QString> label)> unsavedWork;
    ResearchMarkdownServices markdown;
};

// The scopes the rail offers, in order: General, the page's ticker and a ticker chosen before
// when Compass is allowed, then This panel when panels are.
ORVEX_APP_EXPORT QList<CompassScope> compassOfferedScopes(bool compassAllowed, bool panelsAllowed,
    const CompassScope &pageScope, const CompassScope &current);

// The rail's Ask tab: the scope drop-down and Sessions, then the Compass conversation with its
// ask box, or the selected panel Ask in the panel scope.
class ORVEX_APP_EXPORT CompassInspector : public QWidget {
    Q_OBJECT
public:
    CompassInspector(CompassInspectorInputs inputs, Clock &clock, QWidget *parent = nullptr);
    ~CompassInspector() override;

    // The page on screen changed: the box empties now, the scope follows after the frame.
    void setPageScope(const CompassScope &scope);
    KitTextField *askBox() const { return _field; }
    // Sends the box's text; a blank text stays where it is.
    void sendFromBox();
    void openSessions();

private:
    bool compassAllowed() const;
    bool panelsAllowed() const;
    bool panelMode() const;
    PanelAskCoordinator *coordinator() const;
    void refresh();
    void rebuildHeader();
    void rebuildBody();
    void refreshCompass();
    void chooseScope(const QVariant &key);
    void followPage();
    std::function<QWidget *(const boost::json::object &item)> evidenceActions();

    CompassInspectorInputs _inputs;
    Clock &_clock;
    QVBoxLayout *_column;
    QWidget *_header = nullptr;
    QWidget *_body = nullptr;
    // What the header and the body were last built for.
    QStringList _builtScopes;
    QString _builtSelected;
    std::optional<bool> _builtPanelMode;
    // The Compass body's parts.
    StyledText *_notice = nullptr;
    QProgressBar *_loading = nullptr;
    StyledText *_empty = nullptr;
    QVBoxLayout *_threadSlot = nullptr;
    AskThread *_thread = nullptr;
    QPointer<AskThreadController> _threadController;
    KitTextField *_field = nullptr;
    KitButton *_send = nullptr;
    QString _builtInputs;
    std::exception_ptr _builtError;
};

} // namespace orvex
