/*
 * Reads the server's valuation and its AI review into plain records without throwing on odd input.
 * Small helpers turn JSON of any type into text, lists or number maps, and the record readers are
 * built on them. Records that are useless without certain values return nothing when one is
 * missing, so the valuation reader leaves out a bad control or look-through and keeps the rest.
 * Two predicates at the end tell whether a valuation can be shown as available and whether the
 * AI's suggestions can be applied.
 */
#include "app/models/valuation.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

#include <algorithm>

namespace orvex {

namespace {

// A warning with this code goes to its own note instead of the general warning list.
const QLatin1String scaleUpCode("scale_up_unproven");

// The value's text form; missing or null gives `fallback`, a present empty text stays empty.
QString anyText(const json::Value *value, const QString &fallback = {})
{
    return value ? textForm(*value) : fallback;
}

QString anyText(const json::Object &json, std::string_view key, const QString &fallback = {})
{
    return anyText(json::find(json, key), fallback);
}

// The text form of every element of a list; anything else gives none.
QStringList anyTexts(const json::Object &json, std::string_view key)
{
    QStringList texts;
    const json::Value *list = json::find(json, key);
    if (!list || !list->is_array())
        return texts;
    for (const json::Value &element : list->get_array())
        texts.append(anyText(element.is_null() ? nullptr : &element));
    return texts;
}

OverrideValues numberMap(const json::Object &json, std::string_view key)
{
    OverrideValues values;
    const json::Object *entries = json::objectAt(json, key);
    if (!entries)
        return values;
    for (const auto &entry : *entries) {
        // Entries without a usable number are left out, not set to 0, since 0 would be an override
        // value of its own.
        if (const std::optional<double> number = json::number(&entry.value()))
            values.set(json::toQString(entry.key()), *number);
    }
    return values;
}

// Fits only records whose fromJson takes a JSON value and returns an optional of the record: the
// conditional needs std::nullopt to convert to that type.
template<typename Record>
auto optionalRecord(const json::Object &json, std::string_view key)
{
    const json::Value *value = json::find(json, key);
    return value ? Record::fromJson(*value) : std::nullopt;
}

// Splits the warnings between two fields of the result. Ordinary ones are appended unless their
// message is empty.
void readWarnings(const json::Object &v3, OrvexValData &data)
{
    bool scaleUpSeen = false;
    for (const json::Object *warning : json::objectElements(json::find(v3, "warnings"))) {
        const QString message = anyText(*warning, "message");
        if (anyText(*warning, "code") == scaleUpCode) {
            // The first scale-up warning decides the note, even when its message is empty; later
            // ones are dropped and do not reach the general list either.
            if (!scaleUpSeen)
                data.scaleUpNote = message;
            scaleUpSeen = true;
        } else if (!message.isEmpty()) {
            data.warnings.append(message);
        }
    }
}

} // namespace

OrvexValExpectations OrvexValExpectations::fromJson(const boost::json::object &json)
{
    return {json::number(json, "base_growth"), json::number(json, "base_profitability"),
        json::number(json, "market_implied_growth"), json::number(json, "market_implied_margin"),
        json::number(json, "expectations_gap"), json::number(json, "expectations_gap_bps"),
        anyText(json, "summary")};
}

OrvexValScheduleRow OrvexValScheduleRow::fromJson(const boost::json::object &json)
{
    // A row without a usable year is kept and carries year 0.
    return {json::roundedInteger(json::number(json, "year")).value_or(0),
        json::number(json, "nopat"), json::number(json, "reinvestment"),
        json::number(json, "closing_invested_capital"), json::number(json, "roic"),
        json::number(json, "eva"), json::number(json, "rotce"),
        json::number(json, "residual_income"), json::number(json, "affo_per_share")};
}

std::optional<OrvexValControl> OrvexValControl::fromJson(const boost::json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::Object &json = value.get_object();
    const QString key = anyText(json, "key");
    const std::optional<double> min = json::number(json, "min_val");
    const std::optional<double> max = json::number(json, "max_val");
    const std::optional<double> initial = json::number(json, "default_val");
    // The negated comparison refuses equal bounds and NaN as well as reversed ones. std::clamp
    // below depends on this, as its behaviour is undefined when the lower bound exceeds the upper.
    if (key.isEmpty() || !min || !max || !initial || !(*max > *min))
        return std::nullopt;
    // The starting value is forced into the range: with bounds 0 and 10, a default of 12 becomes
    // 10. The key stands in for a missing label, but a label sent as empty text stays empty.
    return OrvexValControl {key, anyText(json, "label", key), *min, *max,
        json::number(json, "step").value_or(0), std::clamp(*initial, *min, *max),
        anyText(json, "unit")};
}

std::optional<OrvexValLookThrough> OrvexValLookThrough::fromJson(const boost::json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::Object &json = value.get_object();
    const QString symbol = anyText(json, "subsidiary_symbol").trimmed();
    // The per-unit value is itself an object, of which only the "base" figure is used.
    const json::Object *perUnit = json::objectAt(json, "subsidiary_value_per_unit");
    const std::optional<double> valuePerUnit
        = perUnit ? json::number(*perUnit, "base") : std::nullopt;
    const std::optional<double> unitsPerShare = json::number(json, "units_per_share");
    const std::optional<double> taxHaircutRate = json::number(json, "tax_haircut_rate");
    const std::optional<double> parentShares = json::number(json, "parent_shares");
    if (symbol.isEmpty() || !valuePerUnit || !unitsPerShare || !taxHaircutRate || !parentShares
        || !(*parentShares > 0))
        return std::nullopt;
    // The subsidiary's price may be absent without losing the record, and missing cash or debt
    // counts as 0.
    return OrvexValLookThrough {symbol, json::number(json, "subsidiary_price"), *valuePerUnit,
        *unitsPerShare, *taxHaircutRate, json::number(json, "parent_cash").value_or(0),
        json::number(json, "parent_debt").value_or(0), *parentShares, anyText(json, "filing_date")};
}

OrvexValData OrvexValData::fromJson(const boost::json::object &json, const QString &requestedSymbol)
{
    // A missing group reads as an empty object, so the lookups below run without checks and leave
    // their fields absent. "identity" sits inside "drivers", hence the order.
    const json::Object &v3 = json::objectOrEmpty(json, "v3");
    const json::Object &range = json::objectOrEmpty(v3, "range");
    const json::Object &drivers = json::objectOrEmpty(v3, "drivers");
    const json::Object &identity = json::objectOrEmpty(drivers, "identity");

    OrvexValData data;
    data.symbol = anyText(json, "symbol", requestedSymbol);
    // An answer without a status counts as unavailable, which makes isAvailable false.
    data.status = anyText(json, "status", QStringLiteral("unavailable"));
    data.error = anyText(json, "error");
    data.asOf = anyText(json, "as_of");
    data.regime = anyText(json::objectOrEmpty(v3, "regime"), "regime");
    data.bear = json::number(range, "bear");
    data.base = json::number(range, "base");
    data.bull = json::number(range, "bull");
    data.currentPrice = json::number(range, "current_price");
    data.marginOfSafety = json::number(range, "margin_of_safety");
    data.signalLabel = anyText(range, "signal_label");
    data.signal = anyText(range, "signal");
    // Without this object the field stays unset, which differs from expectations whose figures are
    // all absent.
    if (const json::Object *expectations = json::objectAt(v3, "market_expectations"))
        data.expectations = OrvexValExpectations::fromJson(*expectations);
    data.schedule = json::recordsOf<OrvexValScheduleRow>(drivers, "schedule");
    data.scheduleKind = anyText(drivers, "kind");
    data.roicWaccSpread = json::number(drivers, "roic_wacc_spread");
    data.moatDurationYears = json::number(drivers, "moat_duration_years");
    data.discountRate = json::number(json::objectOrEmpty(drivers, "discount_rate"), "rate");
    data.enterpriseValueDcf = json::number(identity, "enterprise_value_dcf");
    data.enterpriseValueEva = json::number(identity, "enterprise_value_eva");
    if (const json::Value *controls = json::find(v3, "controls");
        controls && controls->is_array()) {
        for (const json::Value &element : controls->get_array()) {
            // Controls are judged one by one, so an unusable one drops out and the others keep
            // their order.
            if (std::optional<OrvexValControl> control = OrvexValControl::fromJson(element))
                data.controls.append(std::move(*control));
        }
    }
    readWarnings(v3, data);
    data.lookThrough = optionalRecord<OrvexValLookThrough>(v3, "look_through");
    return data;
}

bool OrvexValData::isAvailable() const
{
    // The status alone is not enough, because an answer can claim to be available and still lack
    // the base value. The comparison is case-sensitive.
    return status == QLatin1String("available") && base.has_value();
}

std::optional<OrvexValAiScenario> OrvexValAiScenario::fromJson(const boost::json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::Object &json = value.get_object();
    // Any object gives a scenario, even one with neither figure in it, so the presence of a
    // scenario does not promise a fair value.
    return OrvexValAiScenario {
        json::number(json, "display_fair_value"), json::number(json, "margin_of_safety")};
}

OrvexValAiCheck OrvexValAiCheck::fromJson(const boost::json::object &json)
{
    OrvexValAiCheck check;
    check.verdict = anyText(json, "verdict");
    check.headline = anyText(json, "headline");
    // Empty notes are dropped here, while the clamped overrides below keep their empty entries.
    for (const QString &note : anyTexts(json, "audit_notes")) {
        if (!note.isEmpty())
            check.auditNotes.append(note);
    }
    check.suggestedOverrides = numberMap(json, "suggested_overrides");
    check.overrideDeltas = numberMap(json, "override_deltas");
    check.clampedOverrides = anyTexts(json, "clamped_overrides");
    check.baseline = optionalRecord<OrvexValAiScenario>(json, "baseline");
    check.aiAdjustedValuation = optionalRecord<OrvexValAiScenario>(json, "ai_adjusted_valuation");
    check.adjustmentNote = anyText(json, "adjustment_note");
    return check;
}

bool OrvexValAiCheck::canApply() const
{
    // The adjusted valuation must be there as well as the overrides; a baseline is not required.
    return aiAdjustedValuation.has_value() && !suggestedOverrides.isEmpty();
}

} // namespace orvex
