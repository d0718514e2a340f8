/*
 * Reads inbox pages and the unread count into typed models, and posts read marks built from an
 * InboxReadMarks. Request failures pass through to the caller.
 */
#include "app/core/endpoints/inbox_endpoints.h"

#include "app/models/reading_rules.h"

namespace orvex::endpoints {

namespace {

boost::json::object readMarksBody(const InboxReadMarks &marks)
{
    if (marks.all) {
        // `ids` is ignored here. The bound is sent even when absent: 120 gives "up_to_id": 120, no
        // value gives an explicit null.
        return {{"all", true},
            {"up_to_id", marks.upToId ? boost::json::value(*marks.upToId) : nullptr}};
    }
    // `upToId` is ignored on this branch, and an empty list still sends an empty "ids" array.
    boost::json::array ids;
    for (const qint64 id : marks.ids)
        ids.push_back(id);
    return {{"ids", std::move(ids)}};
}

} // namespace

QCoro::Task<InboxPage> inbox(OrvexApi &api, std::optional<qint64> before)
{
    QueryItems query {{QStringLiteral("limit"), QStringLiteral("50")}};
    if (before)
        query.append({QStringLiteral("before"), QString::number(*before)});
    QCoro::Task<boost::json::object> asking
        = api.get(QStringLiteral("/api/v1/inbox"), {.query = std::move(query)});
    co_return InboxPage::fromJson(co_await std::move(asking));
}

QCoro::Task<InboxUnread> inboxUnreadCount(OrvexApi &api)
{
    QCoro::Task<boost::json::object> asking = api.get(QStringLiteral("/api/v1/inbox/unread-count"));
    co_return InboxUnread::fromJson(co_await std::move(asking));
}

QCoro::Task<qint64> markInboxRead(OrvexApi &api, InboxReadMarks marks)
{
    QCoro::Task<boost::json::object> sending
        = api.post(QStringLiteral("/api/v1/inbox/read"), {.body = readMarksBody(marks)});
    const boost::json::object answer = co_await std::move(sending);
    const auto found = answer.find("updated");
    // A missing "updated" is passed on as a null pointer, and a count that cannot be read becomes
    // 0.
    co_return count(found == answer.end() ? nullptr : &found->value()).value_or(0);
}

} // namespace orvex::endpoints
