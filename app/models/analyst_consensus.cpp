#include "app/models/analyst_consensus.h"

#include "app/models/reading_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kNewForMs = 7 * kDayMs;
constexpr qint64 kRecentForMs = 30 * kDayMs;

// A number rounded to a whole count, halves away from zero, clamped to 64 bits.
std::optional<qint64> count(const json::Object &object, std::string_view key)
{
    const std::optional<double> value = json::number(object, key);
    if (!value)
        return std::nullopt;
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
    if (value && !value->is_string())
        throw json::JsonTypeError(key, "a text");
    return parseDateTime(value);
}

} // namespace

AnalystRatings AnalystRatings::fromJson(const json::Object &object)
{
    AnalystRatings ratings;
    ratings.m_strongBuy = count(object, "strong_buy");
    ratings.m_buy = count(object, "buy");
    ratings.m_hold = count(object, "hold");
    ratings.m_sell = count(object, "sell");
    ratings.m_strongSell = count(object, "strong_sell");
    ratings.m_consensus = name(object, "consensus");
    ratings.m_updatedAt = date(object, "updated_at");
    return ratings;
}

std::array<qint64, 5> AnalystRatings::counts() const
{
    return {m_strongBuy.value_or(0), m_buy.value_or(0), m_hold.value_or(0), m_sell.value_or(0),
        m_strongSell.value_or(0)};
}

qint64 AnalystRatings::total() const
{
    qint64 sum = 0;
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
    range.m_targetHigh = json::number(object, "target_high");
    range.m_targetLow = json::number(object, "target_low");
    range.m_targetConsensus = json::number(object, "target_consensus");
    range.m_targetMedian = json::number(object, "target_median");
    range.m_updatedAt = date(object, "updated_at");
    return range;
}

ConsensusSnapshot ConsensusSnapshot::fromJson(const json::Object &answer)
{
    ConsensusSnapshot snapshot;
    if (const json::Object *analyst = json::objectAt(answer, "analyst"))
        snapshot.m_analyst = AnalystRatings::fromJson(*analyst);
    if (const json::Object *target = json::objectAt(answer, "price_target"))
        snapshot.m_priceTarget = PriceTargetRange::fromJson(*target);
    return snapshot;
}

bool ConsensusSnapshot::hasRatings() const
{
    return m_analyst && m_analyst->hasData();
}

bool ConsensusSnapshot::hasPriceTarget() const
{
    return m_priceTarget
        && (m_priceTarget->targetHigh() || m_priceTarget->targetLow()
            || m_priceTarget->targetConsensus() || m_priceTarget->targetMedian());
}

std::optional<PriceTargetChange> PriceTargetChange::read(const json::Object &object)
{
    std::optional<QString> company;
    for (std::string_view key : {"analyst_company", "news_publisher", "analyst_name"}) {
        company = name(object, key);
        if (company)
            break;
    }
    if (!company)
        return std::nullopt;
    PriceTargetChange change;
    change.m_analystCompany = *company;
    change.m_analystName = name(object, "analyst_name");
    change.m_priceTarget = json::number(object, "price_target");
    change.m_priceWhenPosted = json::number(object, "price_when_posted");
    change.m_publishedDate = date(object, "published_date");
    change.m_newsTitle = name(object, "news_title");
    change.m_newsUrl = name(object, "news_url");
    return change;
}

bool PriceTargetChange::isEarlierTargetOf(const PriceTargetChange &newer) const
{
    if (!m_priceTarget
        || m_analystCompany.compare(newer.m_analystCompany, Qt::CaseInsensitive) != 0)
        return false;
    // An unnamed analyst on either side matches any analyst of the firm.
    return !m_analystName || !newer.m_analystName
        || m_analystName->compare(*newer.m_analystName, Qt::CaseInsensitive) == 0;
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
            if (!a.m_publishedDate || !b.m_publishedDate)
                return a.m_publishedDate.has_value() && !b.m_publishedDate.has_value();
            return *a.m_publishedDate > *b.m_publishedDate;
        });
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const auto earlier = std::find_if(std::next(entry), entries.end(),
            [&entry](const PriceTargetChange &older) { return older.isEarlierTargetOf(*entry); });
        if (earlier != entries.end())
            entry->m_previousPriceTarget = earlier->m_priceTarget;
    }
    const QDateTime since = now.addMSecs(-kRecentForMs);
    QList<PriceTargetChange> recent;
    for (const PriceTargetChange &change : std::as_const(entries)) {
        if (change.m_priceTarget && change.m_publishedDate && *change.m_publishedDate > since)
            recent.append(change);
    }
    return recent;
}

bool PriceTargetChange::isNew(const QDateTime &now) const
{
    return m_publishedDate && m_publishedDate->msecsTo(now) <= kNewForMs;
}

} // namespace orvex
