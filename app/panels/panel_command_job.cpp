/*
 * Holds the decisions a queue of panel commands needs: whether two waiting edits may merge,
 * whether their targets still exist, and how a failure or an answer is classified. The functions
 * keep no state and work on the operations, panel state or exception passed in. Operations are
 * loose JSON, so each key is checked for its type before use.
 */
#include "app/panels/panel_command_job.h"

#include "app/core/api_failure.h"
#include "app/core/json_read.h"

namespace orvex {

namespace {

// The text under `key` when it is a string.
std::optional<QString> operationText(const boost::json::object &operation, std::string_view key)
{
    return json::stringAt(operation, key);
}

// An empty id counts as no id, so callers can fall back or skip it.
std::optional<QString> nonEmptyOperationText(
    const boost::json::object &operation, std::string_view key)
{
    auto text = operationText(operation, key);
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The ids of widgets an operation points at: its widget, its anchor and its placement's anchor.
QStringList operationWidgetIds(const boost::json::object &operation)
{
    // One id can be listed twice, which costs just a repeated lookup.
    QStringList ids;
    for (const std::string_view key : {"widget_id", "anchor_id"}) {
        if (auto id = nonEmptyOperationText(operation, key))
            ids << *id;
    }
    if (const boost::json::object *placement = json::objectAt(operation, "placement")) {
        if (auto id = nonEmptyOperationText(*placement, "anchor_id"))
            ids << *id;
    }
    return ids;
}

bool tabHoldsWidget(const PanelTab &tab, const QString &widgetId)
{
    return tab.document().widgetById(widgetId) != nullptr;
}

} // namespace

// Two calls may merge when their keys are equal. An update_table of widget "w2" without its own
// tab, in a job for tab "t1", gives "update_table|t1|w2".
std::optional<QString> panelCoalesceKey(
    const boost::json::array &operations, const std::optional<QString> &jobTab)
{
    // A batch never merges, since a key describes a single operation.
    if (operations.size() != 1 || !operations.front().is_object())
        return std::nullopt;
    const boost::json::object &operation = operations.front().as_object();
    const std::optional<QString> ownTab = operationText(operation, "tab_id");
    // The operation's own tab wins over the job's; with neither, the tab part is empty.
    const QString tab = ownTab.value_or(jobTab.value_or(QString()));
    const QString op = operationText(operation, "op").value_or(QString());
    if (op == u"update_table") {
        if (auto widget = nonEmptyOperationText(operation, "widget_id"))
            return QStringLiteral("update_table|%1|%2").arg(tab, *widget);
    } else if (op == u"rename_tab" && ownTab && !ownTab->isEmpty()) {
        // The job's tab is not enough here: a rename must name its tab itself to get a key.
        return QStringLiteral("rename_tab|") + tab;
    }
    return std::nullopt;
}

// The merge is shallow: a nested object in `newer` replaces the waiting one whole. Keys found just
// in `waiting` stay, so {a:1, b:2} with {b:3} gives {a:1, b:3}.
boost::json::object mergedPanelOperation(
    const boost::json::object &waiting, const boost::json::object &newer)
{
    boost::json::object merged = waiting;
    for (const auto &[key, value] : newer)
        merged[key] = value;
    return merged;
}

// Without a state the answer is false. With no operations, only the job's tab is checked.
bool panelTargetsExist(const PanelState *state, const std::optional<QString> &jobTab,
    const boost::json::array &operations)
{
    if (!state || (jobTab && !state->tabById(*jobTab)))
        return false;
    for (const boost::json::value &item : operations) {
        // An item that is not an object names no target, so it cannot fail the check.
        if (!item.is_object())
            continue;
        const boost::json::object &operation = item.as_object();
        std::optional<QString> tabId = nonEmptyOperationText(operation, "tab_id");
        // A missing or empty "tab_id" falls back to the job's tab.
        if (!tabId)
            tabId = jobTab;
        const PanelTabRef tab = tabId ? state->tabById(*tabId) : nullptr;
        if (tabId && !tab)
            return false;
        for (const QString &widgetId : operationWidgetIds(operation)) {
            // With a known tab the widget must be in that very tab, even if another tab holds it.
            // With no tab, a widget in any tab will do.
            const bool found = tab ? tabHoldsWidget(*tab, widgetId)
                                   : std::any_of(state->tabs().cbegin(), state->tabs().cend(),
                                       [&widgetId](const PanelTabRef &candidate) {
                                           return tabHoldsWidget(*candidate, widgetId);
                                       });
            if (!found)
                return false;
        }
    }
    return true;
}

bool carriesWholePanelValue(const boost::json::array &operations)
{
    return std::any_of(operations.begin(), operations.end(), [](const boost::json::value &item) {
        if (!item.is_object())
            return false;
        // A missing "op" becomes empty text, which matches none of the names.
        const QString op = operationText(item.as_object(), "op").value_or(QString());
        return op == u"update_table" || op == u"update_kill_criteria" || op == u"set_row_layout";
    });
}

bool isPanelTransportError(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to reach the type inside an exception_ptr. It must not be null
        // when rethrown, so null skips to the final false.
        if (error)
            std::rethrow_exception(error);
    } catch (const SessionExpired &) {
        // Handlers are tried in order, so this one has to stay ahead of ApiFailure: an ended
        // session must not be taken for a lost connection.
        return false;
    } catch (const ApiFailure &failure) {
        return !failure.status().has_value();
    } catch (...) {
    }
    return false;
}

QString panelFailureMessage(std::exception_ptr error, const QString &fallback)
{
    const std::optional<QString> message = apiFailureMessage(error);
    // Trimming is just for the blank test; the message is returned with its spaces.
    return message && !message->trimmed().isEmpty() ? *message : fallback;
}

// None covers a null error, an exception of another type and an ApiFailure without a status.
std::optional<int> panelFailureStatus(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure.status();
    } catch (...) {
    }
    return std::nullopt;
}

PanelOutcomeStatus panelOutcomeStatusOf(const QString &answerStatus)
{
    if (answerStatus == u"applied")
        return PanelOutcomeStatus::applied;
    if (answerStatus == u"clarification")
        return PanelOutcomeStatus::clarification;
    // Any unknown status lands here, so conflict and failed never come from this function.
    return PanelOutcomeStatus::unsupported;
}

} // namespace orvex
