/*
 * Serves a sample alert inbox for each user: pages of alerts, the number unread, and marks that
 * set them read. An alert's text is worked out from its id, so the same id gives the same text. A
 * user's inbox is built at first use and then kept; the routes reach it through inboxOf(), which
 * first adds the alerts that fell due in the meantime. The trickle interval and the faults are
 * properties on the backend, looked up again on each request, so a change works from the next one.
 */
#include "sample_backend/inbox_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/per_user.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QElapsedTimer>
#include <QSet>

#include <memory>

namespace orvex::sample {

namespace {

constexpr qint64 kOrdinaryAlerts = 150;
constexpr qint64 kOtherAlerts = 3;
// More than kOtherAlerts, so the users with 3 alerts start with all of them unread.
constexpr qint64 kUnreadAlerts = 5;
// The refusal in markedBy() spells this number out; change both together.
constexpr std::size_t kMarkLimit = 500;
// 150 alerts 200 minutes apart reach back three weeks.
constexpr qint64 kSpacingSecs = 200 * 60;
constexpr char kTrickleProperty[] = "inboxTrickleMs";
constexpr char kFaultsProperty[] = "inboxFaults";

struct Inbox {
    std::vector<boost::json::object> alerts; // newest (highest id) first
    QDateTime openedAt;
    // The sample's market clock stands still: new alerts come with the time that really passed.
    QElapsedTimer sinceOpened;
    qint64 trickled = 0;
};

boost::json::value textOrNull(const QString &text)
{
    return text.isEmpty() ? boost::json::value(nullptr) : boost::json::value(jsonString(text));
}

boost::json::object alert(qint64 id, const QDateTime &created, bool unread)
{
    const auto &companies = SampleUniverse::instance().companies();
    const SampleCompany &company = companies[std::size_t(id) % companies.size()];
    const QString &symbol = company.symbol;
    // From 2.0 to 6.9, up for odd ids and down for even ones: id 150 gives 5550 % 50 = 0, so -2.0.
    const double move = 2.0 + double((id * 37) % 50) / 10.0;
    const QString percent = percentText(id % 2 ? move : -move);
    struct Kind {
        const char *kind;
        QString title;
        QString body;
        QString symbol;
        QString link;
        QString webUrl;
    };
    const QString stockLink = QStringLiteral("/stock/%1").arg(symbol);
    // By id, so that the newest of the sample is a price move.
    const Kind kinds[] = {
        {"week52_high", QStringLiteral("%1 set a 52-week high").arg(symbol),
            QStringLiteral("%1 closed at its highest level in a year.").arg(company.name), symbol,
            stockLink, {}},
        {"transcript_analysis_done",
            QStringLiteral("Earnings call analysis ready for %1").arg(symbol),
            QStringLiteral("The analysis of the latest %1 call is ready.").arg(company.name),
            symbol, stockLink,
            QStringLiteral("https://orvextolvin.example/transcripts/%1").arg(symbol)},
        {"week52_low", QStringLiteral("%1 set a 52-week low").arg(symbol),
            QStringLiteral("%1 closed at its lowest level in a year.").arg(company.name), symbol,
            stockLink, {}},
        {"task_completed", QStringLiteral("Your research report on %1 is ready").arg(symbol),
            QStringLiteral("Open it to read the verdict, the risks and the sources."), symbol,
            QStringLiteral("/orvexresearch"), {}},
        {"all_time_high", QStringLiteral("%1 reached an all-time high").arg(symbol),
            QStringLiteral("%1 closed above every earlier close.").arg(company.name), symbol,
            stockLink, {}},
        {"panel_event", QStringLiteral("%1 Price > %2").arg(symbol).arg(50 + id % 40),
            QStringLiteral("%1 traded above your panel's threshold.").arg(symbol), symbol,
            QStringLiteral("/panels"), {}},
        {"price_move", QStringLiteral("%1 moved %2").arg(symbol, percent),
            QStringLiteral("%1 moved %2 in one session.").arg(company.name, percent), symbol,
            stockLink, {}},
        {"task_failed", QStringLiteral("A research task stopped"),
            QStringLiteral("The task could not finish. Nothing was charged."), {}, {}, {}},
    };
    // Id 150 picks entry 6, the price move. Adding or moving a kind, or changing kOrdinaryAlerts,
    // can change which kind comes first.
    const Kind &kind = kinds[std::size_t(id) % std::size(kinds)];
    return {{"id", id}, {"kind", kind.kind}, {"title", jsonString(kind.title)},
        {"body", jsonString(kind.body)}, {"symbol", textOrNull(kind.symbol)},
        {"link", jsonString(kind.link)}, {"web_url", textOrNull(kind.webUrl)},
        {"created_at", isoUtc(created)},
        {"read_at",
            unread ? boost::json::value(nullptr)
                   : boost::json::value(isoUtc(created.addSecs(3600)))}};
}

// The alerts up to the sample day the user first opened the inbox on.
Inbox startingInbox(const QString &userId, QDate day, const QDateTime &now)
{
    const qint64 count
        = userId == QLatin1String(SampleAccounts::kOrdinaryUserId) ? kOrdinaryAlerts : kOtherAlerts;
    const QDateTime newest = easternTime(day, 16, 0);
    Inbox inbox;
    inbox.openedAt = now;
    inbox.sinceOpened.start();
    // Counts down so that the list starts with the newest. With 150 alerts, id 150 is dated 16:00
    // and id 149 12:40, 200 minutes earlier; ids 150 to 146 are unread.
    for (qint64 id = count; id >= 1; --id)
        inbox.alerts.push_back(
            alert(id, newest.addSecs(-kSpacingSecs * (count - id)), count - id < kUnreadAlerts));
    return inbox;
}

// The alerts that have come in since the inbox was first opened, at one every `intervalMs`.
void trickle(Inbox &inbox, int intervalMs)
{
    // Zero, which an unset property also gives, turns the trickle off and must not reach the
    // division below.
    if (intervalMs <= 0)
        return;
    // Counted from the opening, not from the last request: 2500 ms at one every 1000 ms makes 2
    // due, and a second call right after finds `trickled` at 2 and adds nothing.
    const qint64 due = inbox.sinceOpened.elapsed() / intervalMs;
    while (inbox.trickled < due) {
        ++inbox.trickled;
        const qint64 id = (inbox.alerts.empty() ? 0 : inbox.alerts.front().at("id").as_int64()) + 1;
        const QDateTime created = inbox.openedAt.addMSecs(inbox.trickled * intervalMs);
        // The highest id goes to the front, which keeps the order that page() and newest_id rely
        // on.
        inbox.alerts.insert(inbox.alerts.begin(), alert(id, created, true));
    }
}

// The faults asked for on the command line or by tests.
struct InboxFaults {
    bool unavailable = false;
    bool count = false;
    bool pages = false;
    bool older = false;
    bool marks = false;
};

InboxFaults faultsOf(const SampleBackend &backend)
{
    const QStringList names = backend.property(kFaultsProperty).toStringList();
    // Filled by position: the names must stay in the order of the fields of InboxFaults. An unset
    // property gives an empty list and so no faults.
    return {names.contains(QStringLiteral("unavailable")), names.contains(QStringLiteral("count")),
        names.contains(QStringLiteral("pages")), names.contains(QStringLiteral("older")),
        names.contains(QStringLiteral("marks"))};
}

HttpResponse notSetUp()
{
    return HttpResponse::error(503, QStringLiteral("Alerts are not set up on this server."),
        QStringLiteral("alerts_unavailable"));
}

HttpResponse failed()
{
    return HttpResponse::error(500, QStringLiteral("Alerts could not be read. Try again."),
        QStringLiteral("server_error"));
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
        // Tested when one more alert is found, so a page that ends exactly at the last alert
        // reports none older. With 150 alerts and a limit of 50 the pages are 150 to 101, 100 to
        // 51 and 50 to 1, with next_before 101, 51 and null.
        if (qint64(items.size()) == *limit) {
            older = true;
            break;
        }
        items.push_back(alert);
    }
    // Copied before `items` is moved into the answer below.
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
    // Numbers written with a fraction, such as 5.0, and those past the int64 range are refused
    // too.
    const auto positive
        = [](const boost::json::value &value) { return value.is_int64() && value.as_int64() > 0; };
    // `all` goes first: when it is true any `ids` are ignored, and when it is false or no boolean
    // the ids decide.
    if (const auto *all = body->if_contains("all"); all && all->is_bool() && all->get_bool()) {
        const auto *upTo = body->if_contains("up_to_id");
        if (upTo && !upTo->is_null() && !positive(*upTo))
            return invalidRequest(QStringLiteral("up_to_id must be a positive whole number."));
        // A client can send the newest id it has shown: with up_to_id 150, an alert 151 that came
        // in meanwhile stays unread.
        const qint64 last
            = upTo && !upTo->is_null() ? upTo->as_int64() : std::numeric_limits<qint64>::max();
        return [last](qint64 id) { return id <= last; };
    }
    const auto *ids = body->if_contains("ids");
    // An empty list passes and marks nothing. Repeated ids count towards the limit but collapse in
    // the set below.
    if (!ids || !ids->is_array() || ids->as_array().size() > kMarkLimit
        || !std::all_of(ids->as_array().begin(), ids->as_array().end(), positive))
        return invalidRequest(QStringLiteral("ids must be a list of at most 500 alert ids."));
    QSet<qint64> chosen;
    for (const boost::json::value &id : ids->as_array())
        chosen.insert(id.as_int64());
    // Holds its own copy, as the parsed body is gone when the function is called.
    return [chosen](qint64 id) { return chosen.contains(id); };
}

} // namespace

