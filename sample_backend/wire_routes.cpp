/*
 * Serves a made-up market briefing feed from memory: pages of the feed, single articles,
 * archiving, and writing a new briefing on request. installWireRoutes registers the handlers,
 * which share one WireState holding a separate list for each user. A list is built from the sample
 * quotes on that user's first request, kept newest first and then changed in place, so read and
 * archive marks carry over between requests. Nothing runs in the background: a briefing being
 * written moves on only when its user reads the feed. SampleWire lets the caller choose how a
 * writing request turns out.
 */
#include "sample_backend/wire_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace orvex::sample {

namespace {

// Each trading day yields three briefings, so 15 days give 45 of them with ids 101 to 145.
constexpr int kBriefingDays = 15;
constexpr qint64 kPerPage = 10;
constexpr qint64 kFirstId = 101;
// The ordinary sample user starts with the newest briefings unread, as the user record says.
constexpr int kOrdinaryUserUnread = 3;

// These words are both the values a request may send and the values stored in Briefing::type. A
// new type also needs a count in tabCounts and a choice of builder in generate.
const QStringList kTypes {
    QStringLiteral("morning"), QStringLiteral("closing"), QStringLiteral("changes")};
const QStringList kViews {
    QStringLiteral("unread"), QStringLiteral("archived"), QStringLiteral("all")};

// The code sets at most one of `generating` and `failed`; with neither set the briefing is
// reported as completed.
struct Briefing {
    qint64 id = 0;
    QString type;
    QString title;
    QStringList tickers;
    QDateTime generatedAt;
    QString summary;
    QString html;
    bool generating = false;
    bool failed = false;
    // Reads of the feed left before a briefing being written is done; below 0 it never is.
    int pollsLeft = 0;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> archivedAt;

    // Archiving ends the unread state without touching readAt, so an archived briefing can still
    // have no read time.
    bool unread() const { return !readAt && !archivedAt; }
};

QString dayLabel(QDate day)
{
    // The C locale keeps the month names English whatever the machine is set to; 4 March gives
    // "Mar 4".
    return QLocale::c().toString(day, QStringLiteral("MMM d"));
}

// The companies that moved most on `day`, largest move first.
std::vector<SampleQuote> movers(QDate day, int count)
{
    std::vector<SampleQuote> quotes;
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        if (auto quote = SampleUniverse::instance().quote(company.symbol, day))
            quotes.push_back(*quote);
    }
    // Sorting on the absolute value ranks a fall of 4.2 percent above a rise of 3.1, while the
    // quote itself keeps its sign for display.
    std::sort(quotes.begin(), quotes.end(), [](const SampleQuote &a, const SampleQuote &b) {
        return std::abs(a.changePercent) > std::abs(b.changePercent);
    });
    // Without the minimum, resize would pad a short list with default quotes: 2 quotes and a count
    // of 3 must stay 2.
    quotes.resize(std::min<std::size_t>(quotes.size(), std::size_t(count)));
    return quotes;
}

QString listHtml(const QStringList &items)
{
    // Joining with the closing and opening tags wraps every item; an empty list still gives one
    // empty item.
    return QStringLiteral("<ul><li>") + items.join(QStringLiteral("</li><li>"))
        + QStringLiteral("</li></ul>");
}

QStringList tickerMentions(const QStringList &tickers)
{
    QStringList mentions;
    for (const QString &ticker : tickers)
        mentions << QLatin1Char('$') + ticker;
    return mentions;
}

