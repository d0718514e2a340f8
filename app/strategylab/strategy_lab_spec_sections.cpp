/*
 * Turns a strategy spec into titled sections of readable sentences. The public function cuts the
 * spec into its parts and passes each to a helper that appends to one shared list, so the order of
 * the calls is the order of the sections. The helpers differ in what they do with gaps: some leave
 * the section out, others add a line saying that nothing was set. They share small formatters for
 * lists, counts and dollar amounts.
 */
#include "app/strategylab/strategy_lab_spec_sections.h"

#include "app/strategylab/strategy_lab_fields.h"

namespace orvex {

using namespace strategylab;

namespace {

using Object = boost::json::object;

// Stands in for a missing factor list. As a named constant it lets the conditional in the ranking
// loop yield a reference on both sides, so no array is copied.
const boost::json::array kNoElements;

// Gives an empty text when no strings remain, which the callers use as the sign to leave the line
// out.
QString joinedList(const Object &object, std::string_view key)
{
    return cleanStrings(field(object, key)).join(QStringLiteral(", "));
}

// Takes its text by value because replace changes it in place. Only underscores change, so
// "risk_parity" becomes "risk parity" with its case kept.
QString spaced(QString text)
{
    return text.replace(u'_', u' ');
}

// "<n> <unit>" with the unit plural unless n is 1.
QString counted(qint64 n, const QString &unit)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(unit, n == 1 ? QString() : QStringLiteral("s"));
}

// The value must be non-null and a number, so callers test it with isNumber first.
QString dollarsOf(const boost::json::value *value)
{
    return strategyLabDollars(value->to_number<double>());
}

bool isNumber(const boost::json::value *value)
{
    return value && value->is_number();
}

// The source is required: without it the section is left out even if symbols or sectors are
// present. With it, the section has at least two lines, the raw source and the closing note on
// membership.
void addUniverse(QList<StrategyLabSpecSection> &sections, const Object &universe)
{
    const std::optional<QString> source = stringValue(field(universe, "source"));
    if (!source)
        return;
    QStringList lines {*source};
    if (const QString symbols = joinedList(universe, "symbols"); !symbols.isEmpty())
        lines.append(QStringLiteral("Symbols: %1.").arg(symbols));
    if (const auto *cap = field(universe, "min_market_cap"); isNumber(cap))
        lines.append(QStringLiteral("Minimum market cap: %1.").arg(dollarsOf(cap)));
    if (const auto top = wholeNumber(field(universe, "top_n_by_cap")))
        lines.append(QStringLiteral("Top %1 names by market cap.").arg(*top));
    if (const QString sectors = joinedList(universe, "include_sectors"); !sectors.isEmpty())
        lines.append(QStringLiteral("Sectors: %1.").arg(sectors));
    if (const QString sectors = joinedList(universe, "exclude_sectors"); !sectors.isEmpty())
        lines.append(QStringLiteral("Excluding sectors: %1.").arg(sectors));
    // Exactly these two sources get the survivorship warning. Another source built on a current
    // snapshot has to be added here, or it will be described as point-in-time.
    lines.append(*source == u"large_cap_2b" || *source == u"mid_cap_500m"
            ? QStringLiteral("This universe uses a current snapshot and is survivorship-biased. "
                             "The backtest will disclose that limitation.")
            : QStringLiteral("Membership and inputs are evaluated using the configured "
                             "point-in-time universe rules."));
    sections.append({QStringLiteral("Universe"), lines});
}

void addRanking(QList<StrategyLabSpecSection> &sections, const Object &ranking)
{
    QStringList lines;
    if (const std::optional<QString> method = stringValue(field(ranking, "method")))
        lines.append(QStringLiteral("Ranking method: %1.").arg(*method));
    const boost::json::value *factors = field(ranking, "factors");
    // Folds the non-list case into the null case, so the loop below has one condition to test
    // before it calls get_array.
    if (!factors || !factors->is_array())
        factors = nullptr;
    for (const boost::json::value &factor : factors ? factors->get_array() : kNoElements) {
        if (!factor.is_object())
            continue;
        const std::optional<QString> metric = stringValue(field(factor.get_object(), "metric"));
        if (metric)
            lines.append(QStringLiteral("%1, weight %2")
                             .arg(*metric, numberText(field(factor.get_object(), "weight"))));
    }
    if (!lines.isEmpty())
        sections.append({QStringLiteral("Ranking factors"), lines});
}

// Takes the whole spec because the rules are a list, not an object like the other parts. A missing
// or non-list value leaves the section out, while a list without a readable rule still gives the
// section with a line saying there are none.
void addEligibility(QList<StrategyLabSpecSection> &sections, const Object &spec)
{
    const boost::json::value *rules = field(spec, "eligibility");
    if (!rules || !rules->is_array())
        return;
    QStringList lines;
    for (const boost::json::value &rule : rules->get_array()) {
        if (!rule.is_object())
            continue;
        const Object &object = rule.get_object();
        const std::optional<QString> metric = stringValue(field(object, "metric"));
        if (!metric)
            continue;
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(*metric, stringValue(field(object, "op")).value_or(QString()),
                               numberText(field(object, "value")));
        // An empty optional compares less than 0, so a missing count fails the test and is not
        // dereferenced. A count of 3 adds " for 3 consecutive fiscal years", and 0 adds nothing.
        if (const auto years = wholeNumber(field(object, "consecutive_years")); years > 0)
            line += QStringLiteral(" for %1 consecutive fiscal years").arg(*years);
        lines.append(line);
    }
    if (lines.isEmpty())
        lines.append(QStringLiteral("No additional eligibility rules."));
    sections.append({QStringLiteral("Eligibility rules"), lines});
}

// Portfolio and schedule share one section, which is left out only when neither gives a line. The
// fields are independent, so a schedule with both months and weeks gets a line for each.
void addPortfolio(
    QList<StrategyLabSpecSection> &sections, const Object &portfolio, const Object &schedule)
{
    QStringList lines;
    if (const auto top = wholeNumber(field(portfolio, "top_n"))) {
        const std::optional<QString> weighting = stringValue(field(portfolio, "weighting"));
        // The number is filled in first and the optional weighting after it. With top_n 20 and
        // weighting "risk_parity" the line reads "Hold the top 20 using risk parity weighting.";
        // without a weighting it reads "Hold the top 20."
        lines.append(
            QStringLiteral("Hold the top %1%2.")
                .arg(*top)
                .arg(weighting ? QStringLiteral(" using %1 weighting").arg(spaced(*weighting))
                               : QString()));
    }
    if (const auto months = wholeNumber(field(schedule, "frequency_months")))
        lines.append(
            QStringLiteral("Rebalance every %1.").arg(counted(*months, QStringLiteral("month"))));
    if (const auto weeks = wholeNumber(field(schedule, "frequency_weeks")))
        lines.append(
            QStringLiteral("Rebalance every %1.").arg(counted(*weeks, QStringLiteral("week"))));
    if (const auto frequency = stringValue(field(schedule, "frequency")))
        lines.append(QStringLiteral("Rebalance %1.").arg(spaced(*frequency)));
    if (const auto rank = wholeNumber(field(portfolio, "hold_until_rank")))
        lines.append(QStringLiteral("Keep holdings until they fall below rank %1.").arg(*rank));
    if (const auto perSector = wholeNumber(field(portfolio, "max_per_sector")))
        lines.append(QStringLiteral("Maximum %1 names per sector.").arg(*perSector));
    // The second percent sign is literal, since no digit follows it: a value of 10 reads "Maximum
    // 10% in any one name."
    if (const auto weight = wholeNumber(field(portfolio, "max_weight_pct")))
        lines.append(QStringLiteral("Maximum %1% in any one name.").arg(*weight));
    if (!lines.isEmpty())
        sections.append({QStringLiteral("Portfolio construction and cadence"), lines});
}

// An empty object gives no section. Otherwise the cash yield and force trim lines are written even
// when their fields are absent, so the reader sees which defaults are stated.
void addCosts(QList<StrategyLabSpecSection> &sections, const Object &costs)
{
    if (costs.empty())
        return;
    QStringList lines;
    if (const auto *capital = field(costs, "initial_capital"); isNumber(capital))
        lines.append(QStringLiteral("Starting capital: %1.").arg(dollarsOf(capital)));
    lines.append(
        QStringLiteral("Cash yield model: %1.")
            .arg(stringValue(field(costs, "cash_yield_model")).value_or(QStringLiteral("none"))));
    const Object slippage = objectValue(field(costs, "slippage"));
    if (const auto *bps = field(slippage, "bps"); isNumber(bps))
        lines.append(
            QStringLiteral("%1 bps %2 slippage.")
                .arg(numberText(bps),
                    stringValue(field(slippage, "model")).value_or(QStringLiteral("flat"))));
    if (const auto *commission = field(costs, "commission_per_trade"); isNumber(commission))
        lines.append(QStringLiteral("%1 commission per trade.").arg(dollarsOf(commission)));
    const auto *trim = field(costs, "force_trim");
    // The kind is tested before get_bool, which needs a boolean. Anything but a JSON true,
    // including the text "true" or the number 1, reads as off.
    lines.append(trim && trim->is_bool() && trim->get_bool() ? QStringLiteral("Force trim on.")
                                                             : QStringLiteral("Force trim off."));
    sections.append({QStringLiteral("Costs"), lines});
}

void addBacktest(QList<StrategyLabSpecSection> &sections, const Object &backtest)
{
    const std::optional<QString> start = stringValue(field(backtest, "start"));
    const std::optional<QString> end = stringValue(field(backtest, "end"));
    // One bound is enough, and the other is then put into words: a lone start of "2010-01-01"
    // gives "2010-01-01 through the latest date." With neither bound the section is dropped, along
    // with any holdout or benchmarks.
    if (!start && !end)
        return;
    QStringList lines {QStringLiteral("%1 through %2.")
                           .arg(start.value_or(QStringLiteral("The earliest date")),
                               end.value_or(QStringLiteral("the latest date")))};
    const auto years = wholeNumber(field(backtest, "holdout_last_years"));
    // A missing holdout compares less than 0 and takes the same branch as zero, so the value is
    // read only when it is positive. One year gives "The final 1 year" and two give "The final 2
    // years".
    lines.append(years > 0 ? QStringLiteral("The final %1 will be reported separately as holdout.")
                                 .arg(counted(*years, QStringLiteral("year")))
                           : QStringLiteral("No holdout: the whole period is in-sample."));
    if (const QString benchmarks = joinedList(backtest, "benchmarks"); !benchmarks.isEmpty())
        lines.append(QStringLiteral("Benchmarks: %1.").arg(benchmarks));
    sections.append({QStringLiteral("Backtest and holdout windows"), lines});
}

// An empty object adds nothing. As soon as it has any key, all three kinds get a section, with
// "None." where the list is empty, so an absence is stated openly.
void addDisclosures(QList<StrategyLabSpecSection> &sections, const Object &compile)
{
    if (compile.empty())
        return;
    const std::pair<QString, std::string_view> kinds[]
        = {{QStringLiteral("Substitutions"), "substitutions"},
            {QStringLiteral("Assumptions"), "assumptions"},
            {QStringLiteral("Rejected clauses"), "rejected_clauses"}};
    for (const auto &[title, key] : kinds) {
        QStringList lines = cleanStrings(field(compile, key));
        if (lines.isEmpty())
            lines.append(QStringLiteral("None."));
        sections.append({title, lines});
    }
}

} // namespace

// Each part is looked up at the top level of the spec through objectValue, and the helpers judge
// for themselves whether it holds enough for a section. The result can therefore have fewer
// sections than there are calls, and callers should find a section by title, not by position.
QList<StrategyLabSpecSection> strategyLabSpecSections(const boost::json::object &spec)
{
    const auto part = [&](std::string_view key) { return objectValue(field(spec, key)); };
    QList<StrategyLabSpecSection> sections;
    addUniverse(sections, part("universe"));
    addRanking(sections, part("ranking"));
    addEligibility(sections, spec);
    addPortfolio(sections, part("portfolio"), part("schedule"));
    addCosts(sections, part("costs"));
    addBacktest(sections, part("backtest"));
    addDisclosures(sections, part("compile"));
    return sections;
}

} // namespace orvex
