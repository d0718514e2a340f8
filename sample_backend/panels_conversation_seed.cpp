/*
 * Fills the conversation of the workspace's active tab with four fixed turns, one for each of the
 * statuses applied, error, conflict and clarification.
 */
#include "sample_backend/panels_conversation_seed.h"

#include "sample_backend/panels_workspace.h"

namespace orvex::sample {

namespace {

boost::json::object turn(const QString &id, const char *prompt, const char *message,
    const char *status, boost::json::array options, const char *at)
{
    return {{"id", panelJsonText(id)}, {"prompt", prompt}, {"message", message}, {"status", status},
        {"options", std::move(options)}, {"created_at", at}};
}

} // namespace

void seedPanelConversations(PanelsWorkspace &workspace)
{
    // Read at the time of the call, so the active tab must be set before the conversation is
    // seeded.
    const QString tabId = workspace.activeTabId;
    const QString prefix = QStringLiteral("seed-turn-");
    // Replaces what the tab had, so seeding twice still leaves four turns. They run from oldest to
    // newest, ten minutes apart, and only the clarification carries options.
    workspace.conversation[tabId] = {
        turn(prefix + u'1', "add CDRW", "Added CDRW.", "applied", {}, "2024-01-02T09:00:00Z"),
        turn(prefix + u'2', "remove everything risky",
            "That request could not be run: the panel service timed out.", "error", {},
            "2024-01-02T09:10:00Z"),
        turn(prefix + u'3', "rename the chart", "The panel changed on another device first.",
            "conflict", {}, "2024-01-02T09:20:00Z"),
        turn(prefix + u'4', "sort the table", "Which column should I sort by?", "clarification",
            {boost::json::object {{"label", "Price"}, {"prompt", "sort by Price"}},
                boost::json::object {{"label", "Market cap"}, {"prompt", "sort by Market cap"}}},
            "2024-01-02T09:30:00Z"),
    };
}

} // namespace orvex::sample
