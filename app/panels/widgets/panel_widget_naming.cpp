/*
 * Turns a panel widget's type, section and symbols into the text shown for it, and tells whether a
 * section or type belongs to a fixed list. The lookups scan constant tables and compare ids
 * exactly, case included. The title function draws on the section label for stock sections and on
 * the kind label when a widget has neither symbol nor title. No state is kept between calls.
 */
#include "app/panels/widgets/panel_widget_naming.h"

#include <array>
#include <utility>

namespace orvex {

namespace {

// The size is written out by hand: a new row needs the count raised with it, and a count above the
// number of rows would leave null pointers at the end.
constexpr std::array<std::pair<const char *, const char *>, 17> kSectionLabels {{
    {"quality", "OrvexQuality"},
    {"moat", "Economic Moat"},
    {"valuation", "OrvexVal"},
    {"overview", "Business Overview"},
    {"financials", "Financials"},
    {"capital_allocation", "Capital Allocation"},
    {"statements", "Financial Statements"},
    {"dividends", "OrvexDividend"},
    {"peers", "Company Peers"},
    {"consensus", "Analyst Consensus"},
    {"executives", "Key Executives"},
    {"news", "News"},
    {"transcripts", "Call Transcripts"},
    {"filings", "SEC Filings"},
    {"ownership", "Ownership"},
    {"ratios", "Ratios"},
    {"fundamental_changes", "Fundamental changes"},
}};

// Each id here also has a label above, but not the reverse: "news" and "filings" are labelled
// without being cards.
constexpr std::array<const char *, 10> kCardSections {"quality", "valuation", "moat", "dividends",
    "statements", "financials", "ratios", "peers", "executives", "transcripts"};

constexpr std::array<const char *, 29> kAnalysisKinds {"earnings_quality", "working_capital",
    "share_buybacks", "solvency_stress", "beat_miss_estimates", "catalyst_timeline",
    "kpi_guidance_tracker", "call_digest", "revenue_mix", "competitive_landscape",
    "management_governance", "insider_activity", "why_it_moved", "stock_tldr", "multiples_bands",
    "relative_value_scatter", "operating_profile", "event_study", "yearly_metric_comparison",
    "guru_tables", "benchmark_strip", "factor_profile", "macro_sensitivity", "special_situation",
    "bridge_waterfall", "sum_of_parts", "thesis_scenarios", "implied_expectations",
    "sensitivity_grid"};

template<size_t N>
bool listed(const std::array<const char *, N> &names, const QString &name)
{
    return std::ranges::any_of(
        names, [&name](const char *each) { return name == QLatin1String(each); });
}

constexpr int kSummaryShown = 6;

} // namespace

QString panelSectionLabel(const QString &section)
{
    for (const auto &[id, label] : kSectionLabels)
        if (section == QLatin1String(id))
            return QString::fromUtf8(label);
    return {};
}

bool isPanelCardSection(const QString &section)
{
    return listed(kCardSections, section);
}

bool isPanelAnalysisKind(const QString &type)
{
    return listed(kAnalysisKinds, type);
}

QString panelWidgetTitle(const PanelWidget &widget)
{
    // A missing symbol and an empty one are treated alike from here on.
    const QString symbol = widget.symbol().value_or(QString());
    const QString &type = widget.type();
    // Never ends up empty: the kind label falls back to "Widget" when the type is empty too.
    if (symbol.isEmpty())
        return widget.title().isEmpty() ? panelWidgetKindLabel(type) : widget.title();
    if (widget.isStockSection()) {
        const QString label = panelSectionLabel(widget.section().value_or(QString()));
        return label.isEmpty() ? symbol : symbol + QStringLiteral(" · ") + label;
    }
    if (widget.isStockChart())
        return symbol + QStringLiteral(" chart");
    // Only these two kinds add their own title after the symbol; other kinds that reach this point
    // show the bare symbol even if they have a title.
    if ((type == u"kpi_guidance_tracker" || type == u"call_digest") && !widget.title().isEmpty())
        return symbol + QStringLiteral(" · ") + widget.title();
    return symbol;
}

QString panelWidgetKindLabel(const QString &type)
{
    // Works on a copy because replace edits in place. Trimming comes after it, so outer
    // underscores vanish as well: "_metric_grid" becomes "Metric grid".
    QString label = QString(type).replace(u'_', u' ').trimmed();
    if (label.isEmpty())
        return QStringLiteral("Widget");
    label[0] = label.at(0).toUpper();
    return label;
}

QString panelWidgetSummary(const PanelWidget &widget)
{
    // Gathered in a fixed order: own symbol, symbol list, then a table's row symbols. Duplicates
    // stay and count towards the total.
    QStringList names;
    if (const QString symbol = widget.symbol().value_or(QString()); !symbol.isEmpty())
        names.append(symbol);
    names.append(widget.symbols());
    if (widget.isTable())
        names.append(panel_json::_strings(panel_json::at(widget.rowSource(), "symbols")));
    if (names.isEmpty())
        return {};
    QString summary = names.mid(0, kSummaryShown).join(QStringLiteral(", "));
    // Eight names give the first six followed by " and 2 more".
    if (names.size() > kSummaryShown)
        summary += QStringLiteral(" and %1 more").arg(names.size() - kSummaryShown);
    return summary;
}

} // namespace orvex
