/*
 * Builds failed outcomes from a message, leaving other fields at their defaults, and makes new
 * command ids.
 */
#include "app/panels/panel_command_outcome.h"

#include "app/core/random_uuid.h"

namespace orvex {

PanelCommandOutcome PanelCommandOutcome::failure(QString message)
{
    PanelCommandOutcome outcome;
    outcome.message = std::move(message);
    return outcome;
}

QString newPanelCommandId()
{
    return randomUuid();
}

} // namespace orvex