// What every briefing closes with: a quote, the desk's note on method with its escaped markup and
// entities, a code sample of the screen it ran, and a link to each company's changes section.
QString closingHtml(const Briefing &briefing)
{
    // Reads `briefing.tickers`, so the builders must fill the tickers before they call this.
    QStringList changes;
    for (const QString &ticker : briefing.tickers)
        changes << QStringLiteral("<a href=\"/stock/%1#changes\">%1 changes</a>").arg(ticker);
    // The escapes differ on purpose in depth: one decoding turns the bold example into a visible
    // tag, while the doubly escaped italic example still shows its entities. Both texts go in
    // through a single arg call, which does not search inserted text for further place markers.
    return QStringLiteral(
        "<blockquote>Volume ran &quot;about average&quot; into the bell &amp; breadth was "
        "mixed.</blockquote><hr/>"
        "<p>Method: the desk screens with &lt;b&gt;no leverage&lt;/b&gt; and reads "
        "&amp;lt;i&amp;gt; as written; <strong>figures</strong> are <em>as of the close</em>, "
        "see <a href=\"https://orvextolvin.example/method\">how we screen</a>:</p>"
        "<p>```\nscreen --min-move 2% --sort abs\n```</p>"
        "<p>Names in play: %1. %2</p>")
        .arg(tickerMentions(briefing.tickers).join(QStringLiteral(", ")),
            changes.join(QStringLiteral(" ")));
}

// Index levels and the biggest movers as of `day`'s close.
Briefing marketBriefing(const QString &type, QDate writtenOn, QDate describes)
{
    // `writtenOn` dates the title and the timestamp, while `describes` picks the close whose
    // figures are quoted. In the initial list a morning briefing describes the trading day before
    // it; a closing one uses the same day for both.
    const SampleUniverse &universe = SampleUniverse::instance();
    QStringList levels;
    for (const SampleInstrument &index : universe.indices()) {
        if (auto quote = universe.quote(index.symbol, describes))
            levels << QStringLiteral("%1 at %2 (%3)")
                          .arg(index.name, QString::number(quote->price, 'f', 2),
                              percentText(quote->changePercent));
    }
    QStringList moves;
    Briefing briefing;
    for (const SampleQuote &quote : movers(describes, 3)) {
        // The movers are drawn from the universe's own companies, so this lookup is expected to
        // find each symbol and the result is used without a null check.
        const SampleCompany *company = universe.company(quote.symbol);
        moves << QStringLiteral("%1 (%2) %3 to %4")
                     .arg(company->name, quote.symbol, percentText(quote.changePercent),
                         moneyText(quote.price));
        briefing.tickers << quote.symbol;
    }
    const bool morning = type == QLatin1String("morning");
    briefing.type = type;
    briefing.title = (morning ? QStringLiteral("Morning Market Briefing: %1")
                              : QStringLiteral("Closing Market Summary: %1"))
                         .arg(dayLabel(writtenOn));
    // Mornings are stamped 8:00 and closings 16:30 Eastern. With rating changes at 12:30 between
    // them, the order in which sampleBriefings appends a day's briefings is also their time order.
    briefing.generatedAt = easternTime(writtenOn, morning ? 8 : 16, morning ? 0 : 30);
    // value(0) gives an empty string when no index had a quote, where at(0) would need an entry to
    // exist.
    briefing.summary = QStringLiteral("%1 %2; %3 led the movers.")
                           .arg(morning ? QStringLiteral("Going into the open:")
                                        : QStringLiteral("At the close:"),
                               levels.value(0), briefing.tickers.join(QStringLiteral(", ")));
    // One arg call fills all the markers together, so percent signs inside the finished lists are
    // not mistaken for markers.
    briefing.html = QStringLiteral("<h2>%1</h2>%2<h2>Movers</h2>%3")
                        .arg(morning ? QStringLiteral("Where markets stand")
                                     : QStringLiteral("How markets closed"),
                            listHtml(levels), listHtml(moves))
        + closingHtml(briefing);
    return briefing;
}