// The interval also covers time already passed: set to 1000 a minute after an inbox was opened,
// with none added yet, it brings 60 alerts at the next request. Zero or less stops new ones.
void setInboxTrickle(SampleBackend &backend, int ms)
{
    backend.setProperty(kTrickleProperty, ms);
}

bool applyInboxFaults(SampleBackend &backend, const QString &names)
{
    static const QStringList known {QStringLiteral("unavailable"), QStringLiteral("count"),
        QStringLiteral("pages"), QStringLiteral("older"), QStringLiteral("marks")};
    const QStringList asked = names.split(u',', Qt::SkipEmptyParts);
    for (const QString &name : asked) {
        if (!known.contains(name))
            return false;
    }
    // Replaces the earlier faults, and is reached once every name has proved known, so a refused
    // list changes nothing. A list without names clears the faults.
    backend.setProperty(kFaultsProperty, asked);
    return true;
}

void installInboxRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // The handlers keep references to the clock and the backend, so both must outlive the routes.
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    // Shared by the three handlers, so a mark made through one shows in the pages and counts of
    // the others.
    auto inboxes = std::make_shared<PerUser<Inbox>>(
        [&clock](const QString &user) { return startingInbox(user, clock.day(), clock.now()); });
    // The user's inbox as of now, with the alerts that came in meanwhile.
    const auto inboxOf = [inboxes, &backend](const QString &user) -> Inbox & {
        Inbox &inbox = (*inboxes)[user];
        trickle(inbox, backend.property(kTrickleProperty).toInt());
        return inbox;
    };
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/inbox"),
        [inboxOf, &backend](const HttpRequest &request, const QString &user) {
            const InboxFaults faults = faultsOf(backend);
            if (faults.unavailable)
                return notSetUp();
            // `older` fails just the requests that carry `before`, so the first page loads and the
            // next one fails.
            if (faults.pages
                || (faults.older && request.query().hasQueryItem(QStringLiteral("before"))))
                return failed();
            return page(inboxOf(user), request);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/inbox/unread-count"),
        [inboxOf, &backend](const HttpRequest &, const QString &user) {
            const InboxFaults faults = faultsOf(backend);
            if (faults.unavailable)
                return notSetUp();
            if (faults.count)
                return failed();
            // A fresh ordinary inbox without trickle gives count 5 and newest_id 150. newest_id
            // takes in read alerts too, and is 0 for an empty inbox.
            const Inbox &inbox = inboxOf(user);
            const auto count = std::count_if(inbox.alerts.begin(), inbox.alerts.end(), unread);
            const qint64 newest
                = inbox.alerts.empty() ? 0 : inbox.alerts.front().at("id").as_int64();
            return HttpResponse::json(
                boost::json::object {{"count", qint64(count)}, {"newest_id", newest}});
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/inbox/read"),
        [inboxOf, &clock, &backend](const HttpRequest &request, const QString &user) {
            const InboxFaults faults = faultsOf(backend);
            if (faults.unavailable)
                return notSetUp();
            if (faults.marks)
                return failed();
            auto marked = markedBy(request);
            if (auto *refusal = std::get_if<HttpResponse>(&marked))
                return *refusal;
            const auto &covers = std::get<std::function<bool(qint64)>>(marked);
            const std::string now = isoUtc(clock.now());
            qint64 updated = 0;
            for (boost::json::object &alert : inboxOf(user).alerts) {
                // Alerts already read keep their first read time and are not counted, so a
                // repeated mark does not update them again.
                if (unread(alert) && covers(alert.at("id").as_int64())) {
                    alert["read_at"] = now;
                    ++updated;
                }
            }
            return HttpResponse::json(boost::json::object {{"updated", updated}});
        });
}

} // namespace orvex::sample
