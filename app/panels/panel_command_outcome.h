#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/panel_command_wire.h"

#include <QString>
#include <boost/json.hpp>

#include <memory>
#include <optional>

namespace orvex {

// What every call gets once the workspace has been disposed.
inline const QString kPanelsClosed = QStringLiteral("Panels was closed.");

enum class PanelOutcomeStatus { applied, clarification, unsupported, conflict, failed };

// How one call to change the panels ended: what to show, and what the call asked for.
struct ORVEX_APP_EXPORT PanelCommandOutcome {
    PanelOutcomeStatus status = PanelOutcomeStatus::failed;
    QString message;
    // The answer that landed, when one did.
    std::shared_ptr<const PanelCommandResponse> response;
    QString prompt;
    boost::json::array operations;
    std::optional<QString> tabId;
    PanelClientSource source = PanelClientSource::manual;
    // For a retryable failure: the id its retry sends again, and how the sends failed.
    std::optional<QString> attemptedCommandId;
    std::optional<PanelTransportFailure> transportFailure;
    // The signed-in user's id when the call was made.
    std::optional<QString> account;
    bool retryable = false;

    // A failure that was never sent: nothing but the message.
    static PanelCommandOutcome failure(QString message);
};

// A new command id: a random version-4 UUID in lowercase.
ORVEX_APP_EXPORT QString newPanelCommandId();

} // namespace orvex
