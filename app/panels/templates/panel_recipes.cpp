/*
 * Turns a template or a named analysis, with its tickers, into a JSON array of panel operations;
 * nothing is sent from here. defaultRecipe() picks the builder for a kind, while
 * stockPanelRecipe() and thesisTemplate() are entry points of their own. The builders first bring
 * tickers into one form, upper case without a leading "$", and throw std::invalid_argument for a
 * choice they cannot use. One table of analyses feeds both analysisRecipe() and the list that
 * analysisEntries() offers. panelTemplateWorkflow() goes the other way and recognises a comparison
 * by its operations.
 */
#include "app/panels/templates/panel_recipes.h"

#include "app/models/decimal_text.h"
#include "app/panels/panel_json.h"

#include <stdexcept>

namespace orvex {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Being noreturn, it can end a function that must return a value, as in analysisRecipe() and
// defaultRecipe().
[[noreturn]] void refuse(const char *message)
{
    throw std::invalid_argument(message);
}

boost::json::array jsonSymbols(const QStringList &symbols)
{
    boost::json::array list;
    for (const QString &symbol : symbols)
        list.emplace_back(utf8(symbol));
    return list;
}

// kind, label, the key the widget goes under, and what follows "symbol" in it.
struct AnalysisKind {
    const char *kind;
    const char *label;
    const char *key;
    // Text of a JSON object, parsed when the recipe is built. Anything but an object would make
    // as_object() throw there.
    const char *additions;
};

// The three odds are percentages and add up to 100.
constexpr const char *kScenarioOdds = R"({"bear": 25, "base": 50, "bull": 25})";

const QList<AnalysisKind> &analysisKinds()
{
    // The table keeps raw pointers into these two strings, so they must be static, be built before
    // it and never change.
    static const std::string probabilities
        = std::string(R"({"probabilities": )") + kScenarioOdds + "}";
    static const std::string grid
        = std::string(R"({"grid_size": 3, "probabilities": )") + kScenarioOdds + "}";
    // The order here is the order in which analysisEntries() lists them. The first two share a
    // label because only one of them is offered at a time.
    static const QList<AnalysisKind> kinds {
        {"earnings_quality", "Earnings quality & working capital", "widget", "{}"},
        {"working_capital", "Earnings quality & working capital", "widget", "{}"},
        {"share_buybacks", "Share count & buybacks", "widget", "{}"},
        {"solvency_stress", "Solvency stress", "widget",
            R"({"revenue_shock_pct": -20, "margin_shock_pp": -5})"},
        {"beat_miss_estimates", "Beat / miss & estimates", "widget", "{}"},
        {"catalyst_timeline", "Catalyst timeline", "widget", "{}"},
        {"kpi_guidance_tracker", "KPI & guidance tracker", "widget", "{}"},
        {"call_digest", "Call digest", "widget", "{}"},
        {"revenue_mix", "Revenue mix", "widget", "{}"},
        {"competitive_landscape", "Competitive landscape", "widget", R"({"peers": []})"},
        {"management_governance", "Management & governance", "widget", "{}"},
        {"insider_activity", "Insider activity", "widget", "{}"},
        {"why_it_moved", "Why it moved", "widget", "{}"},
        {"stock_tldr", "Company TL;DR", "widget", "{}"},
        {"multiples_bands", "Multiples history bands", "bands", "{}"},
        {"relative_value_scatter", "Relative-value scatter", "scatter",
            R"({"peers": [], "x_metric": "pe", "y_metric": "ev_ebitda"})"},
        {"operating_profile", "Operating profile", "widget", "{}"},
        {"event_study", "Event study", "widget", "{}"},
        {"benchmark_strip", "Benchmark stats", "strip",
            R"({"benchmark": "SPY", "windows": [1, 3, 5]})"},
        {"factor_profile", "Factor & rank profile", "widget", "{}"},
        {"macro_sensitivity", "Macro sensitivity", "widget", R"({"years": 3})"},
        {"special_situation", "Special situation", "widget", "{}"},
        {"bridge_waterfall", "Bridge waterfall", "widget", "{}"},
        {"thesis_scenarios", "Thesis scenarios", "widget", probabilities.c_str()},
        {"implied_expectations", "Implied expectations", "widget", grid.c_str()},
        {"sensitivity_grid", "Valuation sensitivity", "widget", grid.c_str()},
    };
    return kinds;
}

QString columnLabel(const QString &id)
{
    static const QHash<QString, QString> labels {
        {"price", "Price"},
        {"price_change_percent", "Day"},
        {"market_cap", "Market cap"},
        {"company_sector", "Sector"},
        {"pe_ratio", "P/E"},
        {"revenue_growth", "Revenue growth (5y)"},
        {"eps_growth", "EPS growth (5y)"},
        {"roic_ttm", "ROIC"},
        {"fcf_yield", "FCF yield"},
        {"ev_to_ebitda", "EV/EBITDA"},
        {"ev_to_ebitda_percentile_10y", "EV/EBITDA vs 10y"},
        {"operating_margin_trend", "Margin trend"},
        {"net_debt_to_ebitda", "Net debt/EBITDA"},
        {"interest_coverage", "Coverage"},
        {"orvex_quality_score", "OrvexQuality"},
        {"dividend_stars", "Dividend stars"},
        {"forward_dividend_yield", "Dividend yield"},
        {"momentum_12m", "12-month momentum"},
        {"momentum_3m", "3-month momentum"},
        {"drawdown_from_all_time_high", "Below all-time high"},
    };
    // An id without a label is shown as it is, so a new column works before it gets a name here.
    return labels.value(id, id);
}

boost::json::object createTab(const QString &title)
{
    return {{"op", "create_tab"}, {"title", utf8(title)}};
}

// An operation with no "op", or one that is not a string, matches nothing and raises no error.
bool isOp(const boost::json::object &operation, std::string_view op)
{
    const boost::json::value *name = operation.if_contains("op");
    return name && name->is_string() && name->get_string() == op;
}

} // namespace

