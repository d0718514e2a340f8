#include "app/alerts/inbox_models.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

// A JSON number greater than 0, truncated; text does not count.
std::optional<qint64> positive(const json::Object &object, std::string_view key)
{
    const std::optional<qint64> value = endpoints::count(json::find(object, key));
    return value && *value > 0 ? value : std::nullopt;
}

std::optional<DateTimeText> timeAt(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    return readDateTimeText(value ? textForm(*value) : QString());
}

std::optional<QString> nonEmpty(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

} // namespace

std::optional<InboxAlert> InboxAlert::tryParse(const boost::json::value &row)
{
    const json::Object *object = row.if_object();
    if (!object)
        return std::nullopt;
    const std::optional<qint64> id = positive(*object, "id");
    const json::Value *title = object->if_contains("title");
    const std::optional<DateTimeText> createdAt = timeAt(*object, "created_at");
    if (!id || !title || !title->is_string() || !createdAt)
        return std::nullopt;
    return InboxAlert {
        .id = *id,
        .title = json::toQString(title->get_string()),
        .createdAt = *createdAt,
        .kind = nonEmpty(*object, "kind").value_or(QString()),
        .body = nonEmpty(*object, "body").value_or(QString()),
        .symbol = nonEmpty(*object, "symbol"),
        .link = nonEmpty(*object, "link").value_or(QString()),
        .webUrl = nonEmpty(*object, "web_url"),
        .readAt = timeAt(*object, "read_at"),
    };
}

InboxAlert InboxAlert::asRead(const QDateTime &at) const
{
    InboxAlert copy = *this;
    copy.readAt = writtenInUtc(at);
    return copy;
}

InboxPage InboxPage::fromJson(const boost::json::object &answer)
{
    InboxPage page;
    if (const json::Value *items = json::find(answer, "items"); items && items->is_array()) {
        for (const json::Value &row : items->get_array()) {
            if (std::optional<InboxAlert> alert = InboxAlert::tryParse(row))
                page.items.append(std::move(*alert));
        }
    }
    page.nextBefore = positive(answer, "next_before");
    return page;
}

InboxUnread InboxUnread::fromJson(const boost::json::object &answer)
{
    return InboxUnread {
        .count = positive(answer, "count").value_or(0),
        .newestId = positive(answer, "newest_id").value_or(0),
    };
}

} // namespace orvex