// Analyst actions on three companies chosen by the day.
Briefing changesBriefing(QDate day)
{
    const auto &companies = SampleUniverse::instance().companies();
    static const QStringList actions {QStringLiteral("raised to Buy at Calder Research"),
        QStringLiteral("cut to Hold at Fenwick Partners"),
        QStringLiteral("target raised at Ostrom Securities")};
    Briefing briefing;
    QStringList lines;
    for (int k = 0; k < 3 && !companies.empty(); ++k) {
        // The day shifts the starting point and each step moves 13 places on, wrapping at the end
        // of the list. With 20 companies and Julian day 2460000 the picks are 0, 13 and 6. The
        // same day always gives the same three, so a briefing can be built again with equal
        // content.
        const SampleCompany &company
            = companies[std::size_t(day.toJulianDay() * 7 + k * 13) % companies.size()];
        const SampleQuote quote = *SampleUniverse::instance().quote(company.symbol, day);
        // The middle action is the downgrade and gets a target only 4 percent above the price; the
        // others get 18. A price of 100 gives 118, 104 and 118.
        const double target = quote.price * (k == 1 ? 1.04 : 1.18);
        lines << QStringLiteral("%1 (%2) %3; price target %4 against %5 at the close")
                     .arg(company.name, company.symbol, actions.at(k), moneyText(target),
                         moneyText(quote.price));
        briefing.tickers << company.symbol;
    }
    briefing.type = QStringLiteral("changes");
    briefing.title = QStringLiteral("Executive & Rating Changes: %1").arg(dayLabel(day));
    briefing.generatedAt = easternTime(day, 12, 30);
    // The first action doubles as the summary; the loop is skipped when there are no companies,
    // and value(0) then yields an empty string.
    briefing.summary = lines.value(0) + QLatin1Char('.');
    briefing.html
        = QStringLiteral("<h2>Rating changes</h2>") + listHtml(lines) + closingHtml(briefing);
    return briefing;
}

// The briefings up to `today`, newest first, ids rising with time.
std::vector<Briefing> sampleBriefings(QDate today)
{
    std::vector<Briefing> briefings;
    // Asking for one day more than is covered gives the first morning briefing an earlier close to
    // describe. This relies on recentTradingDays listing the oldest day first.
    QDate previous = recentTradingDays(today, kBriefingDays + 1).front();
    for (const QDate day : recentTradingDays(today, kBriefingDays)) {
        briefings.push_back(marketBriefing(QStringLiteral("morning"), day, previous));
        briefings.push_back(changesBriefing(day));
        briefings.push_back(marketBriefing(QStringLiteral("closing"), day, day));
        // Moved on only after the day's three briefings are built, so the next morning describes
        // this day's close.
        previous = day;
    }
    // Ids are given out while the list is still oldest first, then the list is reversed. The
    // newest briefing therefore sits in front with the highest id, which generate relies on to
    // find the next free one.
    for (std::size_t i = 0; i < briefings.size(); ++i)
        briefings[i].id = kFirstId + qint64(i);
    std::reverse(briefings.begin(), briefings.end());
    return briefings;
}

boost::json::value timeJson(const std::optional<QDateTime> &time)
{
    // An unset time becomes an explicit JSON null, so the key is present in every answer.
    return time ? boost::json::value(isoUtc(*time)) : boost::json::value(nullptr);
}

boost::json::object briefingJson(const Briefing &briefing, bool withBody)
{
    boost::json::array tickers;
    for (const QString &ticker : briefing.tickers)
        tickers.emplace_back(jsonString(ticker));
    // The display text is in New York time because it ends in a fixed "ET"; the machine-readable
    // `generated_at` is written in UTC.
    const QDateTime eastern = briefing.generatedAt.toTimeZone(QTimeZone("America/New_York"));
    // `generating` is tested before `failed`, and while it is set the summary is replaced by an
    // empty string so that unfinished text is not sent.
    boost::json::object json {{"id", briefing.id}, {"article_type", jsonString(briefing.type)},
        {"title", jsonString(briefing.title)},
        {"status",
            briefing.generating   ? "generating"
                : briefing.failed ? "failed"
                                  : "completed"},
        {"tickers_referenced", std::move(tickers)}, {"generated_at", isoUtc(briefing.generatedAt)},
        {"generated_at_display",
            jsonString(QLocale::c().toString(eastern, QStringLiteral("MMM d, h:mm AP")) + " ET")},
        {"archived_at", timeJson(briefing.archivedAt)}, {"read_at", timeJson(briefing.readAt)},
        {"unread", briefing.unread()},
        {"summary", textOrNull(briefing.generating ? QString() : briefing.summary)}};
    // The feed leaves the body out to keep its list short; the article page asks for it.
    if (withBody)
        json["content_html"] = textOrNull(briefing.generating ? QString() : briefing.html);
    return json;
}