// Writes JSON without spaces and keeps the order of keys. Arrays and objects are walked by hand so
// that doubles at any depth reach the first case.
std::string compactJson(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::double_:
        // Boost.JSON would write 0.15 in exponent form, as 1.5E-1, so doubles are formatted
        // separately.
        return shortestNumber(value.get_double()).toStdString();
    case boost::json::kind::array: {
        std::string text = "[";
        for (const boost::json::value &item : value.get_array()) {
            // A length above 1 means that an item already follows the bracket, so the comma goes
            // before each item but the first.
            if (text.size() > 1)
                text += ',';
            text += compactJson(item);
        }
        return text + "]";
    }
    case boost::json::kind::object: {
        std::string text = "{";
        for (const auto &[key, item] : value.get_object()) {
            if (text.size() > 1)
                text += ',';
            // Serialising the key as a JSON string adds its quotes and escapes.
            text += boost::json::serialize(boost::json::string(key));
            text += ':';
            text += compactJson(item);
        }
        return text + "}";
    }
    default:
        return boost::json::serialize(value);
    }
}

QString panelTemplateKindName(PanelTemplateKind kind)
{
    switch (kind) {
    case PanelTemplateKind::screen:
        return QStringLiteral("screen");
    case PanelTemplateKind::compare:
        return QStringLiteral("compare");
    case PanelTemplateKind::blank:
        return QStringLiteral("blank");
    }
    // Reached only by a value outside the enum, which gets an empty name.
    return {};
}

const QList<ScreenPreset> &screenPresets()
{
    // Percentages are stored as fractions, so 0.15 is 15%, while P/E, debt and coverage limits are
    // plain multiples. The descriptions repeat the limits in words and must be changed with them.
    // The list is static because NewPanelDraft keeps the address of an entry and the sheet
    // compares such addresses.
    static const QList<ScreenPreset> presets {
        {"quality_compounder", "Quality compounders",
            "OrvexQuality A- or better, ROIC at least 15%, revenue growing at least 5% a year",
            {{"orvex_quality_min_letter", "A-"}, {"roic_min", 0.15}, {"revenue_growth_min", 0.05}},
            "orvex_quality_score", "desc", {"orvex_quality_score", "roic_ttm", "revenue_growth"}},
        {"cheap_high_return", "Cheap and high-return",
            "FCF yield at least 6% and ROIC at least 15%",
            {{"fcf_yield_min", 0.06}, {"roic_min", 0.15}}, "fcf_yield", "desc",
            {"fcf_yield", "roic_ttm"}},
        {"cheap_vs_history", "Cheap against its own history",
            "EV/EBITDA at or below its 25th percentile of ten years, ROIC at least 10%",
            {{"ev_to_ebitda_percentile_10y_max", 0.25}, {"roic_min", 0.1}},
            "ev_to_ebitda_percentile_10y", "asc",
            {"ev_to_ebitda_percentile_10y", "ev_to_ebitda", "roic_ttm"}},
        {"improving_low_debt", "Improving margins, manageable debt",
            "Operating margin up at least 0.5 points a year, net debt at most 2.5x EBITDA, "
            "coverage at least 5x",
            {{"operating_margin_trend_min", 0.005}, {"net_debt_to_ebitda_max", 2.5},
                {"interest_coverage_min", 5}},
            "operating_margin_trend", "desc",
            {"operating_margin_trend", "net_debt_to_ebitda", "interest_coverage"}},
        {"growth_reasonable_price", "Growth at a reasonable price",
            "Revenue and EPS growing at least 10% a year over five years, P/E at most 25",
            {{"revenue_growth_min", 0.1}, {"eps_growth_min", 0.1}, {"pe_max", 25}}, "eps_growth",
            "desc", {"revenue_growth", "eps_growth", "pe_ratio"}},
        {"quality_dividend", "Dividend payers with a strong grade",
            "OrvexDividend at least 4 stars and a forward yield of at least 2%",
            {{"dividend_stars_min", 4}, {"forward_dividend_yield_min", 0.02}},
            "forward_dividend_yield", "desc", {"dividend_stars", "forward_dividend_yield"}},
        {"momentum_leaders", "Momentum leaders near their highs",
            "Up at least 20% over twelve months and within 15% of the all-time high",
            {{"momentum_12m_min", 0.2}, {"drawdown_from_all_time_high_max", 0.15}}, "momentum_12m",
            "desc", {"momentum_12m", "momentum_3m", "drawdown_from_all_time_high"}},
    };
    return presets;
}

