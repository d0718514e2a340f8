/*
 * Reads the guru and consensus answers into read-only objects and derives a few display texts.
 * Guru::fromJson builds the portfolio summary, holdings and trades through the nested readers, and
 * ConsensusPayload::fromJson does the same for its stocks. Lists of objects go through one strict
 * template, so a single bad element fails the entire answer instead of being dropped. Totals that
 * the server leaves out fall back to the size of the list, which therefore has to be read first.
 */
#include "app/models/gurus.h"

#include "app/models/number_format.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

// A JSON integer as it is; any other value parsed from its text form, so 2024.0 is absent.
std::optional<qint64> yearOrQuarter(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    if (!value)
        return std::nullopt;
    // Boost.JSON can hold an integer as signed or unsigned, so both kinds are tested before
    // falling back to text.
    if (value->is_int64() || value->is_uint64())
        return json::integer(value);
    return integerText(textForm(*value));
}

// Every element read by `read`; a value that is not a list, or an element that is not an
// object, fails the whole reading.
template<typename Record>
QList<Record> strictObjects(const json::Object &object, std::string_view key)
{
    QList<Record> records;
    const json::Value *value = json::find(object, key);
    // A missing list is an empty one, not an error; only a present value of the wrong type throws.
    if (!value)
        return records;
    if (!value->is_array())
        throw json::JsonTypeError(key, "a list");
    for (const json::Value &element : value->get_array()) {
        if (!element.is_object())
            throw json::JsonTypeError(key, "a list of objects");
        // Record must offer a static fromJson taking an object. An exception from it also leaves
        // this function, and the records gathered so far are discarded.
        records.append(Record::fromJson(element.get_object()));
    }
    return records;
}

QString symbolText(const json::Object &object)
{
    return tickerSymbol(json::textOr(object, "symbol"));
}

} // namespace

// Counts stay optional, so a missing "sold_count" remains distinct from a reported 0.
GuruPortfolioSummary GuruPortfolioSummary::fromJson(const json::Object &object)
{
    GuruPortfolioSummary summary;
    summary._positionCount = strictWholeNumber(object, "position_count");
    summary._newBuys = strictWholeNumber(object, "new_buys");
    summary._soldCount = strictWholeNumber(object, "sold_count");
    summary._increasedCount = strictWholeNumber(object, "increased_count");
    summary._decreasedCount = strictWholeNumber(object, "decreased_count");
    return summary;
}

// Serves both the holdings and the trades lists, so a change here affects both.
GuruHolding GuruHolding::fromJson(const json::Object &object)
{
    GuruHolding holding;
    holding._symbol = symbolText(object);
    holding._securityName = json::text(object, "security_name");
    holding._marketValue = json::number(object, "market_value");
    holding._weightPct = json::number(object, "weight_pct");
    holding._action = json::text(object, "action");
    return holding;
}

Guru Guru::fromJson(const json::Object &object)
{
    Guru guru;
    guru._slug = json::textOr(object, "slug").trimmed();
    guru._name = json::textOr(object, "name").trimmed();
    guru._shortName = json::text(object, "short_name");
    guru._description = json::text(object, "description");
    guru._cik = json::text(object, "cik");
    guru._aumApprox = json::number(object, "aum_approx");
    guru._latestYear = yearOrQuarter(object, "latest_year");
    guru._latestQuarter = yearOrQuarter(object, "latest_quarter");
    guru._latestFilingDate = json::text(object, "latest_filing_date");
    guru._concentrationLabel = json::text(object, "concentration_label");
    guru._top5WeightPct = json::number(object, "top5_weight_pct");
    // Without a summary object the optional stays empty, rather than holding a summary with no
    // counts.
    if (const json::Object *summary = json::objectAt(object, "portfolio_summary"))
        guru._portfolioSummary = GuruPortfolioSummary::fromJson(*summary);
    guru._holdings = strictObjects<GuruHolding>(object, "holdings");
    // Needs _holdings filled already. With 20 holdings sent, a missing total gives 20, while a
    // stated 150 is kept as it is.
    guru._holdingsTotal
        = strictWholeNumber(object, "holdings_total").value_or(guru._holdings.size());
    guru._trades = strictObjects<GuruHolding>(object, "trades");
    return guru;
}

QString Guru::displayName() const
{
    // Trimming makes a short name of only spaces count as absent, so the full name is used.
    const QString shortName = _shortName.value_or(QString()).trimmed();
    return shortName.isEmpty() ? _name : shortName;
}

QString Guru::asOfQuarter() const
{
    // Both parts are required; a quarter without its year gives the empty text rather than half a
    // label.
    if (!_latestQuarter || !_latestYear)
        return {};
    return QStringLiteral("Q%1 %2").arg(*_latestQuarter).arg(*_latestYear);
}

QString Guru::aumFormatted() const
{
    return formatMarketCap(_aumApprox);
}

ConsensusStock ConsensusStock::fromJson(const json::Object &object)
{
    ConsensusStock stock;
    stock._symbol = symbolText(object);
    // The symbol replaces a missing name only. A name that is present but blank ends up empty
    // after trimming.
    stock._securityName = json::text(object, "security_name").value_or(stock._symbol).trimmed();
    if (const json::Value *names = json::find(object, "guru_names")) {
        if (!names->is_array())
            throw json::JsonTypeError("guru_names", "a list");
        // A null name is kept as an empty text so that the list keeps its length: two names and
        // one null make three entries, and the fallback count below is then 3.
        for (const json::Value &name : names->get_array())
            stock._guruNames.append(name.is_null() ? QString() : textForm(name));
    }
    // The server's count wins even when it differs from the number of names, so the two must not
    // be assumed equal.
    stock._guruCount = strictWholeNumber(object, "guru_count").value_or(stock._guruNames.size());
    stock._totalMarketValue = json::number(object, "total_market_value");
    stock._avgWeightPct = json::number(object, "avg_weight_pct");
    return stock;
}

ConsensusPayload ConsensusPayload::fromJson(const json::Object &answer)
{
    ConsensusPayload payload;
    payload._asOfLabel = json::textOr(answer, "as_of_label");
    // Missing becomes 0 here, so this total cannot tell "not reported" from "none".
    payload._totalGurus = strictWholeNumber(answer, "total_gurus").value_or(0);
    payload._consensusStocks = strictObjects<ConsensusStock>(answer, "consensus_stocks");
    return payload;
}

const ConsensusPayload &ConsensusPayload::empty()
{
    // Built once on the first call and shared by all callers; the reference stays valid until the
    // program ends its static objects.
    static const ConsensusPayload none;
    return none;
}

} // namespace orvex
