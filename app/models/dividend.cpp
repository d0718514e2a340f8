/*
 * Turns the server's dividend JSON into value structs and formats some of their figures for
 * display. DividendData::fromJson is the outermost reader: it picks the payload, hands its
 * sub-objects to the grade, summary and track-record readers, then settles values that can come
 * from more than one place. The small helpers in the unnamed namespace set the reading rules,
 * chiefly what a missing key becomes and which wrong types throw. A JsonTypeError raised in a
 * nested reader is not caught here, so it ends the whole read. The display methods work later on
 * the stored fields and do not touch the JSON again.
 */
#include "app/models/dividend.h"

#include "app/core/json_read.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

QString textOf(const json::Object &json, std::string_view key, const QString &fallback = {})
{
    // The fallback stands in for a missing key; it does not rescue a value of the wrong type.
    return json::textOr(json, key, fallback);
}

// Trimmed text; missing shows the dash, while a present empty text stays empty.
QString displayTextOf(const json::Object &json, std::string_view key)
{
    return json::trimmedText(json, key).value_or(missingFigure());
}

// A JSON number truncated toward zero; numeric text is not accepted and fails like any
// other type.
std::optional<qint64> wholeNumber(const json::Object &json, std::string_view key)
{
    const json::Value *value = json::find(json, key);
    if (!value)
        return std::nullopt;
    // The type is checked before json::integer is called, so a count sent as the text "5" throws
    // here instead of being read as 5.
    if (!value->is_number())
        throw json::JsonTypeError(key, "a number");
    return json::integer(value);
}

// The fallback covers absence only: the exception from wholeNumber for a non-number passes
// straight through.
qint64 wholeNumberOr(const json::Object &json, std::string_view key, qint64 fallback)
{
    return wholeNumber(json, key).value_or(fallback);
}

// A year as a JSON number, or any other value read as decimal integer text.
std::optional<qint64> yearOf(const json::Value &value)
{
    // Unlike wholeNumber, a value of another type never throws here. The text " 2021 " gives 2021,
    // while "FY21" or "2021.5" fails the conversion and gives no year.
    if (value.is_number())
        return json::integer(&value);
    bool ok = false;
    const qint64 year = textForm(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(year) : std::nullopt;
}

// Accepts two shapes of point in the same list, an object with "year" and "amount" or an array
// such as [2021, 1.5], and keeps their order. A missing or non-list value gives an empty series,
// and elements of any other shape are skipped without an error.
QList<DividendAnnualPoint> annualSeriesOf(const json::Object &json)
{
    QList<DividendAnnualPoint> series;
    const json::Value *list = json::find(json, "annual_series");
    if (!list || !list->is_array())
        return series;
    for (const json::Value &element : list->get_array()) {
        if (element.is_object()) {
            const json::Object &point = element.get_object();
            const json::Value *year = json::find(point, "year");
            // A point without a usable year or amount is still appended, with that part empty, so
            // callers must test both optionals.
            series.append({year ? yearOf(*year) : std::nullopt, json::number(point, "amount")});
        } else if (element.is_array() && element.get_array().size() >= 2) {
            // The size test above makes indexes 0 and 1 valid; elements after the second are
            // ignored.
            const json::Array &pair = element.get_array();
            series.append({yearOf(pair[0]), json::number(&pair[1])});
        }
    }
    return series;
}

// Missing and empty dates both show the dash, so a view has a single form of "no date".
QString dateOrDash(const std::optional<QString> &date)
{
    return date && !date->isEmpty() ? *date : missingFigure();
}

// Maps both forms of "no figure" to the empty text. Both tests are needed because displayTextOf
// yields the dash for a missing key but leaves a present empty text empty.
QString usableDisplay(const QString &display)
{
    return display.isEmpty() || display == missingFigure() ? QString() : display;
}

// Only a count of exactly 1 is singular: 1 gives "1 Year", 0 gives "0 Years" and 5 gives "5
// Years".
QString yearsText(qint64 count)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" Year") : QStringLiteral(" Years"));
}

} // namespace

DividendSubMetric DividendSubMetric::fromJson(const boost::json::object &json)
{
    return {textOf(json, "label"), textOf(json, "display_value", missingFigure())};
}