const ScreenPreset &defaultScreenPreset()
{
    // The first preset is the default, so reordering the list changes what a new sheet starts
    // with.
    return screenPresets().front();
}

std::optional<QString> panelTicker(const QString &text)
{
    // " $aapl" gives "AAPL"; blank text or a lone "$" gives none. Only one "$" is removed and the
    // characters are not checked, which is why NewPanelDraft tests the result again.
    QString ticker = text.trimmed();
    if (ticker.startsWith(u'$'))
        ticker = ticker.mid(1).trimmed();
    if (ticker.isEmpty())
        return std::nullopt;
    return ticker.toUpper();
}

QStringList recipeTickers(const QStringList &texts)
{
    QStringList tickers;
    for (const QString &text : texts)
        if (const std::optional<QString> ticker = panelTicker(text);
            ticker && !tickers.contains(*ticker))
            tickers.append(*ticker);
    return tickers;
}

boost::json::array recipeColumns(const QStringList &metricIds)
{
    boost::json::array columns;
    // The metric's id also serves as the column's id, so an id given twice would make two columns
    // with the same id.
    for (const QString &id : metricIds)
        columns.push_back(boost::json::object {
            {"id", utf8(id)}, {"label", utf8(columnLabel(id))}, {"metric_id", utf8(id)}});
    return columns;
}

QString compareTitle(const QStringList &companies, const std::optional<QString> &anchor)
{
    constexpr int kMaxLength = 60;
    // With the anchor alone there is nothing else to name, so the title is "AAPL vs peers".
    if (anchor && companies.size() <= 1)
        return *anchor + QStringLiteral(" vs peers");
    const QString suffix = anchor ? QStringLiteral(" + peers") : QString();
    // Starts with all companies and drops one from the end until the title fits. Ten tickers of
    // four letters give 63 characters with seven shown, but 55 with six, so the title names six
    // and ends in " +4". With peers the suffix takes eight more, so five are named and it ends in
    // " +5 + peers".
    for (qsizetype shown = companies.size(); shown >= 1; --shown) {
        QString title
            = QStringLiteral("Compare ") + companies.first(shown).join(QStringLiteral(" vs "));
        if (const qsizetype left = companies.size() - shown; left > 0)
            title += QStringLiteral(" +") + QString::number(left);
        title += suffix;
        if (title.size() <= kMaxLength)
            return title;
    }
    // Reached without any company, or when even a single one makes the title too long.
    return QStringLiteral("Compare");
}

boost::json::array screenTemplate(const ScreenPreset &preset)
{
    QStringList columns {
        QStringLiteral("price"), QStringLiteral("market_cap"), QStringLiteral("company_sector")};
    // A preset may name a column that is already among the three fixed ones; it is not added
    // twice.
    for (const QString &extra : preset.extraColumns)
        if (!columns.contains(extra))
            columns.append(extra);
    // The filters appear twice and come from the same preset: as JSON in the screen definition and
    // as compact text in the table's filters_json. A change to only one of them would make the
    // table and the definition disagree.
    return {
        createTab(QString::fromUtf8(preset.label)),
        boost::json::object {{"op", "create_screen_definition"},
            {"screen", {{"title", preset.label}, {"filters", preset.filters}}}},
        boost::json::object {{"op", "create_table"},
            {"table",
                {{"title", "Matches"},
                    {"rows",
                        {{"kind", "screen"}, {"filters_json", compactJson(preset.filters)},
                            {"limit", 50}, {"sort_by", preset.sortColumn},
                            {"sort_order", preset.sortOrder}}},
                    {"columns", recipeColumns(columns)}}}},
    };
}

