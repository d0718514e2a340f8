/*
 * Answers the dashboard request and records dismissals, and holds the helpers that the card
 * builders share. A request settles the content day and the subjects, runs the sections that are
 * not set to fail, dates the cards, ranks the feed and then drops what the user dismissed. The
 * dismissed ids and failing sections live in one SampleDashboard per backend, so a dismissal
 * posted through one route shows in the next answer of the other.
 */
#include "sample_backend/dashboard_routes.h"

#include "sample_backend/dashboard_cards.h"
#include "sample_backend/favorites_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <algorithm>
#include <functional>

namespace orvex::sample {

namespace {

constexpr std::size_t kSubjects = 6;

// The order the feed shows its kinds in, the most pressing first.
const QStringList kFeedOrder {QStringLiteral("orvexwire_briefing"),
    QStringLiteral("favorite_big_move"), QStringLiteral("earnings_result"),
    QStringLiteral("favorite_headlines"), QStringLiteral("analyst_action"),
    QStringLiteral("quality_on_sale"), QStringLiteral("transcript_available"),
    QStringLiteral("dividend_event"), QStringLiteral("market_movers"),
    QStringLiteral("news_digest"), QStringLiteral("insider_buying"),
    QStringLiteral("earnings_upcoming"), QStringLiteral("sec_8k"), QStringLiteral("index_change"),
    QStringLiteral("congress_trade"), QStringLiteral("guru_move"),
    QStringLiteral("market_headlines"), QStringLiteral("note_anniversary")};

boost::json::array ranked(boost::json::array cards)
{
    // The stable sort keeps cards of one kind in the order their section added them. A kind
    // missing from kFeedOrder has index -1 and would come first, so a new kind needs an entry
    // there.
    std::stable_sort(cards.begin(), cards.end(), [](const auto &a, const auto &b) {
        return kFeedOrder.indexOf(textOf(a.at("kind"))) < kFeedOrder.indexOf(textOf(b.at("kind")));
    });
    // Higher means earlier: three cards get 3, 2 and 1. Ranks are given before dismissed cards are
    // removed, so dropping the middle one leaves 3 and 1.
    for (std::size_t i = 0; i < cards.size(); ++i)
        cards[i].as_object()["rank"] = double(cards.size() - i);
    return cards;
}

// Cards that name no time of their own happened at the day's close.
void dateUndated(boost::json::value &card, QDate today)
{
    boost::json::object &fields = card.as_object();
    if (!fields.contains("occurred_at"))
        fields["occurred_at"] = isoUtc(easternTime(today, 16, 0));
}

boost::json::object dashboard(SampleDashboard &state, const QString &user,
    const Companies &favorites, const SampleMarketClock &clock)
{
    const QDate today = clock.day();
    const Companies subjects = dashboardSubjects(favorites, today);
    boost::json::array degraded;
    // A failing section is left out and named.
    const auto section = [&](const char *name, const std::function<void()> &fill) {
        // A section set to fail does not run its builder at all, so its part of the answer stays
        // empty and its name goes into the degraded list. The names used below must match those in
        // SampleDashboard::sections().
        if (state.fails(QLatin1String(name)))
            degraded.emplace_back(name);
        else
            fill();
    };
    boost::json::object pinned;
    section("market_pulse", [&] {
        // Whether the market is open depends on the clock's current moment, while the figures
        // belong to the content day.
        pinned["market_pulse"]
            = marketPulseCard(today, sampleMarketStatus(clock.now()).at("is_open").as_bool());
    });
    section("favorites", [&] { pinned["favorites_strip"] = favoritesStripCard(favorites, today); });
    boost::json::array feed;
    const auto add = [&feed](boost::json::array cards) {
        for (boost::json::value &card : cards) {
            feed.push_back(std::move(card));
        }
    };
    section("market", [&] { add(marketCards(favorites, today)); });
    section("earnings", [&] { add(earningsCards(favorites, today)); });
    section("corporate_events", [&] { add(corporateEventCards(subjects, today)); });
    section("smart_money", [&] { add(smartMoneyCards(subjects, favorites, today)); });
    // The ordinary user has the newest briefings unread, as the wire says.
    section("news", [&] {
        add(readingCards(
            favorites, subjects, user != QLatin1String(SampleAccounts::kOrdinaryUserId), today));
    });
    boost::json::array upcoming;
    section("upcoming", [&] { upcoming = upcomingCards(favorites, today); });
    for (auto &[name, card] : pinned)
        dateUndated(card, today);
    for (boost::json::value &card : feed)
        dateUndated(card, today);
    for (boost::json::value &card : upcoming)
        dateUndated(card, today);

    boost::json::array shown;
    const QSet<QString> &dismissed = state.dismissed(user);
    // Dismissals apply to the feed alone; pinned and upcoming cards are sent even if their id is
    // in the set.
    for (boost::json::value &card : ranked(std::move(feed))) {
        if (!dismissed.contains(textOf(card.at("id"))))
            shown.push_back(std::move(card));
    }
    return {{"pinned", std::move(pinned)}, {"rail", {{"upcoming", std::move(upcoming)}}},
        {"feed", std::move(shown)}, {"degraded", std::move(degraded)},
        {"as_of", isoUtc(easternTime(today, 16, 42))}};
}

} // namespace

// Fields left empty, and an invalid time, are omitted from the card instead of being sent blank.
// The missing time matters later: dateUndated looks for the absent key to set the day's close.
boost::json::object dashboardCard(const QString &id, const char *kind, const QString &title,
    boost::json::object payload, const CardFields &fields)
{
    boost::json::object card {{"id", jsonString(id)}, {"kind", kind}, {"title", jsonString(title)}};
    if (!fields.symbol.isEmpty())
        card["symbol"] = jsonString(fields.symbol);
    if (!fields.link.isEmpty())
        card["link"] = jsonString(fields.link);
    if (!fields.body.isEmpty())
        card["body"] = jsonString(fields.body);
    if (!fields.webUrl.isEmpty())
        card["web_url"] = jsonString(fields.webUrl);
    if (fields.occurredAt.isValid())
        card["occurred_at"] = isoUtc(fields.occurredAt);
    card["payload"] = std::move(payload);
    return card;
}

// Favourites come back whole and in their own order. Otherwise the companies are ordered by market
// value, price times shares, and the pointers lead into the universe's own list, which has to stay
// in place while they are used.
Companies dashboardSubjects(const Companies &favorites, QDate today)
{
    if (!favorites.empty())
        return favorites;
    Companies largest;
    for (const SampleCompany &company : SampleUniverse::instance().companies())
        largest.push_back(&company);
    // The quote is fetched anew in each comparison, so it must be the same for the same company
    // and day or the ordering would contradict itself.
    std::stable_sort(largest.begin(), largest.end(), [today](const auto *a, const auto *b) {
        return dayQuote(a->symbol, today).price * a->sharesOutstanding
            > dayQuote(b->symbol, today).price * b->sharesOutstanding;
    });
    // Without the minimum, a universe of fewer than six companies would be padded with null
    // pointers.
    largest.resize(std::min(largest.size(), kSubjects));
    return largest;
}

// Subtracts addresses, so the argument must be the universe's own element and not a copy; the
// third company gives 2.
std::size_t companyIndex(const SampleCompany &company)
{
    return std::size_t(&company - SampleUniverse::instance().companies().data());
}

std::string dateText(QDate day)
{
    return jsonString(day.toString(Qt::ISODate));
}

// Makes a name fit for an id: "Orvex Technology 100" becomes "orvex-technology-100".
QString idPart(const QString &name)
{
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

const QStringList &SampleDashboard::sections()
{
    static const QStringList names {QStringLiteral("market_pulse"), QStringLiteral("favorites"),
        QStringLiteral("market"), QStringLiteral("earnings"), QStringLiteral("corporate_events"),
        QStringLiteral("smart_money"), QStringLiteral("news"), QStringLiteral("upcoming")};
    return names;
}

SampleDashboard::SampleDashboard(QObject *parent) : QObject(parent)
{
}

// Finds the state among the backend's direct children or creates it on first use. The backend is
// the parent and deletes it, so callers must not.
SampleDashboard &SampleDashboard::of(SampleBackend &backend)
{
    if (auto *state = backend.findChild<SampleDashboard *>(QString(), Qt::FindDirectChildrenOnly))
        return *state;
    return *new SampleDashboard(&backend);
}

void installDashboardRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SampleDashboard *state = &SampleDashboard::of(backend);
    // The handler keeps pointers and a reference taken now and reads through them at each request,
    // so later changes to favourites or clock are seen.
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/dashboard"),
        [state, favorites = &SampleFavorites::of(backend), &clock = SampleMarketClock::of(backend)](
            const HttpRequest &, const QString &user) {
            return HttpResponse::json(dashboard(*state, user, favorites->companies(user), clock));
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/dashboard/dismiss"),
        [state](const HttpRequest &request, const QString &user) {
            const auto body = request.jsonBody();
            // Each step passes a null on, so a missing or unreadable body, a body that is no
            // object and an absent key all end in the same 400 as an empty or non-text id.
            const auto *object = body ? body->if_object() : nullptr;
            const auto *id = object ? object->if_contains("card_id") : nullptr;
            if (!id || !id->is_string() || id->get_string().empty())
                return HttpResponse::error(400, QStringLiteral("Say which card to dismiss."),
                    QStringLiteral("invalid_card_id"));
            // The id is not checked against existing cards, and as this is a set, dismissing twice
            // changes nothing.
            state->dismissed(user).insert(textOf(*id));
            return HttpResponse::json(boost::json::object {{"dismissed", *id}});
        });
}

} // namespace orvex::sample

#include "moc_dashboard_routes.cpp"
