/*
 * Holds the decisions of a generation that need no state: what to ask the server for a tab, which
 * article its answer names, and what to tell the user when the request fails. Input that does not
 * fit gives nullopt or a fallback text instead of an exception.
 */
#include "app/markets/wire/orvex_wire_generation.h"

#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "base/task_runner.h"

#include <cmath>

namespace orvex {

// "saved" is a view under another name and "changes" is a type with no view; any other tab name
// goes out unchanged as the view.
OrvexWireTabQuery orvexWireTabQuery(const QString &tab)
{
    if (tab == QLatin1String("saved"))
        return {QStringLiteral("archived"), {}};
    if (tab == QLatin1String("changes"))
        return {{}, QStringLiteral("changes")};
    return {tab, {}};
}

// Accepts the id as a number or as text, so 42, 42.9 and " 42 " all give 42, while "42x" or a
// missing id gives none.
std::optional<qint64> trackedArticleId(const boost::json::object &answer)
{
    const boost::json::value *id = json::find(answer, "article_id");
    std::optional<qint64> value;
    if (!id) {
    } else if (id->is_int64()) {
        value = id->get_int64();
    } else if (id->is_uint64()) {
        // Capped before the cast, since a larger value would turn negative as a qint64.
        value = qint64(std::min<std::uint64_t>(id->get_uint64(), INT64_MAX));
    } else if (id->is_double() && std::isfinite(id->get_double())) {
        value = qint64(std::trunc(id->get_double()));
    } else if (id->is_string()) {
        bool ok = false;
        const qint64 parsed = json::toQString(id->get_string()).trimmed().toLongLong(&ok);
        if (ok)
            value = parsed;
    }
    // Zero and negative ids count as no id, so the caller reports an error instead of tracking an
    // article that cannot turn up.
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

// Rethrows to get the failure's type back, so the pointer must hold an exception.
QString describeGenerationError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &api) {
        const QString &message = api.message();
        const QString trimmed = message.trimmed();
        // A message such as "HTTP 409" carries only the status, so it gives way to the texts
        // below.
        const bool usable = !trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("HTTP "));
        if (api.code() == QLatin1String("orvexwire_generation_disabled"))
            return usable ? message : QStringLiteral("OrvexWire article generation is turned off.");
        if (usable)
            return message;
        // A failure without a status becomes 0 and takes the default, which returns the message as
        // it is, even when empty.
        switch (api.status().value_or(0)) {
        case 409:
            return QStringLiteral(
                "A briefing is already generating. Refresh the feed to check its progress.");
        case 429:
            return QStringLiteral("Rate limited. Please wait before generating another briefing.");
        case 503:
            return QStringLiteral("OrvexWire article generation is currently unavailable.");
        default:
            return message;
        }
    } catch (...) {
        return failureText(std::current_exception());
    }
}

} // namespace orvex