// Holds the lists that all the wire handlers read and change, keyed by user id. What one user
// reads or archives leaves the other users' lists alone.
class WireState {
public:
    // The user's briefings, as written up to the sample day the user first asked on.
    std::vector<Briefing> &of(const QString &userId, QDate day)
    {
        // `day` matters only on a user's first request. Later requests get the same list even if
        // the sample day has moved on, so no new daily briefings appear by themselves. The
        // returned reference points into the hash and should not be kept across requests, since
        // adding another user can move the stored lists.
        auto found = _users.find(userId);
        if (found == _users.end()) {
            std::vector<Briefing> briefings = sampleBriefings(day);
            const int unread = userId == QLatin1String(SampleAccounts::kOrdinaryUserId)
                ? kOrdinaryUserUnread
                : 0;
            // The list is newest first, so skipping the first `unread` entries leaves the newest
            // ones unread. For the ordinary user these are the latest day's closing, changes and
            // morning briefings; other users start with everything read, two hours after it was
            // written.
            for (std::size_t i = std::size_t(unread); i < briefings.size(); ++i)
                briefings[i].readAt = briefings[i].generatedAt.addSecs(2 * 3600);
            found = _users.insert(userId, std::move(briefings));
        }
        return *found;
    }

private:
    QHash<QString, std::vector<Briefing>> _users;
};

// Returns null both for an id that is not a whole number and for one that matches nothing, so
// callers answer 404 to either. The pointer goes into the vector and is no longer valid once
// generate inserts a briefing.
Briefing *findBriefing(std::vector<Briefing> &briefings, const QString &idText)
{
    const std::optional<qint64> id = wholeNumber(idText, 0, std::numeric_limits<qint64>::max());
    const auto found = std::find_if(briefings.begin(), briefings.end(),
        [&](const Briefing &briefing) { return id && briefing.id == *id; });
    return found == briefings.end() ? nullptr : &*found;
}

HttpResponse briefingNotFound()
{
    return HttpResponse::error(
        404, QStringLiteral("That briefing was not found."), QStringLiteral("not_found"));
}

HttpResponse unknownType()
{
    return HttpResponse::error(400,
        QStringLiteral("Choose a briefing type: morning, closing or changes."),
        QStringLiteral("invalid_article_type"));
}

bool inView(const Briefing &briefing, const QString &view, const QString &type)
{
    // An empty type matches every briefing.
    if (!type.isEmpty() && briefing.type != type)
        return false;
    if (view == QLatin1String("unread"))
        return briefing.unread();
    if (view == QLatin1String("archived"))
        return briefing.archivedAt.has_value();
    // Reached for "all", which means everything not archived, read or not. An archived briefing is
    // found in the "archived" view alone.
    return !briefing.archivedAt;
}

boost::json::object tabCounts(const std::vector<Briefing> &briefings)
{
    // Counts go through inView, the same test that fills the feed, so a tab's number agrees with
    // the total its page reports. They ignore the type and view being asked for. A fresh list of
    // 45 for the ordinary user gives 3 unread, 15 of each type, 45 for all and 0 archived.
    const auto countOf = [&](const QString &view, const QString &type) {
        return std::count_if(briefings.begin(), briefings.end(),
            [&](const Briefing &briefing) { return inView(briefing, view, type); });
    };
    const QString all = QStringLiteral("all");
    return {{"unread", countOf(QStringLiteral("unread"), {})},
        {"morning", countOf(all, QStringLiteral("morning"))},
        {"closing", countOf(all, QStringLiteral("closing"))},
        {"changes", countOf(all, QStringLiteral("changes"))}, {"all", countOf(all, {})},
        {"archived", countOf(QStringLiteral("archived"), {})}};
}

