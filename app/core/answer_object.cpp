/*
 * Parses a body and gives callers an object whatever the JSON root is.
 */
#include "app/core/answer_object.h"

#include "app/core/json_read.h"

namespace orvex::json {

std::optional<Object> answerObject(std::string_view body)
{
    std::optional<Value> parsed = parse(body);
    if (!parsed)
        return std::nullopt;
    if (parsed->is_object())
        return std::move(parsed->get_object());
    Object wrapped;
    // std::move only casts, so is_array() still sees the value intact in either evaluation order.
    wrapped.emplace(parsed->is_array() ? "data" : "value", std::move(*parsed));
    return wrapped;
}

} // namespace orvex::json
