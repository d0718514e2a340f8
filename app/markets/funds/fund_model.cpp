/*
 * Turns parsed JSON answers into the fund value types and formats fund figures as text.
 * FundOverview::fromJson and FundHoldingsPage::fromJson read whole answers and hand their lists to
 * the listFromJson readers, which go through fundObjects, where a malformed list throws. Single
 * fields are read as optionals, and the formatters show an absent one as a dash. No state is kept
 * between calls, so the functions can be called in any order.
 */
#include "app/markets/funds/fund_model.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

#include <array>
#include <cmath>

namespace orvex {

namespace {

std::optional<QString> nonEmpty(const json::Object &object, std::string_view key)
{
    return json::nonEmptyText(json::find(object, key));
}

// Rounds to the nearest whole number, halves away from zero, so 503.6 gives 504 and 2.5 gives 3.
// An absent number stays absent, and each caller decides whether that means 0.
std::optional<qint64> roundedCount(const json::Object &object, std::string_view key)
{
    const std::optional<double> value = json::number(object, key);
    if (!value)
        return std::nullopt;
    return qint64(std::llround(*value));
}

// The object elements of a list; none reads as empty, anything else fails the answer.
std::vector<const json::Object *> fundObjects(const json::Value *value, std::string_view key)
{
    // The pointers lead into `value` itself, so they hold only while that JSON value is alive and
    // unchanged.
    std::vector<const json::Object *> objects;
    if (!value || value->is_null())
        return objects;
    if (!value->is_array())
        throw json::JsonTypeError(key, "list");
    for (const json::Value &element : value->get_array()) {
        // One element of another type fails the whole list instead of being skipped; `key` serves
        // only to name the error.
        if (!element.is_object())
            throw json::JsonTypeError(key, "list of objects");
        objects.push_back(&element.get_object());
    }
    return objects;
}

QString twoDecimalPercent(std::optional<double> value)
{
    // NaN and infinity are shown like a missing figure, so neither reaches the decimal formatter.
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    return fixedDecimal(*value, 2) + u'%';
}

} // namespace

std::optional<QDateTime> fundDate(const json::Value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    QString text = json::toQString(value->get_string()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Ten characters is the length of "2014-03-05", which becomes "2014-03-05T00:00:00Z". Without
    // the Z, Qt would take the text as local time.
    if (text.size() <= 10)
        text += QStringLiteral("T00:00:00Z");
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

FundInfo FundInfo::fromJson(const json::Object &object)
{
    FundInfo info;
    info.name = nonEmpty(object, "name");
    info.description = nonEmpty(object, "description");
    info.assetClass = nonEmpty(object, "asset_class");
    info.website = nonEmpty(object, "website");
    info.etfCompany = nonEmpty(object, "etf_company");
    info.domicile = nonEmpty(object, "domicile");
    info.avgVolume = json::number(object, "avg_volume");
    info.expenseRatio = json::number(object, "expense_ratio");
    info.assetsUnderManagement = json::number(object, "assets_under_management");
    info.inceptionDate = fundDate(json::find(object, "inception_date"));
    info.nav = json::number(object, "nav");
    info.navCurrency = nonEmpty(object, "nav_currency");
    // Stays optional here, unlike the counts of the overview and the page, which fall back to 0;
    // fundQuoteCells relies on the difference.
    info.holdingsCount = roundedCount(object, "holdings_count");
    info.updatedAt = fundDate(json::find(object, "updated_at"));
    return info;
}

FundHolding FundHolding::fromJson(const json::Object &object)
{
    const json::Value *asset = json::find(object, "asset");
    // A missing or non-text asset becomes an empty string, which listFromJson takes as the sign to
    // drop the holding. " spy " is read as "SPY".
    return {asset && asset->is_string() ? json::toQString(asset->get_string()).trimmed().toUpper()
                                        : QString(),
        nonEmpty(object, "name"), json::number(object, "weight_percentage"),
        json::number(object, "market_value")};
}

QList<FundHolding> FundHolding::listFromJson(const json::Value *value)
{
    QList<FundHolding> holdings;
    for (const json::Object *object : fundObjects(value, "holdings")) {
        FundHolding holding = fromJson(*object);
        // Entries without a symbol are dropped silently, so the list can be shorter than the one
        // in the answer.
        if (!holding.asset.isEmpty())
            holdings.append(std::move(holding));
    }
    return holdings;
}

QList<FundAllocation> FundAllocation::listFromJson(
    const json::Value *value, std::string_view labelKey, std::string_view weightKey)
{
    QList<FundAllocation> entries;
    for (const json::Object *object : fundObjects(value, labelKey)) {
        FundAllocation entry {
            nonEmpty(*object, labelKey).value_or(QString()), json::number(*object, weightKey)};
        // Only the label is required; an entry without a weight is kept with its weight unset.
        if (!entry.label.isEmpty())
            entries.append(std::move(entry));
    }
    return entries;
}

FundOverview FundOverview::fromJson(const json::Object &answer)
{
    const json::Object *company = json::objectAt(answer, "company");
    const json::Object *info = json::objectAt(answer, "fund_info");
    // The values are matched to the fields of FundOverview by position, so the order here must
    // follow the declaration. `info` stays unset without a profile, which lets readers tell that
    // from a profile with empty fields.
    return {Stock::fromJson(company ? *company : json::Object {}), nonEmpty(answer, "currency"),
        info ? std::optional(FundInfo::fromJson(*info)) : std::nullopt,
        FundHolding::listFromJson(json::find(answer, "holdings")),
        roundedCount(answer, "holdings_count").value_or(0),
        FundAllocation::listFromJson(
            json::find(answer, "country_weightings"), "country", "weight_percentage"),
        FundAllocation::listFromJson(json::find(answer, "sectors"), "industry", "exposure"),
        json::isTrue(answer, "favorited")};
}

FundHoldingsPage FundHoldingsPage::fromJson(const json::Object &answer)
{
    return {FundHolding::listFromJson(json::find(answer, "holdings")),
        roundedCount(answer, "holdings_count").value_or(0)};
}

QString formatWeight(std::optional<double> percent)
{
    return twoDecimalPercent(percent);
}

QString formatExpenseRatio(std::optional<double> percent)
{
    return twoDecimalPercent(percent);
}

double loadedHoldingsWeight(const QList<FundHolding> &holdings)
{
    double sum = 0;
    for (const FundHolding &holding : holdings)
        sum += holding.weight.value_or(0);
    // Weights of 60.02 and 40.01 add up to 100.03 and give 100. There is no lower limit, so
    // negative weights reduce the result.
    return sum > 100 ? 100 : sum;
}

QString formatFundDate(const std::optional<QDateTime> &date)
{
    if (!date)
        return QStringLiteral("—");
    static constexpr std::array<const char *, 12> months {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Takes the calendar date in the value's own time zone without converting it, so midnight UTC
    // does not slip to the day before in zones west of UTC. The date must be valid, as those from
    // fundDate are, because an invalid one has month 0 and would index outside the table.
    const QDate day = date->date();
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(months[std::size_t(day.month() - 1)]))
        .arg(day.day())
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

QString formatAum(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    const double magnitude = std::abs(*value);
    // The sign is split off so that the minus goes before the dollar sign and the thresholds work
    // for negative values too: -2,500,000 has magnitude 2.5 million and gives "-$2.50M".
    const QString sign = *value < 0 ? QStringLiteral("-$") : QStringLiteral("$");
    if (magnitude >= 1e12)
        return sign + fixedDecimal(magnitude / 1e12, 2) + u'T';
    if (magnitude >= 1e9)
        return sign + fixedDecimal(magnitude / 1e9, 2) + u'B';
    if (magnitude >= 1e6)
        return sign + fixedDecimal(magnitude / 1e6, 2) + u'M';
    return sign + formatVolume(magnitude);
}

QString fundAge(const std::optional<QDateTime> &inception, QDate today)
{
    if (!inception)
        return {};
    const QDate start = inception->date();
    int years = today.year() - start.year();
    int months = today.month() - start.month();
    // A month counts only once its day is reached. From 2023-11-20 to 2025-02-10 the differences
    // are 2 years and -9 months; the day makes it -10, and borrowing a year below leaves 1 year
    // and 2 months, shown as "1 year".
    if (today.day() < start.day())
        --months;
    if (months < 0) {
        --years;
        months += 12;
    }
    // A start after `today` ends up here even within the same month: a later day makes months -1,
    // and the borrow then makes years -1.
    if (years < 0)
        return {};
    if (years >= 1)
        return years == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(years);
    // Reached with less than one full month of age.
    if (months == 0)
        return QStringLiteral("new this year");
    return months == 1 ? QStringLiteral("1 month") : QStringLiteral("%1 months").arg(months);
}

} // namespace orvex
