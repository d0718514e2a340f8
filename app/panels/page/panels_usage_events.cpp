/*
 * Turns what happens on the Panels page into usage events and passes them to the reporter it owns.
 * Opened panels and viewed widgets are recorded directly, while command outcomes are filtered
 * first. On destruction the reporter is handed to a task that sends what is left.
 */
#include "app/panels/page/panels_usage_events.h"

#include "app/core/client_events.h"
#include "app/panels/panel_command_outcome.h"
#include "app/panels/panel_command_wire.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

bool hasOperation(const boost::json::array &operations, std::string_view op)
{
    for (const boost::json::value &operation : operations) {
        // Entries that are not objects, or whose op is missing or not a string, are passed over.
        const auto *object = operation.if_object();
        const auto *name = object ? object->if_contains("op") : nullptr;
        if (name && name->is_string() && name->as_string() == op)
            return true;
    }
    return false;
}

QString transportFailureName(PanelTransportFailure failure)
{
    return failure == PanelTransportFailure::timeout ? QStringLiteral("timeout")
                                                     : QStringLiteral("offline");
}

// Sends what the reporter holds, then lets it go.
QCoro::Task<> flushAndDispose(std::unique_ptr<ClientEventsReporter> reporter)
{
    co_await reporter->flushOnExit();
    reporter->dispose();
}

} // namespace

// The first match wins, so the order of the tests matters: operations with both
// create_kill_criteria and create_table count as "thesis", and those with none of the three as
// "blank".
QString panelTemplateKind(const boost::json::array &operations)
{
    if (hasOperation(operations, "create_screen_definition"))
        return QStringLiteral("screen");
    if (hasOperation(operations, "create_kill_criteria"))
        return QStringLiteral("thesis");
    if (hasOperation(operations, "create_table"))
        return QStringLiteral("compare");
    return QStringLiteral("blank");
}

PanelsUsageEvents::PanelsUsageEvents(std::unique_ptr<ClientEventsReporter> reporter)
    : _reporter(std::move(reporter))
{
}

PanelsUsageEvents::~PanelsUsageEvents()
{
    // The task takes over the reporter, which can therefore finish sending after this object is
    // gone.
    spawn(flushAndDispose(std::move(_reporter)), ignoreFailure);
}

void PanelsUsageEvents::panelOpened()
{
    _reporter->record(QStringLiteral("panel_opened"), {{"source", "tab_switch"}});
}

void PanelsUsageEvents::widgetViewed(const QString &type, qint64 visibleMs)
{
    _reporter->record(QStringLiteral("widget_viewed"),
        {{"kind", viewedWidgetKind(type).toStdString()}, {"visible_ms", visibleMs}});
}

void PanelsUsageEvents::commandEnded(
    const PanelCommandOutcome &outcome, const std::optional<QString> &signedIn)
{
    // A failure counts only if it is retryable, has a command id and a transport cause, and
    // belongs to the account now signed in. A missing account never matches.
    if (outcome.status == PanelOutcomeStatus::failed && outcome.retryable
        && outcome.attemptedCommandId && outcome.transportFailure && outcome.account
        && outcome.account == signedIn) {
        // The set of reported ids is emptied when full to bound its size. A command reported
        // before that can then be reported once more.
        if (_reportedFailures.size() >= kReportedFailures)
            _reportedFailures.clear();
        // A retry that fails under the same command id is not counted again.
        if (!_reportedFailures.contains(*outcome.attemptedCommandId)) {
            _reportedFailures.insert(*outcome.attemptedCommandId);
            _reporter->record(QStringLiteral("command_transport_failed"),
                {{"command", outcome.attemptedCommandId->toStdString()},
                    {"failure", transportFailureName(*outcome.transportFailure).toStdString()},
                    {"via", panelClientSourceName(outcome.source).toStdString()}});
        }
    }
    if (outcome.status == PanelOutcomeStatus::applied
        && outcome.source == PanelClientSource::template_)
        _reporter->record(QStringLiteral("template_used"),
            {{"template", panelTemplateKind(outcome.operations).toStdString()}});
}

} // namespace orvex