// Missing keys fall back to a zero score, zero stars, zero weight and the "ADEQUATE" tier, so a
// sparse pillar still reads as a complete one. The tier text and its key have separate defaults
// that must be kept in step.
DividendPillar DividendPillar::fromJson(const boost::json::object &json)
{
    DividendPillar pillar;
    pillar.label = textOf(json, "label");
    pillar.score = json::number(json, "score").value_or(0);
    pillar.starsCount = wholeNumberOr(json, "stars_count", 0);
    pillar.tier = textOf(json, "tier", QStringLiteral("ADEQUATE"));
    pillar.tierKey = textOf(json, "tier_key", QStringLiteral("adequate"));
    pillar.weight = wholeNumberOr(json, "weight", 0);
    pillar.subMetrics = json::recordsOf<DividendSubMetric>(json, "sub_metrics");
    return pillar;
}

DividendGrade DividendGrade::fromJson(const boost::json::object &json)
{
    DividendGrade grade;
    grade.symbol = textOf(json, "symbol");
    // Zero doubles as "no score", which is why DividendData::hasUsableData tests for a score above
    // 0.
    grade.compositeScore = json::number(json, "composite_score").value_or(0);
    grade.stars = textOf(json, "stars", missingFigure());
    grade.starsCount = wholeNumberOr(json, "stars_count", 0);
    // A missing tier reads as not graded, but isUngradable is taken from its own key and is not
    // derived from this default.
    grade.tier = textOf(json, "tier", QStringLiteral("NOT GRADED"));
    grade.tierKey = textOf(json, "tier_key", QStringLiteral("ungradable"));
    grade.archetype = textOf(json, "archetype");
    grade.archetypeLabel = textOf(json, "archetype_label");
    grade.isUngradable = json::isTrue(json, "is_ungradable");
    grade.ungradableReason = textOf(json, "ungradable_reason");
    grade.autoFailReason = textOf(json, "auto_fail_reason");
    grade.pillars = json::recordsOf<DividendPillar>(json, "pillars");
    return grade;
}

// Reads each figure twice, as a number and as the text prepared for display. The two are
// independent: a number can be absent while its text is present, and neither is computed from the
// other.
DividendSummary DividendSummary::fromJson(const boost::json::object &json)
{
    DividendSummary s;
    s.annualDividend = json::number(json, "annual_dividend");
    s.annualDividendDisplay = displayTextOf(json, "annual_dividend_display");
    s.payoutRatio = json::number(json, "payout_ratio");
    s.payoutRatioDisplay = displayTextOf(json, "payout_ratio_display");
    s.yieldForward = json::number(json, "yield_forward");
    s.yieldForwardDisplay = displayTextOf(json, "yield_forward_display");
    s.yieldTtm = json::number(json, "yield_ttm");
    s.yieldTtmDisplay = displayTextOf(json, "yield_ttm_display");
    s.growth1y = json::number(json, "growth_1y");
    s.growth1yDisplay = displayTextOf(json, "growth_1y_display");
    s.growth3y = json::number(json, "growth_3y");
    s.growth3yDisplay = displayTextOf(json, "growth_3y_display");
    s.growth5y = json::number(json, "growth_5y");
    s.growth5yDisplay = displayTextOf(json, "growth_5y_display");
    s.growth10y = json::number(json, "growth_10y");
    s.growth10yDisplay = displayTextOf(json, "growth_10y_display");
    return s;
}

QString DividendSummary::effectiveYieldDisplay() const
{
    // The list order is the preference. With a forward text of "—" and a trailing text of "2.10%",
    // the first is rejected by usableDisplay and "2.10%" is returned.
    for (const QString &display : {yieldForwardDisplay, yieldTtmDisplay}) {
        if (!usableDisplay(display).isEmpty())
            return display;
    }
    return missingFigure();
}

// Missing counts become 0, while the deepest cut and the last cut year stay absent, so "no cut
// known" cannot be mistaken for a cut of 0 or a year 0.
DividendTrackRecord DividendTrackRecord::fromJson(const boost::json::object &json)
{
    DividendTrackRecord record;
    record.consecutiveIncreaseYears = wholeNumberOr(json, "consecutive_increase_years", 0);
    record.yearsPaying = wholeNumberOr(json, "years_paying", 0);
    record.cutCount10y = wholeNumberOr(json, "cut_count_10y", 0);
    record.deepestCutPct = json::number(json, "deepest_cut_pct");
    record.lastCutYear = wholeNumber(json, "last_cut_year");
    record.isSuspended = json::isTrue(json, "is_suspended");
    record.annualSeries = annualSeriesOf(json);
    return record;
}

// A run of increases wins over years of paying. Five increase years give "5 Years"; no increases
// with one paying year give "1 Year paying"; zero or negative values in both give "None".
QString DividendTrackRecord::streakLabel() const
{
    if (consecutiveIncreaseYears > 0)
        return yearsText(consecutiveIncreaseYears);
    if (yearsPaying > 0)
        return yearsText(yearsPaying) + QStringLiteral(" paying");
    return QStringLiteral("None");
}

