#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"
#include "app/panels/panel_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// A choice the server offers when it needs the user to clarify a request.
struct PanelChoice {
    QString label;
    QString prompt;

    static QList<PanelChoice> listFrom(const panel_json::Value *value);
};

// The answer of a command or an undo.
struct ORVEX_APP_EXPORT PanelCommandResponse {
    inline static const QString kMissingState
        = QStringLiteral("A Panels command response needs a state.");

    PanelStateRef state;
    QString status;
    QString message;
    // The id under which the server recorded the command: what an undo reverts.
    QString commandId;
    bool showAlerts = false;
    QList<PanelChoice> options;
    bool canUndo = false;
    std::optional<QString> focusWidgetId;
    QStringList createdAskIds;
    panel_json::ObjectRef capabilityGap;

    // Throws PanelFormatFailure when the answer carries no state object.
    static PanelCommandResponse fromJson(const panel_json::ObjectRef &json);
};

// One entry of a panel's conversation.
struct ORVEX_APP_EXPORT PanelPromptTurn {
    QString id;
    QString prompt;
    QString message;
    QString status;
    QList<PanelChoice> options;
    std::optional<QDateTime> createdAt;

    static PanelPromptTurn fromJson(const panel_json::Object &json);
};

// One hit of the ticker search.
struct ORVEX_APP_EXPORT PanelTickerMatch {
    QString symbol;
    QString name;
    QString type;

    bool isFund() const { return type == u"etf" || type == u"fund"; }
    static PanelTickerMatch fromJson(const panel_json::Object &json);
};

} // namespace orvex