HttpResponse feedPage(const HttpRequest &request, std::vector<Briefing> &briefings)
{
    const QUrlQuery query = request.query();
    const QString type = query.queryItemValue(QStringLiteral("type"));
    if (!type.isEmpty() && !kTypes.contains(type))
        return unknownType();
    QString view = query.queryItemValue(QStringLiteral("view"));
    // Without a type the feed opens on unread briefings; with a type it shows all of that type,
    // including those already read.
    if (view.isEmpty())
        view = type.isEmpty() ? QStringLiteral("unread") : QStringLiteral("all");
    // An unknown view is answered with a JSON body naming where to go, not with an error status.
    // Like the other early returns it comes before the countdown below, so a rejected request does
    // not count as a read of the feed.
    if (!kViews.contains(view))
        return HttpResponse::json(boost::json::object {{"redirect", "/orvexwire?view=unread"}});
    const auto page = queryNumber(request, QStringLiteral("page"), 1, 1, 10000);
    if (!page)
        return badQuery(QStringLiteral("page"));

    // A briefing being written is done after a few reads of the feed.
    for (Briefing &briefing : briefings) {
        // The countdown covers the whole list whatever view or page was asked for, and runs before
        // the answer is built. With pollsLeft at 3, two reads still show "generating" and the
        // third shows the finished briefing. A value of -1 fails the test for being positive and
        // is never counted down.
        if (briefing.generating && briefing.pollsLeft > 0 && --briefing.pollsLeft == 0)
            briefing.generating = false;
    }
    boost::json::array articles;
    qint64 total = 0;
    for (const Briefing &briefing : briefings) {
        if (!inView(briefing, view, type))
            continue;
        // `total` serves as the index of the current match: page 2 takes matches 10 to 19.
        // Counting goes on past the page, because the total is needed too. A page beyond the last
        // one gives an empty list.
        if (total >= (*page - 1) * kPerPage && total < *page * kPerPage)
            articles.emplace_back(briefingJson(briefing, false));
        ++total;
    }
    // Rounding up turns 45 matches into (45 + 9) / 10 = 5 pages; the lower bound of 1 keeps an
    // empty view at one page.
    return HttpResponse::json(boost::json::object {{"articles", std::move(articles)},
        {"page", *page}, {"per_page", kPerPage}, {"total", total},
        {"total_pages", std::max<qint64>(1, (total + kPerPage - 1) / kPerPage)},
        {"current_type", jsonString(type)}, {"current_view", jsonString(view)},
        {"tab_counts", tabCounts(briefings)}});
}

HttpResponse articlePage(
    const HttpRequest &request, std::vector<Briefing> &briefings, const QDateTime &now)
{
    Briefing *briefing = findBriefing(briefings, request.params.value(QStringLiteral("id")));
    if (!briefing)
        return briefingNotFound();
    // A briefing still being written is not marked, so it stays unread until it is opened after it
    // is finished. An archived one counts as read already. The mark is set before the JSON is
    // built, so the answer shows the new state.
    const bool markRead = briefing->unread() && !briefing->generating;
    if (markRead)
        briefing->readAt = now;
    // The way back repeats the view and type the reader came from, with "unread" standing in for a
    // missing view. The page number is not carried over.
    QUrlQuery back;
    const QUrlQuery query = request.query();
    back.addQueryItem(QStringLiteral("view"),
        query.queryItemValue(QStringLiteral("view")).isEmpty()
            ? QStringLiteral("unread")
            : query.queryItemValue(QStringLiteral("view")));
    if (query.hasQueryItem(QStringLiteral("type")))
        back.addQueryItem(QStringLiteral("type"), query.queryItemValue(QStringLiteral("type")));
    return HttpResponse::json(boost::json::object {{"article", briefingJson(*briefing, true)},
        {"marked_read", markRead}, {"back_url", jsonString("/orvexwire?" + back.toString())}});
}

