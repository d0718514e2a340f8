/*
 * Turns decoded JSON about one company's analysts into value objects and links each price target
 * to the one it replaced. ConsensusSnapshot::fromJson hands the nested "analyst" and
 * "price_target" objects to their readers; fields that are missing stay empty optionals, so
 * hasRatings and hasPriceTarget judge by content and not by the mere presence of an object.
 * parseRecent depends on its order of steps: read the entries, sort them newest first, link each
 * to an earlier target, and only then drop the old ones.
 */
#include "app/models/analyst_consensus.h"

#include "app/models/reading_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kNewForMs = 7 * kDayMs;
// Thirty days are 2,592,000,000 ms, more than a 32-bit int can hold, so these products are formed
// in qint64.
constexpr qint64 kRecentForMs = 30 * kDayMs;

// A number rounded to a whole count, halves away from zero, clamped to 64 bits.
std::optional<qint64> count(const json::Object &object, std::string_view key)
{
    const std::optional<double> value = json::number(object, key);
    if (!value)
        return std::nullopt;
    // json::integer reads through a pointer, so the rounded double is wrapped in a local Value
    // first. A count of 12.5 becomes 13.
    const json::Value rounded(std::round(*value));
    return json::integer(&rounded);
}

// Trimmed text, absent when empty; a value that is neither text nor null fails the reading.
std::optional<QString> name(const json::Object &object, std::string_view key)
{
    std::optional<QString> text = json::trimmedText(object, key);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// A date or date-time text; a value that is neither text nor null fails the reading.
std::optional<QDateTime> date(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    // A missing key leaves `value` null, which passes this check and goes to parseDateTime as it
    // is.
    if (value && !value->is_string())
        throw json::JsonTypeError(key, "a text");
    return parseDateTime(value);
}

} // namespace

AnalystRatings AnalystRatings::fromJson(const json::Object &object)
{
    AnalystRatings ratings;
    ratings._strongBuy = count(object, "strong_buy");
    ratings._buy = count(object, "buy");
    ratings._hold = count(object, "hold");
    ratings._sell = count(object, "sell");
    ratings._strongSell = count(object, "strong_sell");
    ratings._consensus = name(object, "consensus");
    ratings._updatedAt = date(object, "updated_at");
    return ratings;
}

std::array<qint64, 5> AnalystRatings::counts() const
{
    return {_strongBuy.value_or(0), _buy.value_or(0), _hold.value_or(0), _sell.value_or(0),
        _strongSell.value_or(0)};
}

