/*
 * Reads server answers, conversation entries and ticker hits from JSON. Only a missing state is
 * fatal to an answer here; other fields use the tolerant readers of panel_json.
 */
#include "app/panels/panel_command_response.h"

namespace orvex {

using namespace panel_json;

// Entries that are not objects are dropped, but a choice lacking a label or prompt is kept with
// the reader's fallback text.
QList<PanelChoice> PanelChoice::listFrom(const Value *value)
{
    QList<PanelChoice> choices;
    for (const Object *choice : _jsonList(value))
        choices.append({text(*choice, "label"), text(*choice, "prompt")});
    return choices;
}

// `json` is dereferenced at once, so it must not be null.
PanelCommandResponse PanelCommandResponse::fromJson(const ObjectRef &json)
{
    const Value *state = at(*json, "state");
    // An explicit null state is rejected too, since `at` reports it as absent.
    if (!state || !state->is_object())
        throw PanelFormatFailure(kMissingState);
    const Object &fields = *json;
    return {
        .state = PanelState::fromJson(alias(json, state->get_object())),
        .status = text(fields, "status"),
        .message = text(fields, "message"),
        .commandId = text(fields, "command_id"),
        .showAlerts = flag(fields, "show_alerts"),
        .options = PanelChoice::listFrom(at(fields, "options")),
        .canUndo = flag(fields, "can_undo"),
        .focusWidgetId = textOrNull(fields, "focus_widget_id"),
        .createdAskIds = _strings(at(fields, "created_ask_ids")),
        .capabilityGap = objectRefAt(json, "capability_gap"),
    };
}

PanelPromptTurn PanelPromptTurn::fromJson(const Object &json)
{
    return {
        .id = text(json, "id"),
        .prompt = text(json, "prompt"),
        .message = text(json, "message"),
        .status = text(json, "status"),
        .options = PanelChoice::listFrom(at(json, "options")),
        .createdAt = _time(at(json, "created_at")),
    };
}

PanelTickerMatch PanelTickerMatch::fromJson(const Object &json)
{
    // Upper case gives "spy" and "SPY" the same symbol; the type keeps its case, which isFund
    // compares exactly.
    return {text(json, "symbol").toUpper(), text(json, "name"), text(json, "type")};
}

} // namespace orvex