HttpResponse archiveAll(
    const HttpRequest &request, std::vector<Briefing> &briefings, const QDateTime &now)
{
    const QString type = request.query().queryItemValue(QStringLiteral("type"));
    if (!type.isEmpty() && !kTypes.contains(type))
        return unknownType();
    qint64 archived = 0;
    for (Briefing &briefing : briefings) {
        // The "all" view leaves out archived briefings, so earlier archive times are kept and only
        // new ones are counted; a second identical call reports 0.
        if (inView(briefing, QStringLiteral("all"), type)) {
            briefing.archivedAt = now;
            ++archived;
        }
    }
    return HttpResponse::json(boost::json::object {{"archived_count", archived}});
}

HttpResponse refusal(SampleWire::Generate fault)
{
    switch (fault) {
    case SampleWire::Generate::conflict:
        return HttpResponse::error(409, QStringLiteral("HTTP 409"), QStringLiteral("conflict"));
    case SampleWire::Generate::rateLimited:
        return HttpResponse::error(429, QStringLiteral("HTTP 429"), QStringLiteral("rate_limited"));
    case SampleWire::Generate::unavailable:
        return HttpResponse::error(503, QStringLiteral("HTTP 503"), QStringLiteral("unavailable"));
    // generate calls this only for the four refusing settings, so this branch answers `disabled`.
    default:
        return HttpResponse::error(
            403, QStringLiteral("HTTP 403"), QStringLiteral("orvexwire_generation_disabled"));
    }
}

HttpResponse generate(
    const HttpRequest &request, std::vector<Briefing> &briefings, QDate day, const SampleWire &wire)
{
    // `object` and `type` point into `body`, which must therefore live until the type is read for
    // the last time below. A missing body, a body that is no object, and a missing or non-text
    // type all end in the same 400 answer.
    const auto body = request.jsonBody();
    const auto *object = body ? body->if_object() : nullptr;
    const auto *type = object ? object->if_contains("article_type") : nullptr;
    if (!type || !type->is_string()
        || !kTypes.contains(QString::fromStdString(std::string(type->get_string()))))
        return unknownType();
    // One briefing at a time is written for each user. After the `stuck` setting, that user gets
    // this answer to every later request with a valid type.
    if (std::any_of(briefings.begin(), briefings.end(),
            [](const Briefing &briefing) { return briefing.generating; }))
        return HttpResponse::error(409,
            QStringLiteral("A briefing is being written already. It will appear in a moment."),
            QStringLiteral("generation_in_progress"));
    using Generate = SampleWire::Generate;
    // Read from the shared SampleWire on each request, so changing it takes effect without
    // installing the routes again. Refusals return before anything is added to the list.
    const Generate fault = wire.generate;
    if (fault == Generate::conflict || fault == Generate::rateLimited
        || fault == Generate::unavailable || fault == Generate::disabled)
        return refusal(fault);
    const QString articleType = QString::fromStdString(std::string(type->get_string()));
    Briefing briefing = articleType == QLatin1String("changes")
        ? changesBriefing(day)
        : marketBriefing(articleType, day, day);
    // One above the newest id, so 145 is followed by 146; inserting at the front below keeps the
    // list newest first.
    briefing.id = briefings.front().id + 1;
    briefing.generatedAt = easternTime(day, 18, 45);
    briefing.generating = fault != Generate::completedAtOnce && fault != Generate::fails;
    briefing.failed = fault == Generate::fails;
    // The lower bound of 1 matters because feedPage counts down only from positive values: a
    // setting of 0 would otherwise leave the briefing unfinished forever.
    briefing.pollsLeft = fault == Generate::stuck ? -1 : std::max(1, wire.pollsToFinish);
    const qint64 id = briefing.id;
    briefings.insert(briefings.begin(), std::move(briefing));
    boost::json::value articleId = id;
    // Only the answer's id is altered; the stored briefing keeps its real number and still appears
    // in the feed under it.
    if (fault == Generate::idAsText)
        articleId = jsonString(QString::number(id));
    else if (fault == Generate::idZero)
        articleId = 0;
    // With `fails` the answer still says "generating"; the failed status shows up on the next read
    // of the feed.
    return HttpResponse::json(
        boost::json::object {{"article_id", std::move(articleId)},
            {"status", fault == Generate::completedAtOnce ? "completed" : "generating"}},
        202);
}

} // namespace

