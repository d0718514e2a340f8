#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"
#include "app/panels/panel_state.h"

#include <QString>
#include <boost/json.hpp>

#include <exception>
#include <optional>

namespace orvex {

// Where a command comes from; sent as its name.
enum class PanelClientSource { manual, template_, prompt, voice, pin };
ORVEX_APP_EXPORT QString panelClientSourceName(PanelClientSource source);

enum class PanelWorkflow { compare };

// The widget a new panel was made from.
struct ORVEX_APP_EXPORT PanelOrigin {
    QString tabId;
    QString widgetId;

    boost::json::object toJson() const;
    QString toString() const;
    bool operator==(const PanelOrigin &) const = default;
};

// Ties a command to one spoken turn of the voice assistant.
struct ORVEX_APP_EXPORT PanelCorrelation {
    QString sessionRef;
    QString turnRef;

    boost::json::object toJson() const;
    QString toString() const;
    bool operator==(const PanelCorrelation &) const = default;
};

// What a workspace read gives: a state, or word that the one held is still current.
struct PanelStateRead {
    bool notModified = false;
    // None exactly when not modified.
    PanelStateRef state;
    // The tag to send with the next read.
    std::optional<QString> etag;
};

enum class PanelTransportFailure { timeout, offline };

// The failure left after the last transmission of a command: a time-out, or no answer at all.
ORVEX_APP_EXPORT PanelTransportFailure panelsTransportFailure(std::exception_ptr error);

// One command as sent: either a prompt or operations, never both.
struct PanelCommand {
    QString commandId;
    qint64 expectedRevision = 0;
    // None: no tab is known; sent as null.
    std::optional<QString> tabId;
    PanelClientSource clientSource = PanelClientSource::manual;
    boost::json::array operations;
    std::optional<PanelWorkflow> workflow;
    std::optional<PanelOrigin> origin;
    QString prompt;
    std::optional<PanelCorrelation> correlation;
};

// An undo of the command recorded as `targetCommandId`.
struct PanelUndo {
    QString targetCommandId;
    // The undo's own id.
    QString commandId;
    // Only the voice assistant names itself.
    std::optional<PanelClientSource> clientSource;
    std::optional<PanelCorrelation> correlation;
    qint64 expectedRevision = 0;
};

inline const QString kPromptOrOperations
    = QStringLiteral("Send a prompt or operations, not both or neither.");

// The command's body, keys in the order the server reads them; throws std::invalid_argument
// (kPromptOrOperations) for both a prompt and operations or neither.
ORVEX_APP_EXPORT boost::json::object panelCommandBody(const PanelCommand &command);
// Whether the command carries a prompt (its operations are then not sent).
ORVEX_APP_EXPORT bool isPromptCommand(const PanelCommand &command);
ORVEX_APP_EXPORT boost::json::object panelUndoBody(const PanelUndo &undo);
ORVEX_APP_EXPORT QString panelUndoPath(const QString &targetCommandId);

} // namespace orvex
