#include "sample_backend/inbox_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/per_user.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QSet>

#include <memory>

namespace orvex::sample {

namespace {

constexpr qint64 kOrdinaryAlerts = 120;
constexpr qint64 kOtherAlerts = 3;
constexpr qint64 kUnreadAlerts = 5;
constexpr std::size_t kMarkLimit = 500;

struct Inbox {
    std::vector<boost::json::object> alerts; // newest (highest id) first
};

boost::json::object alert(qint64 id, qint64 newestId, QDate day)
{
    const auto &companies = SampleUniverse::instance().companies();
    const SampleCompany &company = companies[std::size_t(id) % companies.size()];
    const double move = 2.0 + double((id * 37) % 50) / 10.0;
    const QString percent = percentText(id % 2 ? move : -move);
    struct Kind {
        const char *kind;
        QString title;
        QString body;
    };
    const Kind kinds[] = {
        {"price_move", QStringLiteral("%1 moved %2").arg(company.symbol, percent),
            QStringLiteral("%1 moved %2 in one session.").arg(company.name, percent)},
        {"all_time_high", QStringLiteral("%1 reached an all-time high").arg(company.symbol),
            QStringLiteral("%1 closed above every earlier close.").arg(company.name)},
        {"week52_high", QStringLiteral("%1 set a 52-week high").arg(company.symbol),
            QStringLiteral("%1 closed at its highest level in a year.").arg(company.name)},
        {"week52_low", QStringLiteral("%1 set a 52-week low").arg(company.symbol),
            QStringLiteral("%1 closed at its lowest level in a year.").arg(company.name)},
        {"transcript_analysis_done",
            QStringLiteral("Earnings call analysis ready for %1").arg(company.symbol),
            QStringLiteral("The analysis of the latest %1 call is ready.").arg(company.name)},
    };
    const Kind &kind = kinds[std::size_t(id) % std::size(kinds)];
    const QDateTime created = easternTime(day, 16, 0).addSecs(-2 * 3600 * (newestId - id));
    return {{"id", id}, {"kind", kind.kind}, {"title", jsonString(kind.title)},
        {"body", jsonString(kind.body)}, {"symbol", jsonString(company.symbol)},
        {"link", jsonString(QStringLiteral("/stock/%1").arg(company.symbol))}, {"web_url", nullptr},
        {"created_at", isoUtc(created)},
        {"read_at",
            newestId - id < kUnreadAlerts ? boost::json::value(nullptr)
                                          : boost::json::value(isoUtc(created.addSecs(3600)))}};
}

// The alerts of the sample day the user first opened the inbox on.
Inbox startingInbox(const QString &userId, QDate day)
{
    const qint64 count
        = userId == QLatin1String(SampleAccounts::kOrdinaryUserId) ? kOrdinaryAlerts : kOtherAlerts;
    Inbox inbox;
    for (qint64 id = count; id >= 1; --id)
        inbox.alerts.push_back(alert(id, count, day));
    return inbox;
}

bool unread(const boost::json::object &alert)
{
    return alert.at("read_at").is_null();
}

HttpResponse page(const Inbox &inbox, const HttpRequest &request)
{
    const std::optional<qint64> limit = queryNumber(request, QStringLiteral("limit"), 50, 1, 100);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const std::optional<qint64> before = queryNumber(request, QStringLiteral("before"),
        std::numeric_limits<qint64>::max(), 1, std::numeric_limits<qint64>::max());
    if (!before)
        return badQuery(QStringLiteral("before"));
    boost::json::array items;
    bool older = false;
    for (const boost::json::object &alert : inbox.alerts) {
        if (alert.at("id").as_int64() >= *before)
            continue;
        if (qint64(items.size()) == *limit) {
            older = true;
            break;
        }
        items.push_back(alert);
    }
    const boost::json::value next
        = older ? items.back().as_object().at("id") : boost::json::value(nullptr);
    return HttpResponse::json(
        boost::json::object {{"items", std::move(items)}, {"next_before", next}});
}

// The ids a read mark covers, or the answer refusing the body.
std::variant<std::function<bool(qint64)>, HttpResponse> markedBy(const HttpRequest &request)
{
    const std::optional<boost::json::object> body = objectBody(request);
    if (!body)
        return invalidRequest(QStringLiteral("Say which alerts to mark as read."));
    const auto positive
        = [](const boost::json::value &value) { return value.is_int64() && value.as_int64() > 0; };
    if (const auto *all = body->if_contains("all"); all && all->is_bool() && all->get_bool()) {
        const auto *upTo = body->if_contains("up_to_id");
        if (upTo && !upTo->is_null() && !positive(*upTo))
            return invalidRequest(QStringLiteral("up_to_id must be a positive whole number."));
        const qint64 last
            = upTo && !upTo->is_null() ? upTo->as_int64() : std::numeric_limits<qint64>::max();
        return [last](qint64 id) { return id <= last; };
    }
    const auto *ids = body->if_contains("ids");
    if (!ids || !ids->is_array() || ids->as_array().size() > kMarkLimit
        || !std::all_of(ids->as_array().begin(), ids->as_array().end(), positive))
        return invalidRequest(QStringLiteral("ids must be a list of at most 500 alert ids."));
    QSet<qint64> chosen;
    for (const boost::json::value &id : ids->as_array())
        chosen.insert(id.as_int64());
    return [chosen](qint64 id) { return chosen.contains(id); };
}

} // namespace

void installInboxRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    auto inboxes = std::make_shared<PerUser<Inbox>>(
        [&clock](const QString &user) { return startingInbox(user, clock.day()); });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/inbox"),
        [inboxes](const HttpRequest &request, const QString &user) {
            return page((*inboxes)[user], request);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/inbox/unread-count"),
        [inboxes](const HttpRequest &, const QString &user) {
            const Inbox &inbox = (*inboxes)[user];
            const auto count = std::count_if(inbox.alerts.begin(), inbox.alerts.end(), unread);
            const qint64 newest
                = inbox.alerts.empty() ? 0 : inbox.alerts.front().at("id").as_int64();
            return HttpResponse::json(
                boost::json::object {{"count", qint64(count)}, {"newest_id", newest}});
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/inbox/read"),
        [inboxes, &clock](const HttpRequest &request, const QString &user) {
            auto marked = markedBy(request);
            if (auto *refusal = std::get_if<HttpResponse>(&marked))
                return *refusal;
            const auto &covers = std::get<std::function<bool(qint64)>>(marked);
            const std::string now = isoUtc(clock.now());
            qint64 updated = 0;
            for (boost::json::object &alert : (*inboxes)[user].alerts) {
                if (unread(alert) && covers(alert.at("id").as_int64())) {
                    alert["read_at"] = now;
                    ++updated;
                }
            }
            return HttpResponse::json(boost::json::object {{"updated", updated}});
        });
}

} // namespace orvex::sample