SampleWire &SampleWire::of(SampleBackend &backend)
{
    // Looks for an existing child first, so every caller with the same backend shares one set of
    // settings. A new one is parented to the backend, which then owns and deletes it.
    if (auto *wire = backend.findChild<SampleWire *>(QString(), Qt::FindDirectChildrenOnly))
        return *wire;
    return *new SampleWire(&backend);
}

std::optional<SampleWire::Generate> parseWireFault(const QString &text)
{
    static const QHash<QString, SampleWire::Generate> kFaults {
        {QStringLiteral("completed"), SampleWire::Generate::completedAtOnce},
        {QStringLiteral("stuck"), SampleWire::Generate::stuck},
        {QStringLiteral("fails"), SampleWire::Generate::fails},
        {QStringLiteral("id-text"), SampleWire::Generate::idAsText},
        {QStringLiteral("id-zero"), SampleWire::Generate::idZero},
        {QStringLiteral("409"), SampleWire::Generate::conflict},
        {QStringLiteral("429"), SampleWire::Generate::rateLimited},
        {QStringLiteral("503"), SampleWire::Generate::unavailable},
        {QStringLiteral("disabled"), SampleWire::Generate::disabled},
    };
    // The match is exact, including case. `normally` has no word of its own, so it cannot be
    // chosen through this text.
    const auto found = kFaults.find(text);
    if (found == kFaults.end())
        return std::nullopt;
    return *found;
}

void installWireRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // Each handler holds a share of the state, which lives as long as any of them does. Calling
    // this function again would start a second, separate state.
    auto state = std::make_shared<WireState>();
    const SampleWire &wire = SampleWire::of(backend);
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexwire/page"),
        [state, &clock](const HttpRequest &request, const QString &user) {
            return feedPage(request, state->of(user, clock.day()));
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexwire/{id}/page"),
        [state, &clock](const HttpRequest &request, const QString &user) {
            return articlePage(request, state->of(user, clock.day()), clock.now());
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/news/articles/{id}/archive"),
        [state, &clock](const HttpRequest &request, const QString &user) {
            Briefing *briefing = findBriefing(
                state->of(user, clock.day()), request.params.value(QStringLiteral("id")));
            if (!briefing)
                return briefingNotFound();
            // Archiving twice keeps the first time, and the repeat is answered like the first
            // call.
            if (!briefing->archivedAt)
                briefing->archivedAt = clock.now();
            return HttpResponse::json(boost::json::object {
                {"id", briefing->id}, {"archived_at", isoUtc(*briefing->archivedAt)}});
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/news/articles/archive-all"),
        [state, &clock](const HttpRequest &request, const QString &user) {
            return archiveAll(request, state->of(user, clock.day()), clock.now());
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/news/generate"),
        [state, &clock, &wire](const HttpRequest &request, const QString &user) {
            // The day is read once, so a list built by this request and the briefing added to it
            // agree on the date.
            const QDate day = clock.day();
            return generate(request, state->of(user, day), day, wire);
        });
}

} // namespace orvex::sample

#include "moc_wire_routes.cpp"
