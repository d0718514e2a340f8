/*
 * Builds the JSON bodies and the undo path for panel requests, and sorts a failed transmission
 * into time-out or offline. A command body is checked before any key is written, so a bad command
 * throws and leaves no partial body. Prompt tests share one trimming helper, so they agree on what
 * counts as a prompt.
 */
#include "app/panels/panel_command_wire.h"

#include "app/core/api_path.h"

#include <stdexcept>

namespace orvex {

namespace {

boost::json::string jsonText(const QString &text)
{
    // The byte array must stay alive while the string is built from a view of it.
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString trimmedPrompt(const PanelCommand &command)
{
    return command.prompt.trimmed();
}

} // namespace

QString panelClientSourceName(PanelClientSource source)
{
    switch (source) {
    case PanelClientSource::manual:
        return QStringLiteral("manual");
    case PanelClientSource::template_:
        return QStringLiteral("template");
    case PanelClientSource::prompt:
        return QStringLiteral("prompt");
    case PanelClientSource::voice:
        return QStringLiteral("voice");
    case PanelClientSource::pin:
        return QStringLiteral("pin");
    }
    // Reached just for a value outside the enum, as every named source returns above.
    return QStringLiteral("manual");
}

boost::json::object PanelOrigin::toJson() const
{
    return {{"relation", "screen_to_compare"}, {"tab_id", jsonText(tabId)},
        {"widget_id", jsonText(widgetId)}};
}

QString PanelOrigin::toString() const
{
    return QStringLiteral("PanelOrigin(screen_to_compare, %1, %2)").arg(tabId, widgetId);
}

boost::json::object PanelCorrelation::toJson() const
{
    return {{"surface", "voice"}, {"session_ref", jsonText(sessionRef)},
        {"turn_ref", jsonText(turnRef)}};
}

QString PanelCorrelation::toString() const
{
    return QStringLiteral("PanelCorrelation(voice, %1, %2)").arg(sessionRef, turnRef);
}

// A time-out is recognised by its message text, so rewording that message in the request core
// would turn time-outs into offline.
PanelTransportFailure panelsTransportFailure(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        // The request core's time-out is a failure without a status that says it took too long.
        if (!failure.status() && failure.message().contains(u"took too long"))
            return PanelTransportFailure::timeout;
    } catch (...) {
    }
    // Also the answer for a null error, another exception type, or a failure that has a status.
    return PanelTransportFailure::offline;
}

// A prompt of spaces alone counts as none, as in panelCommandBody.
bool isPromptCommand(const PanelCommand &command)
{
    return !trimmedPrompt(command).isEmpty();
}

boost::json::object panelCommandBody(const PanelCommand &command)
{
    const QString prompt = trimmedPrompt(command);
    const bool hasOperations = !command.operations.empty();
    // True when both are present (false == false) or both absent (true == true); exactly one
    // passes.
    if (prompt.isEmpty() == !hasOperations)
        throw std::invalid_argument(kPromptOrOperations.toStdString());
    boost::json::object body;
    body["command_id"] = jsonText(command.commandId);
    body["expected_revision"] = command.expectedRevision;
    // The key is written even without a tab, as an explicit null.
    body["tab_id"] = command.tabId ? boost::json::value(jsonText(*command.tabId)) : nullptr;
    if (!prompt.isEmpty())
        body["prompt"] = jsonText(prompt);
    else
        body["operations"] = command.operations;
    body["client_source"] = jsonText(panelClientSourceName(command.clientSource));
    // Workflow and origin go out with operations alone; for a prompt they are dropped without an
    // error.
    if (prompt.isEmpty()) {
        if (command.workflow)
            body["workflow"] = "compare";
        if (command.origin)
            body["origin"] = command.origin->toJson();
    }
    // Unlike those two, the correlation is sent with either form.
    if (command.correlation)
        body["correlation"] = command.correlation->toJson();
    return body;
}

// The target command is not in the body; it travels in the path from panelUndoPath. The
// "command_id" here is the undo's own.
boost::json::object panelUndoBody(const PanelUndo &undo)
{
    boost::json::object body;
    body["command_id"] = jsonText(undo.commandId);
    body["expected_revision"] = undo.expectedRevision;
    // An unset source compares unequal to voice, so both none and any other source leave the key
    // out.
    if (undo.clientSource == PanelClientSource::voice)
        body["client_source"] = "voice";
    if (undo.correlation)
        body["correlation"] = undo.correlation->toJson();
    return body;
}

QString panelUndoPath(const QString &targetCommandId)
{
    return apiPath(u"/api/v1/panels/commands/{}/undo", {targetCommandId});
}

} // namespace orvex