boost::json::array compareTemplate(
    const QStringList &symbols, const std::optional<QString> &peersOf)
{
    constexpr int kMaxCompanies = 10;
    const std::optional<QString> anchor = peersOf ? panelTicker(*peersOf) : std::nullopt;
    // Tickers are cleaned before the cap, so duplicates and blanks do not use up any of the ten
    // places.
    const QStringList chosen = recipeTickers(symbols).mid(0, kMaxCompanies);
    if (chosen.isEmpty() && !anchor)
        refuse("Choose at least one company to compare.");
    QStringList all = chosen;
    if (anchor)
        all.prepend(*anchor);
    // The anchor goes first and the list is cleaned again, because it is often among the chosen
    // ones: MSFT, AAPL with peers of AAPL become AAPL, MSFT. If ten others were chosen, the anchor
    // pushes out the last.
    const QStringList companies = recipeTickers(all).mid(0, kMaxCompanies);
    boost::json::array rows = jsonSymbols(companies);
    // Added after the cap, so the table can have eleven entries. The mark goes into the table
    // only; the chart and the sections use the plain companies.
    if (anchor)
        rows.emplace_back(utf8(QStringLiteral("PEERS:") + *anchor));
    // The refusal above ensures a first company, which leads the chart while the others fill its
    // compare slots. The quality sections take the first four companies at most.
    return {
        createTab(compareTitle(companies, anchor)),
        boost::json::object {{"op", "create_table"},
            {"table",
                {{"title", "Key metrics"},
                    {"rows", {{"kind", "symbols"}, {"symbols", std::move(rows)}}},
                    {"columns",
                        recipeColumns({"price", "price_change_percent", "market_cap", "pe_ratio",
                            "revenue_growth", "roic_ttm", "orvex_quality_score",
                            "momentum_12m"})}}}},
        boost::json::object {{"op", "create_stock_chart"},
            {"chart",
                {{"symbol", utf8(companies.first())},
                    {"compare_slots", jsonSymbols(companies.mid(1))}, {"range", "1Y"},
                    {"indicators", {"volume"}}, {"width", "full"}}}},
        boost::json::object {{"op", "add_stock_sections"}, {"section", "quality"},
            {"symbols", jsonSymbols(companies.mid(0, 4))}},
    };
}

boost::json::array stockPanelRecipe(
    const QString &symbol, bool newTab, const std::optional<QString> &section)
{
    const std::optional<QString> ticker = panelTicker(symbol);
    if (!ticker)
        refuse("Choose a ticker.");
    boost::json::array operations;
    if (newTab)
        operations.push_back(createTab(*ticker + QStringLiteral(" research")));
    // An empty optional never equals a string, so no section falls through to the next test and
    // adds the company itself. The last branch can therefore read the section without checking it.
    if (section == QStringLiteral("chart"))
        operations.push_back(boost::json::object {{"op", "create_stock_chart"},
            {"chart",
                {{"symbol", utf8(*ticker)}, {"compare_slots", boost::json::array()},
                    {"range", "3M"}, {"indicators", {"volume"}}, {"width", "full"}}}});
    else if (!section)
        operations.push_back(
            boost::json::object {{"op", "add_companies"}, {"symbols", jsonSymbols({*ticker})}});
    else
        operations.push_back(boost::json::object {{"op", "add_stock_sections"},
            {"section", utf8(*section)}, {"symbols", jsonSymbols({*ticker})}});
    return operations;
}

boost::json::array thesisTemplate(const QString &symbol)
{
    const std::optional<QString> ticker = panelTicker(symbol);
    if (!ticker)
        refuse("Choose a company for the thesis.");
    // The tab comes first, followed by five widgets for the same ticker. Two of them,
    // kill_criteria and risk_matrix, are not in the table of analyses, so analysisRecipe() refuses
    // them.
    boost::json::array operations {createTab(QStringLiteral("Thesis: ") + *ticker)};
    for (const char *kind :
        {"kill_criteria", "risk_matrix", "stock_tldr", "earnings_quality", "catalyst_timeline"})
        operations.push_back(boost::json::object {
            {"op", std::string("create_") + kind}, {"widget", {{"symbol", utf8(*ticker)}}}});
    return operations;
}

