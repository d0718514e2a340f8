/*
 * Keeps the single instance as a direct child of the hub, which therefore owns it and is searched
 * before one is made.
 */
#include "app/shared/panel_voice_actions.h"

#include "app/shared/shell_commands.h"

namespace orvex {

PanelVoiceActions &PanelVoiceActions::of(ShellCommands &commands)
{
    if (auto *found
        = commands.findChild<PanelVoiceActions *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new PanelVoiceActions(&commands);
}

} // namespace orvex

#include "moc_panel_voice_actions.cpp"