qint64 AnalystRatings::total() const
{
    qint64 sum = 0;
    // On overflow the builtin leaves the wrapped result in `sum`, so a limit is returned in its
    // place, picked by the sign of the count just added. With the maximum in `sum`, adding 1
    // returns the maximum, and the counts after it are not looked at.
    for (qint64 c : counts()) {
        // Counts are clamped to 64 bits, so their sum saturates instead of overflowing.
        if (__builtin_add_overflow(sum, c, &sum))
            return c > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

PriceTargetRange PriceTargetRange::fromJson(const json::Object &object)
{
    PriceTargetRange range;
    range._targetHigh = json::number(object, "target_high");
    range._targetLow = json::number(object, "target_low");
    range._targetConsensus = json::number(object, "target_consensus");
    range._targetMedian = json::number(object, "target_median");
    range._updatedAt = date(object, "updated_at");
    return range;
}

ConsensusSnapshot ConsensusSnapshot::fromJson(const json::Object &answer)
{
    ConsensusSnapshot snapshot;
    if (const json::Object *analyst = json::objectAt(answer, "analyst"))
        snapshot._analyst = AnalystRatings::fromJson(*analyst);
    if (const json::Object *target = json::objectAt(answer, "price_target"))
        snapshot._priceTarget = PriceTargetRange::fromJson(*target);
    return snapshot;
}

bool ConsensusSnapshot::hasRatings() const
{
    // An "analyst" object whose counts are missing or zero has a total of 0 and gives no ratings,
    // even when it carries a consensus word.
    return _analyst && _analyst->hasData();
}

bool ConsensusSnapshot::hasPriceTarget() const
{
    // One of the four numbers is enough. The optionals are tested for presence, so a target of 0
    // counts, while an update time alone does not.
    return _priceTarget
        && (_priceTarget->targetHigh() || _priceTarget->targetLow()
            || _priceTarget->targetConsensus() || _priceTarget->targetMedian());
}

std::optional<PriceTargetChange> PriceTargetChange::read(const json::Object &object)
{
    // The first non-empty name in this order identifies the entry. When only "analyst_name" is
    // filled, it serves both as the company and as the analyst.
    std::optional<QString> company;
    for (std::string_view key : {"analyst_company", "news_publisher", "analyst_name"}) {
        company = name(object, key);
        if (company)
            break;
    }
    if (!company)
        return std::nullopt;
    PriceTargetChange change;
    change._analystCompany = *company;
    change._analystName = name(object, "analyst_name");
    change._priceTarget = json::number(object, "price_target");
    change._priceWhenPosted = json::number(object, "price_when_posted");
    change._publishedDate = date(object, "published_date");
    change._newsTitle = name(object, "news_title");
    change._newsUrl = name(object, "news_url");
    return change;
}

// Compares identity only and never looks at dates: the caller must pass entries that stand later
// in the newest-first order. Requiring a target here lets the search step over entries without
// one.
bool PriceTargetChange::isEarlierTargetOf(const PriceTargetChange &newer) const
{
    if (!_priceTarget || _analystCompany.compare(newer._analystCompany, Qt::CaseInsensitive) != 0)
        return false;
    // An unnamed analyst on either side matches any analyst of the firm.
    return !_analystName || !newer._analystName
        || _analystName->compare(*newer._analystName, Qt::CaseInsensitive) == 0;
}

QList<PriceTargetChange> PriceTargetChange::parseRecent(
    const json::Value &value, const QDateTime &now)
{
    if (!value.is_array())
        return {};
    QList<PriceTargetChange> entries;
    for (const json::Value &element : value.get_array()) {
        if (!element.is_object())
            continue;
        if (std::optional<PriceTargetChange> change = PriceTargetChange::read(element.get_object()))
            entries.append(std::move(*change));
    }
    std::stable_sort(
        entries.begin(), entries.end(), [](const PriceTargetChange &a, const PriceTargetChange &b) {
            // Undated entries go last, and two undated ones compare as equal, which keeps this a
            // valid strict ordering. The stable sort leaves equal entries in the order they were
            // sent.
            if (!a._publishedDate || !b._publishedDate)
                return a._publishedDate.has_value() && !b._publishedDate.has_value();
            return *a._publishedDate > *b._publishedDate;
        });
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // Searching only behind the entry makes the first match the nearest earlier target. If a
        // firm's entries are 120, one without a target, then 100, the 120 gets 100 as its previous
        // target.
        const auto earlier = std::find_if(std::next(entry), entries.end(),
            [&entry](const PriceTargetChange &older) { return older.isEarlierTargetOf(*entry); });
        if (earlier != entries.end())
            entry->_previousPriceTarget = earlier->_priceTarget;
    }
    // The age filter runs after the linking, because a recent change may replace a target that is
    // itself older than 30 days. The comparison is strict, so an entry exactly 30 days old is
    // dropped, while one dated after `now` stays.
    const QDateTime since = now.addMSecs(-kRecentForMs);
    QList<PriceTargetChange> recent;
    for (const PriceTargetChange &change : std::as_const(entries)) {
        if (change._priceTarget && change._publishedDate && *change._publishedDate > since)
            recent.append(change);
    }
    return recent;
}

bool PriceTargetChange::isNew(const QDateTime &now) const
{
    // msecsTo is negative for a date after `now`, so such an entry passes as new; an undated entry
    // never does.
    return _publishedDate && _publishedDate->msecsTo(now) <= kNewForMs;
}

} // namespace orvex