// Frequency and the two extra dates stay optional, leaving the display methods to choose the
// substitute text. A missing amount becomes 0 and a missing date becomes empty.
DividendPayment DividendPayment::fromJson(const boost::json::object &json)
{
    DividendPayment payment;
    payment.date = json::trimmedText(json, "date").value_or(QString());
    payment.dividend = json::number(json, "dividend").value_or(0);
    payment.yieldPct = json::number(json, "yield_pct");
    payment.frequency = json::text(json, "frequency");
    payment.paymentDate = json::text(json, "payment_date");
    payment.recordDate = json::text(json, "record_date");
    return payment;
}

// The stored yield is already in percent, so it is not multiplied by 100: 2.5 is shown with two
// decimals and a percent sign.
QString DividendPayment::formattedYield() const
{
    return yieldPct ? fixedDecimal(*yieldPct, 2) + u'%' : missingFigure();
}

QString DividendPayment::formattedDividend() const
{
    // Amounts under one cent get four decimals, since 0.0045 would otherwise round to "$0.00";
    // 0.25 keeps two.
    return u'$' + fixedDecimal(dividend, dividend < 0.01 ? 4 : 2);
}

QString DividendPayment::displayRecordDate() const
{
    return dateOrDash(recordDate);
}

QString DividendPayment::displayPaymentDate() const
{
    return dateOrDash(paymentDate);
}

QString DividendPayment::displayFrequency() const
{
    return frequency && !frequency->isEmpty() ? *frequency : QStringLiteral("Regular");
}

// Combines the outer answer with the payload found by payloadOf. The symbol is looked up in the
// payload first and the status in the outer object first, each with the other as second choice,
// while "stale" and "generated_at" are read from the outer object alone.
DividendData DividendData::fromJson(const boost::json::object &json)
{
    const json::Object &payload = payloadOf(json);

    DividendData d;
    const json::Object &symbolSource = json::find(payload, "symbol") ? payload : json;
    d.symbol = tickerSymbol(textOf(symbolSource, "symbol"));
    const json::Object &statusSource = json::find(json, "status") ? json : payload;
    // Lower-cased so that later comparisons need not care about letter case; a missing status
    // counts as "available".
    d.status = textOf(statusSource, "status", QStringLiteral("available")).toLower();
    const bool payloadUngradable = json::isTrue(payload, "is_ungradable");
    d.grade = DividendGrade::fromJson(json::objectOrEmpty(payload, "grade"));
    d.summary = DividendSummary::fromJson(json::objectOrEmpty(payload, "summary"));
    d.trackRecord = DividendTrackRecord::fromJson(json::objectOrEmpty(payload, "track_record"));
    d.history = json::recordsOf<DividendPayment>(payload, "history");

    // The grade's label is the starting value, so this must follow the grade read and precede the
    // narrative block, which may replace it.
    d.archetypeLabel = d.grade.archetypeLabel;
    if (const json::Object *narrative = json::objectAt(payload, "narrative")) {
        d.narrative = textOf(*narrative, "text").trimmed();
        // A blank "text" falls back to the "text" inside the narrative's own "summary" object.
        // That test works on trimmed text, so spaces alone also trigger it.
        if (d.narrative.isEmpty()) {
            if (const json::Object *summary = json::objectAt(*narrative, "summary"))
                d.narrative = textOf(*summary, "text").trimmed();
        }
        const QString label = textOf(*narrative, "archetype_label").trimmed();
        if (!label.isEmpty())
            d.archetypeLabel = label;
    }
    d.companyName = textOf(payload, "company_name");
    // The number of records read is the fallback, so the history must be filled first. With 10
    // records and a "history_total" of 40, the total stays 40.
    d.historyTotal = wholeNumberOr(payload, "history_total", d.history.size());
    d.stale = json::isTrue(json, "stale");
    d.generatedAt = textOf(json, "generated_at");
    // Either flag is enough: the payload's own or the one inside the grade.
    d.isUngradable = payloadUngradable || d.grade.isUngradable;
    return d;
}

// One of these signals suffices. The track record, trailing yield, payout ratio and growth figures
// are not consulted, so an answer holding only those counts as having no usable data.
bool DividendData::hasUsableData() const
{
    return grade.compositeScore > 0 || isUngradable || !history.isEmpty()
        || summary.annualDividend.has_value() || summary.yieldForward.has_value()
        || !narrative.isEmpty();
}

} // namespace orvex
