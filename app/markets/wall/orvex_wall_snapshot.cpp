/*
 * Turns the parsed JSON of the market wall into plain value structs. The small readers at the top
 * fetch one key each and settle what a missing or mistyped value becomes: empty text, false, no
 * value, a fallback number or an empty object. The builders for rows, articles, earnings and
 * events are made from those readers, and wallList runs them over arrays, dropping elements that
 * fail an entry test. OrvexWallSnapshot::fromJson sits on top, handing each column's object to
 * that column's own fromJson. The remaining methods answer questions from fields already read and
 * change nothing.
 */
#include "app/markets/wall/orvex_wall_snapshot.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

using boost::json::object;

// One shared instance with static lifetime, so wallObject can return a reference to it that never
// dangles.
const object &emptyObject()
{
    static const object empty;
    return empty;
}

// Null means the key is absent. A key holding JSON null gives a non-null pointer, so callers still
// have to test the type.
const boost::json::value *member(const object &json, std::string_view key)
{
    return json.if_contains(key);
}

// Empty text stands for absent, mistyped and truly empty alike. The size is passed along because
// the JSON string is a counted range, so text with an embedded zero byte is not cut short.
QString wallText(const object &json, std::string_view key)
{
    const auto *value = member(json, key);
    if (!value || !value->is_string())
        return {};
    const auto &text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A real JSON true is required: the number 1 and the text "true" both read as false. A section
// that lacks its "stale" key therefore counts as fresh.
bool wallFlag(const object &json, std::string_view key)
{
    const auto *value = member(json, key);
    return value && value->is_bool() && value->get_bool();
}

// Only a JSON number counts; numeric text does not.
std::optional<double> wallNumber(const object &json, std::string_view key)
{
    const auto *value = member(json, key);
    if (!value || !value->is_number())
        return std::nullopt;
    // Integers and floating values both arrive here and become a double; whole numbers beyond 2^53
    // may lose their last digits. An infinite result is turned into no value below, so later
    // arithmetic and formatting never see one.
    const double number = value->to_number<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2. The limit of 9.0e18 sits just
// under the qint64 maximum of about 9.22e18, because converting a double outside the integer's
// range is undefined behaviour. Larger magnitudes take the fallback instead of being clamped.
qint64 wallWhole(const object &json, std::string_view key, qint64 fallback)
{
    const std::optional<double> number = wallNumber(json, key);
    if (!number || std::abs(*number) > 9.0e18)
        return fallback;
    return qint64(std::trunc(*number));
}

// Returns a reference into the given document or to the shared empty object, without copying. The
// document must outlive the result. Since the fallback is an empty object and not null, callers
// can read nested keys without checking that the section exists.
const object &wallObject(const object &json, std::string_view key)
{
    const auto *value = member(json, key);
    return value && value->is_object() ? value->get_object() : emptyObject();
}

// Builds a list from the array under the key, keeping the order received and any duplicates. An
// element that is not an object, or that accept refuses, is skipped alone and the rest survive.
// Accept runs before read, so a reader may rely on what its test established, such as a symbol
// being present.
template<typename T, typename Accept, typename Read>
QList<T> wallList(const object &json, std::string_view key, Accept accept, Read read)
{
    QList<T> list;
    const auto *value = member(json, key);
    if (!value || !value->is_array())
        return list;
    for (const auto &element : value->get_array())
        if (element.is_object() && accept(element.get_object()))
            list.append(read(element.get_object()));
    return list;
}

// For fields where absence must be distinguishable by type: empty text becomes no value. Text made
// of spaces is still kept, as nothing is trimmed here.
std::optional<QString> nonEmptyWallText(const object &json, std::string_view key)
{
    QString text = wallText(json, key);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Normalises to UTC so that times sent with different offsets compare and subtract alike:
// "2024-05-01T09:30:00-04:00" becomes 13:30 UTC. Text that does not parse gives no value, not an
// invalid QDateTime.
std::optional<QDateTime> wallTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

bool hasSymbol(const object &json)
{
    return !wallText(json, "symbol").isEmpty();
}

bool hasTitle(const object &json)
{
    return !wallText(json, "title").isEmpty();
}

// A point needs both a readable time and a finite price; one lacking either is dropped without
// losing the series. The count is tested after that filtering, so three elements with two bad ones
// leave one point and the result is absent. Points stay in the order received, with no sorting.
std::optional<QList<OrvexWallIntradayPoint>> intradayOf(const object &json)
{
    const auto *value = member(json, "intraday");
    if (!value || !value->is_array())
        return std::nullopt;
    QList<OrvexWallIntradayPoint> points;
    for (const auto &element : value->get_array()) {
        if (!element.is_object())
            continue;
        const std::optional<QDateTime> t = wallTime(wallText(element.get_object(), "t"));
        const std::optional<double> p = wallNumber(element.get_object(), "p");
        if (t && p)
            points.append({*t, *p});
    }
    if (points.size() < 2)
        return std::nullopt;
    return points;
}

// Rows without a symbol are left out, so whoever reads the list can count on a non-empty one.
QList<OrvexWallRow> rowsAt(const object &json, std::string_view key)
{
    return wallList<OrvexWallRow>(json, key, hasSymbol, OrvexWallRow::fromJson);
}

// Kept only as an https address with a host.
std::optional<QString> secureImage(const object &json)
{
    const QString text = wallText(json, "image").trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url.toString();
}

OrvexWallArticle articleOf(const object &json)
{
    // Trimmed before the emptiness test, so a summary of nothing but spaces counts as absent and
    // leaves no blank block of text.
    const QString summary = wallText(json, "summary").trimmed();
    return {.title = wallText(json, "title"),
        .publisher = wallText(json, "publisher"),
        .url = wallText(json, "url"),
        .symbol = nonEmptyWallText(json, "symbol"),
        .published = wallTime(wallText(json, "published")),
        .image = secureImage(json),
        .summary = summary.isEmpty() ? std::nullopt : std::optional(summary)};
}

OrvexWallEarning earningOf(const object &json)
{
    return {.symbol = wallText(json, "symbol"),
        .name = wallText(json, "name"),
        .date = wallText(json, "date"),
        .time = wallText(json, "time"),
        .marketCap = wallNumber(json, "market_cap"),
        .epsEstimated = wallNumber(json, "eps_estimated"),
        .revenueEstimated = wallNumber(json, "revenue_estimated")};
}

QList<OrvexWallEarning> earningsAt(const object &json, std::string_view key)
{
    return wallList<OrvexWallEarning>(json, key, hasSymbol, earningOf);
}

OrvexWallEarningsDay earningsDayOf(const object &json)
{
    return {.date = wallText(json, "date"),
        .entries = earningsAt(json, "entries"),
        .remaining = wallWhole(json, "remaining", 0),
        .nextOffset = wallWhole(json, "next_offset", 0)};
}

// Matching is exact and case-sensitive, so an entry of another kind is dropped along with untitled
// ones. A new kind has to be added to this list before eventOf ever sees it.
bool isCalendarEvent(const object &json)
{
    static const QStringList kinds {QStringLiteral("dividend"), QStringLiteral("economic"),
        QStringLiteral("split"), QStringLiteral("ipo")};
    return kinds.contains(wallText(json, "kind")) && hasTitle(json);
}

// One struct serves every kind, so fields that do not apply to an event simply stay empty or
// without a value. Check the kind before reading kind-specific fields such as ratio.
OrvexWallEvent eventOf(const object &json)
{
    return {.kind = wallText(json, "kind"),
        .date = wallText(json, "date"),
        .title = wallText(json, "title"),
        .symbol = wallText(json, "symbol"),
        .name = wallText(json, "name"),
        .time = wallText(json, "time"),
        .amount = wallNumber(json, "amount"),
        .paymentDate = wallText(json, "payment_date"),
        .frequency = wallText(json, "frequency"),
        .unit = wallText(json, "unit"),
        .previous = wallNumber(json, "previous"),
        .estimate = wallNumber(json, "estimate"),
        .ratio = wallText(json, "ratio"),
        .exchange = wallText(json, "exchange"),
        .priceRange = wallText(json, "price_range")};
}

// Filled by position: the values must follow the order in which the struct declares its members.
OrvexWallEventsDay eventsDayOf(const object &json)
{
    return {wallText(json, "date"),
        wallList<OrvexWallEvent>(json, "entries", isCalendarEvent, eventOf)};
}

// The accept test for day lists. A day is kept even when it has no entries or no date.
bool always(const object &)
{
    return true;
}

} // namespace

// An unknown or empty kind answers false, so such a row does not open a stock page.
bool OrvexWallRow::opensStock() const
{
    return kind == QLatin1String("stock") || kind == QLatin1String("fund");
}

OrvexWallRow OrvexWallRow::fromJson(const object &json)
{
    return {.name = wallText(json, "name"),
        .symbol = wallText(json, "symbol"),
        .kind = wallText(json, "kind"),
        .price = wallNumber(json, "price"),
        .change = wallNumber(json, "change"),
        .changePercent = wallNumber(json, "change_percent"),
        .intraday = intradayOf(json)};
}

OrvexWallRows OrvexWallRows::fromJson(const object &json)
{
    return {wallFlag(json, "stale"), rowsAt(json, "rows")};
}

bool OrvexWallMovers::isEmpty() const
{
    return gainers.isEmpty() && highVolume.isEmpty() && losers.isEmpty();
}

OrvexWallMovers OrvexWallMovers::fromJson(const object &json)
{
    return {wallFlag(json, "stale"), rowsAt(json, "gainers"), rowsAt(json, "high_volume"),
        rowsAt(json, "losers")};
}

OrvexWallFavorites OrvexWallFavorites::fromJson(const object &json)
{
    // A missing or empty title falls back to the wording for the general list, whatever the
    // personalized flag says.
    return {wallFlag(json, "stale"), wallFlag(json, "personalized"),
        nonEmptyWallText(json, "title").value_or(QStringLiteral("Popular stocks")),
        rowsAt(json, "rows")};
}

OrvexWallNews OrvexWallNews::fromJson(const object &json)
{
    return {
        wallFlag(json, "stale"), wallList<OrvexWallArticle>(json, "articles", hasTitle, articleOf)};
}

// Days count by their presence, not by their entries: a day with an empty list still makes this
// false. OrvexWallEvents::isEmpty looks inside the days instead.
bool OrvexWallEarnings::isEmpty() const
{
    return favorites.isEmpty() && days.isEmpty();
}

OrvexWallEarnings OrvexWallEarnings::fromJson(const object &json)
{
    return {wallFlag(json, "stale"), earningsAt(json, "favorites"),
        wallList<OrvexWallEarningsDay>(json, "days", always, earningsDayOf)};
}

OrvexWallEarningsPage OrvexWallEarningsPage::fromJson(const object &json)
{
    return {wallFlag(json, "stale"), earningsAt(json, "entries"), wallWhole(json, "remaining", 0),
        wallWhole(json, "next_offset", 0)};
}

// A reverse split hands out fewer shares than it takes in: "1-for-10" compares 1 < 10 and is one,
// while "4-for-1" and "3-for-2" are not. Empty text splits into a single part, so it answers
// false, as does a side that is not a number.
bool OrvexWallEvent::isReverseSplit() const
{
    const QStringList parts = ratio.split(QStringLiteral("-for-"));
    if (parts.size() != 2)
        return false;
    bool newOk = false, oldOk = false;
    const double newShares = parts[0].trimmed().toDouble(&newOk);
    const double oldShares = parts[1].trimmed().toDouble(&oldOk);
    return newOk && oldOk && newShares < oldShares;
}

bool OrvexWallEvents::isEmpty() const
{
    // all_of is true for an empty range, so having no days at all also counts as empty.
    return std::all_of(days.begin(), days.end(),
        [](const OrvexWallEventsDay &day) { return day.entries.isEmpty(); });
}

OrvexWallEvents OrvexWallEvents::fromJson(const object &json)
{
    return {
        wallFlag(json, "stale"), wallList<OrvexWallEventsDay>(json, "days", always, eventsDayOf)};
}

std::optional<int> OrvexWallMarket::clockSeconds() const
{
    // Anchored at the start but not at the end, so trailing text is ignored: "9:30:05 ET" gives 9
    // * 3600 + 30 * 60 + 5 = 34205. Static, so the pattern is built once.
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch match = clock.match(clockEt);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60
        + match.captured(3).toInt();
}

QString OrvexWallMarket::statusLabel() const
{
    // Staleness comes first because the open flag and closure reason cannot be relied on once the
    // section failed to refresh. The reason matters only while the market is closed, and an
    // unrecognised one ends at the plain "Market closed".
    if (stale)
        return QStringLiteral("Market status unavailable");
    if (isOpen)
        return QStringLiteral("Market open");
    if (closureReason == QLatin1String("after_hours"))
        return QStringLiteral("After hours");
    if (closureReason == QLatin1String("weekend"))
        return QStringLiteral("Weekend");
    if (closureReason == QLatin1String("holiday"))
        return holidayName.isEmpty() ? QStringLiteral("Market holiday") : holidayName;
    return QStringLiteral("Market closed");
}

OrvexWallMarket OrvexWallMarket::fromJson(const object &json)
{
    return {.stale = wallFlag(json, "stale"),
        .isOpen = wallFlag(json, "is_open"),
        .closureReason = wallText(json, "closure_reason"),
        .holidayName = wallText(json, "holiday_name"),
        .clockEt = wallText(json, "clock_et"),
        .vixPrice = wallNumber(json, "vix_price"),
        .vixChangePercent = wallNumber(json, "vix_change_percent")};
}

// A new column with its own stale flag must be added here, or its failure will not count.
bool OrvexWallSnapshot::anyStale() const
{
    return market.stale || indexes.stale || commodities.stale || movers.stale || favorites.stale
        || marketNews.stale || stockNews.stale || earnings.stale || events.stale;
}

OrvexWallSnapshot OrvexWallSnapshot::fromJson(const object &json)
{
    // An absent "columns" object yields the empty one, so each column below reads as empty and not
    // stale.
    const object &columns = wallObject(json, "columns");
    // Poll intervals are clamped while still 64-bit, before narrowing to int, so a huge number
    // cannot wrap. An "open" of 0 becomes 2 seconds and 1000 becomes 300; a missing one takes 10.
    // The fingerprint is computed from the raw document, not from the structs built here.
    const object &polls = wallObject(json, "poll_seconds");
    return {.asOf = wallText(json, "as_of"),
        .market = OrvexWallMarket::fromJson(wallObject(json, "market")),
        .indexes = OrvexWallRows::fromJson(wallObject(columns, "indexes")),
        .commodities = OrvexWallRows::fromJson(wallObject(columns, "commodities")),
        .movers = OrvexWallMovers::fromJson(wallObject(columns, "movers")),
        .favorites = OrvexWallFavorites::fromJson(wallObject(columns, "favorites")),
        .marketNews = OrvexWallNews::fromJson(wallObject(columns, "market_news")),
        .stockNews = OrvexWallNews::fromJson(wallObject(columns, "stock_news")),
        .earnings = OrvexWallEarnings::fromJson(wallObject(columns, "earnings")),
        .events = OrvexWallEvents::fromJson(wallObject(columns, "events")),
        .pollOpenSeconds = int(std::clamp<qint64>(wallWhole(polls, "open", 10), 2, 300)),
        .pollClosedSeconds = int(std::clamp<qint64>(wallWhole(polls, "closed", 60), 10, 900)),
        .fingerprint = orvexWallFingerprint(json)};
}

} // namespace orvex