boost::json::array analysisRecipe(const QString &kind, const QStringList &symbols)
{
    const QStringList tickers = recipeTickers(symbols);
    // Counted after cleaning, so "aapl" and "$AAPL" together pass as one ticker, while an empty
    // list is refused.
    if (tickers.size() != 1)
        refuse("Choose exactly one ticker.");
    for (const AnalysisKind &analysis : analysisKinds()) {
        if (kind != QLatin1String(analysis.kind))
            continue;
        boost::json::object widget {{"symbol", utf8(tickers.first())}};
        // Kept in a named value because as_object() refers into it during the loop.
        const boost::json::value additions = boost::json::parse(analysis.additions);
        // The additions come after the symbol and would replace it if they used that key. For
        // macro_sensitivity and "aapl" the widget becomes {"symbol": "AAPL", "years": 3}, under
        // the operation create_macro_sensitivity.
        for (const auto &[key, addition] : additions.as_object())
            widget[key] = addition;
        return {boost::json::object {
            {"op", std::string("create_") + analysis.kind}, {analysis.key, std::move(widget)}}};
    }
    refuse("Unsupported ticker-only analysis.");
}

boost::json::array defaultRecipe(const PanelRecipeKind &kind, const QStringList &symbols,
    const std::optional<QString> &peersOf, const ScreenPreset *preset)
{
    // The kind holds either the name of an analysis or a template. The name is tried first, so
    // that std::get below finds a template.
    if (const QString *analysis = std::get_if<QString>(&kind))
        return analysisRecipe(*analysis, symbols);
    switch (std::get<PanelTemplateKind>(kind)) {
    case PanelTemplateKind::screen:
        // A null preset means the default one. The symbols are ignored here and for a blank panel.
        return screenTemplate(preset ? *preset : defaultScreenPreset());
    case PanelTemplateKind::compare:
        return compareTemplate(symbols, peersOf);
    case PanelTemplateKind::blank:
        // The tab carries no title, unlike those made by createTab().
        return {boost::json::object {{"op", "create_tab"}}};
    }
    refuse("Unknown panel recipe.");
}

std::optional<PanelWorkflow> panelTemplateWorkflow(const boost::json::array &operations)
{
    // All three signs are needed. A screen has a table, but its rows are of kind "screen", and a
    // single stock's chart in a new tab has no table. The order of the operations does not matter.
    bool tab = false;
    bool symbolsTable = false;
    bool chart = false;
    for (const boost::json::value &item : operations) {
        if (!item.is_object())
            continue;
        const boost::json::object &operation = item.get_object();
        tab = tab || isOp(operation, "create_tab");
        chart = chart || isOp(operation, "create_stock_chart");
        if (isOp(operation, "create_table")) {
            const boost::json::object &rows = panel_json::_json(
                panel_json::at(panel_json::_json(panel_json::at(operation, "table")), "rows"));
            symbolsTable = symbolsTable || panel_json::text(rows, "kind") == u"symbols";
        }
    }
    if (tab && symbolsTable && chart)
        return PanelWorkflow::compare;
    return std::nullopt;
}

QList<AnalysisEntry> analysisEntries(const boost::json::object &capabilities)
{
    const boost::json::value *widgets = panel_json::at(capabilities, "widgets");
    // Without an object of widgets nothing is known to be available, so nothing is offered.
    if (!widgets || !widgets->is_object())
        return {};
    const auto enabled = [&widgets](const char *kind) {
        const boost::json::value *entry = widgets->get_object().if_contains(kind);
        if (!entry || !entry->is_object())
            return false;
        const boost::json::value *flag = entry->get_object().if_contains("enabled");
        // Only an explicit false turns a listed widget off: {} and {"enabled": true} count as
        // enabled, {"enabled": false} does not. A widget that is not listed was ruled out above.
        return !(flag && flag->is_bool() && !flag->get_bool());
    };
    QList<AnalysisEntry> entries;
    for (const AnalysisKind &analysis : analysisKinds()) {
        const std::string_view kind = analysis.kind;
        // Has no entry of its own, since it would show the same label as earnings_quality a second
        // time.
        if (kind == "working_capital")
            continue;
        const char *offered = analysis.kind;
        // working_capital steps in when earnings_quality is off. The label stays the same but the
        // entry carries the kind that is enabled, so analysisRecipe() builds that one. If both are
        // off, there is no entry.
        if (kind == "earnings_quality" && !enabled(offered) && enabled("working_capital"))
            offered = "working_capital";
        if (enabled(offered))
            entries.append({QString::fromUtf8(offered), QString::fromUtf8(analysis.label)});
    }
    return entries;
}

} // namespace orvex
