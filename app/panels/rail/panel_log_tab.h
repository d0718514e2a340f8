#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/ui/palette.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvex {

class KitButton;
class StyledText;
class PanelsWorkspaceController;

struct TurnToneColors {
    QColor foreground;
    QColor background;
};
ORVEX_APP_EXPORT TurnToneColors turnToneColors(PanelTurnTone tone);
ORVEX_APP_EXPORT ColorGetter turnToneForeground(PanelTurnTone tone);

// One chip per option; without an action they show disabled.
class ORVEX_APP_EXPORT PanelChoiceChips : public QWidget {
    Q_OBJECT
public:
    PanelChoiceChips(const QList<PanelChoice> &options,
        std::function<void(const PanelChoice &)> choose, const QString &keyPrefix,
        QWidget *parent = nullptr);
};

// The actions a turn row offers; only the newest turn has any but Undo.
struct PanelTurnActions {
    bool undo = false;
    bool retry = false;
    bool runAgain = false;
    bool chips = false;
    bool enabled = true;
    bool operator==(const PanelTurnActions &) const = default;
};

// What the Log tab does when a row's button is pressed.
struct PanelLogCallbacks {
    std::function<void(const PanelChoice &)> choose;
    std::function<void()> undo;
    std::function<void()> retry;
    std::function<void(const PanelPromptTurn &)> runAgain;
};

// The turns of one conversation, oldest first. Rows are kept by turn id, so a new turn or a
// settled one touches only its own row.
class ORVEX_APP_EXPORT PanelLogList : public QWidget {
    Q_OBJECT
public:
    explicit PanelLogList(PanelLogCallbacks callbacks, QWidget *parent = nullptr);

    // `actionsOf` gives each turn's actions, with the turn's index.
    void setTurns(const QList<PanelPromptTurn> &turns, const QDateTime &now,
        const std::function<PanelTurnActions(const PanelPromptTurn &, bool newest)> &actionsOf);
    int rowCount() const { return int(_rows.size()); }

private:
    class Row;
    PanelLogCallbacks _callbacks;
    QVBoxLayout *_column;
    QHash<QString, Row *> _rows;
    QList<Row *> _order;
};

// The Log tab of the rail: the active panel's conversation with Undo, Retry and Run again.
class ORVEX_APP_EXPORT PanelLogTab : public QWidget {
    Q_OBJECT
public:
    PanelLogTab(PanelsWorkspaceController &workspace, PanelConversationController &conversation,
        Clock &clock, QWidget *parent = nullptr);

private:
    void refresh();
    void scheduleSync();

    QPointer<PanelsWorkspaceController> _workspace;
    QPointer<PanelConversationController> _conversation;
    Clock &_clock;
    QVBoxLayout *_column;
    QLabel *_noPanel;
    QWidget *_header;
    StyledText *_title;
    QWidget *_loadingRing;
    QWidget *_errorRow;
    QLabel *_errorText;
    KitButton *_reload;
    QWidget *_empty;
    QScrollArea *_scroll;
    PanelLogList *_list;
    QString _followKey;
    bool _syncQueued = false;
};

} // namespace orvex
