#include "app/models/gurus.h"

#include "app/models/number_format.h"
#include "app/models/record_readers.h"

namespace orvex {

namespace {

// A JSON integer as it is; any other value parsed from its text form, so 2024.0 is absent.
std::optional<qint64> yearOrQuarter(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    if (!value)
        return std::nullopt;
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
    if (!value)
        return records;
    if (!value->is_array())
        throw json::JsonTypeError(key, "a list");
    for (const json::Value &element : value->get_array()) {
        if (!element.is_object())
            throw json::JsonTypeError(key, "a list of objects");
        records.append(Record::fromJson(element.get_object()));
    }
    return records;
}

QString symbolText(const json::Object &object)
{
    return tickerSymbol(json::textOr(object, "symbol"));
}

} // namespace

GuruPortfolioSummary GuruPortfolioSummary::fromJson(const json::Object &object)
{
    GuruPortfolioSummary summary;
    summary.m_positionCount = strictWholeNumber(object, "position_count");
    summary.m_newBuys = strictWholeNumber(object, "new_buys");
    summary.m_soldCount = strictWholeNumber(object, "sold_count");
    summary.m_increasedCount = strictWholeNumber(object, "increased_count");
    summary.m_decreasedCount = strictWholeNumber(object, "decreased_count");
    return summary;
}

GuruHolding GuruHolding::fromJson(const json::Object &object)
{
    GuruHolding holding;
    holding.m_symbol = symbolText(object);
    holding.m_securityName = json::text(object, "security_name");
    holding.m_marketValue = json::number(object, "market_value");
    holding.m_weightPct = json::number(object, "weight_pct");
    holding.m_action = json::text(object, "action");
    return holding;
}

Guru Guru::fromJson(const json::Object &object)
{
    Guru guru;
    guru.m_slug = json::textOr(object, "slug").trimmed();
    guru.m_name = json::textOr(object, "name").trimmed();
    guru.m_shortName = json::text(object, "short_name");
    guru.m_description = json::text(object, "description");
    guru.m_cik = json::text(object, "cik");
    guru.m_aumApprox = json::number(object, "aum_approx");
    guru.m_latestYear = yearOrQuarter(object, "latest_year");
    guru.m_latestQuarter = yearOrQuarter(object, "latest_quarter");
    guru.m_latestFilingDate = json::text(object, "latest_filing_date");
    guru.m_concentrationLabel = json::text(object, "concentration_label");
    guru.m_top5WeightPct = json::number(object, "top5_weight_pct");
    if (const json::Object *summary = json::objectAt(object, "portfolio_summary"))
        guru.m_portfolioSummary = GuruPortfolioSummary::fromJson(*summary);
    guru.m_holdings = strictObjects<GuruHolding>(object, "holdings");
    guru.m_holdingsTotal
        = strictWholeNumber(object, "holdings_total").value_or(guru.m_holdings.size());
    guru.m_trades = strictObjects<GuruHolding>(object, "trades");
    return guru;
}

QString Guru::displayName() const
{
    const QString shortName = m_shortName.value_or(QString()).trimmed();
    return shortName.isEmpty() ? m_name : shortName;
}

QString Guru::asOfQuarter() const
{
    if (!m_latestQuarter || !m_latestYear)
        return {};
    return QStringLiteral("Q%1 %2").arg(*m_latestQuarter).arg(*m_latestYear);
}

QString Guru::aumFormatted() const
{
    return formatMarketCap(m_aumApprox);
}

ConsensusStock ConsensusStock::fromJson(const json::Object &object)
{
    ConsensusStock stock;
    stock.m_symbol = symbolText(object);
    stock.m_securityName = json::text(object, "security_name").value_or(stock.m_symbol).trimmed();
    if (const json::Value *names = json::find(object, "guru_names")) {
        if (!names->is_array())
            throw json::JsonTypeError("guru_names", "a list");
        for (const json::Value &name : names->get_array())
            stock.m_guruNames.append(name.is_null() ? QString() : textForm(name));
    }
    stock.m_guruCount = strictWholeNumber(object, "guru_count").value_or(stock.m_guruNames.size());
    stock.m_totalMarketValue = json::number(object, "total_market_value");
    stock.m_avgWeightPct = json::number(object, "avg_weight_pct");
    return stock;
}

ConsensusPayload ConsensusPayload::fromJson(const json::Object &answer)
{
    ConsensusPayload payload;
    payload.m_asOfLabel = json::textOr(answer, "as_of_label");
    payload.m_totalGurus = strictWholeNumber(answer, "total_gurus").value_or(0);
    payload.m_consensusStocks = strictObjects<ConsensusStock>(answer, "consensus_stocks");
    return payload;
}

const ConsensusPayload &ConsensusPayload::empty()
{
    static const ConsensusPayload none;
    return none;
}

} // namespace orvex
