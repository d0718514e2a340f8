#include "app/stock/page/stock_sections.h"

#include "app/models/number_format.h"

namespace orvex {

namespace {

QStringList words(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

StockSectionItem section(const char *id, const char *title, const char *shortLabel,
    const char *group, char32_t icon, std::optional<QString> badge, const char *description,
    QStringList keywords)
{
    return {QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(shortLabel),
        QString::fromUtf8(group), icon, std::move(badge), QString::fromUtf8(description),
        std::move(keywords)};
}

std::optional<QString> fixedBadge(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

bool StockSectionItem::matches(const QString &query) const
{
    const QString q = query.toLower().trimmed();
    // A query never holds a line break, so it cannot match across two fields.
    return q.isEmpty() || searchText().contains(q);
}

QString StockSectionItem::searchText() const
{
    QStringList fields {title, group, description};
    if (badge)
        fields.append(*badge);
    fields.append(keywords);
    return fields.join(u'\n').toLower();
}

QList<StockSectionItem> stockSections(const Stock &stock, const json::Object &overview)
{
    const std::optional<QString> change = stock.changePercent()
        ? std::optional<QString>(percent(stock.changePercent()))
        : std::nullopt;
    const json::Value *marketCap = json::find(overview, "market_cap");
    const std::optional<QString> capBadge = marketCap && !marketCap->is_null()
        ? std::optional<QString>(compact(marketCap))
        : std::nullopt;
    const json::Value *sectorValue = json::find(overview, "sector");
    const std::optional<QString> sector = sectorValue && sectorValue->is_string()
        ? std::optional<QString>(json::toQString(sectorValue->get_string()))
        : std::nullopt;
    const char *overviewGroup = "Overview & Market";
    const char *leadership = "Leadership & Peers";
    const char *financial = "Financial Data";
    return {
        section("chart", "Price History", "Price", overviewGroup, 0xF0236, change,
            "Interactive daily price history, volume, and range",
            words({"price", "history", "chart", "volume", "trading", "1y", "5y", "max",
                "candlestick"})),
        section("metrics", "Key Metrics", "Metrics", overviewGroup, 0xF00CE, capBadge,
            "Market cap, 52-week trading range, volume, beta, and growth",
            words({"key metrics", "metrics", "key indicators", "indicators", "market cap",
                "52-week", "range", "beta", "volume", "valuation", "liquidity", "dividend",
                "last dividend", "eps", "pe ratio", "revenue", "growth", "roce", "roe", "debt"})),
        section("quality", "OrvexQuality", "Quality", financial, 0xF47C,
            fixedBadge("Grade · 6 Pillars"),
            "OrvexQuality letter grade, six pillar sub-grades, metrics, and forensic audit",
            words({"quality", "orvexquality", "orvex quality", "grade", "letter grade", "pillars",
                "profitability", "capital efficiency", "growth quality", "cash generation",
                "balance sheet", "stability", "altman z", "piotroski", "accruals", "forensics",
                "archetype"})),
        section("statements", "Financial Statements", "Statements", financial, 0xF00E1,
            fixedBadge("IS · BS · CF"), "Income statement, balance sheet, and cash flow",
            words({"financials", "statements", "income", "balance sheet", "cash flow", "revenue",
                "profit", "debt", "cash"})),
        section("moat", "Economic Moat", "Moat", financial, 0xF379, fixedBadge("Moat · 5 Pillars"),
            "Structural moat thesis, pricing power, and 5-pillar audit",
            words({"economic moat", "moat", "pricing power", "switching costs", "network effects",
                "cost advantage", "intangibles", "threat vectors", "roic", "wacc"})),
        section("valuation", "OrvexVal", "Valuation", financial, 0xEF10,
            fixedBadge("Bear · Base · Bull"),
            "OrvexVal v3 fair value range, margin of safety, what the price implies, and the DCF "
            "= EVA reinvestment breakdown",
            words({"valuation", "orvexval", "orvex val", "fair value", "intrinsic value",
                "margin of safety", "what you have to believe", "market expectations",
                "implied growth", "reverse dcf", "dcf", "eva", "economic profit", "bear", "bull",
                "scenarios"})),
        section("dividends", "OrvexDividend", "Dividend", financial, 0xF06A1,
            fixedBadge("Grade · Yield"),
            "OrvexDividend score, 1-5 star grade, yield, payout, and track record",
            words({"dividend", "dividends", "orvexdividend", "yield", "payout", "payout ratio",
                "streak", "safety", "consistency", "growth", "aristocrat", "payments", "history"})),
        section("financial_history", "Financial History", "History", financial, 0xF59B,
            fixedBadge("History · Viz"),
            "Historical financial trends, CAGR, and interactive visualizer",
            words({"financial history", "visualizer", "history", "cagr", "trends", "chart",
                "revenue", "earnings", "real fcf", "debt", "book value"})),
        section("consensus", "Analyst Consensus", "Analysts", leadership, 0xF045,
            fixedBadge("Wall Street"),
            "Analyst ratings, price-target range, and recent target changes",
            words({"analyst", "analysts", "consensus", "ratings", "price target", "target price",
                "upgrade", "downgrade", "buy", "hold", "sell", "wall street"})),
        section("peers", "Company Peers", "Peers", leadership, 0xF7C8, fixedBadge("Competitors"),
            "Competitive industry peers with valuation and performance benchmarks",
            words({"peers", "competitors", "competition", "industry peers", "market cap", "p/e",
                "pe ratio", "cagr", "valuation comparison"})),
        section("profile", "Company Profile", "Profile", overviewGroup, 0xF6D0, sector,
            "Business model, leadership, and corporate directory",
            words({"company profile", "about company", "profile", "about", "ceo", "industry",
                "sector", "headquarters", "employees", "ipo"})),
        section("executives", "Key Executives", "Execs", leadership, 0xEEB8,
            fixedBadge("Leadership"),
            "Corporate leadership roster, executive roles, compensation, and bios",
            words({"executives", "officers", "leadership", "management", "ceo", "cfo", "cto",
                "compensation", "salary", "pay", "bio", "biography", "age", "dob"})),
        section("ratios", "Financial Ratios", "Ratios", financial, 0xF0099,
            fixedBadge("Val · Margins"),
            "Valuation multiples, profitability margins, liquidity, and solvency ratios",
            words({"financial ratios", "ratios", "valuation", "multiples", "p/e", "pe ratio", "p/s",
                "p/b", "ev/ebitda", "peg", "p/fcf", "peer avg", "profitability", "margins",
                "gross margin", "operating margin", "net margin", "ebitda margin", "liquidity",
                "solvency", "current ratio", "quick ratio", "cash ratio", "debt to equity",
                "debt to assets", "interest coverage", "per share", "revenue per share",
                "fcf per share", "book value per share"})),
        section("transcripts", "Call Transcripts", "Transcripts", financial, 0xF2F3,
            fixedBadge("Transcripts"), "Earnings call transcripts with searchable reader",
            words({"transcripts", "earnings calls", "conference calls", "calls", "earnings",
                "call transcripts", "prepared remarks", "q&a", "quarterly earnings"})),
    };
}

const QList<QStringList> &stockGridRows()
{
    static const QList<QStringList> rows {
        {"chart", "scores"},
        {"metrics", "quality"},
        {"statements", "moat"},
        {"valuation", "dividends"},
        {"financial_history", "consensus"},
        {"peers", "profile"},
        {"executives", "ratios"},
        {"transcripts"},
    };
    return rows;
}

QStringList stockGridOrder()
{
    QStringList order;
    for (const QStringList &row : stockGridRows())
        order += row;
    return order;
}

std::optional<QString> panelSectionId(const QString &cardId)
{
    if (cardId == QLatin1String("scores"))
        return std::nullopt;
    if (cardId == QLatin1String("metrics") || cardId == QLatin1String("profile"))
        return QStringLiteral("overview");
    if (cardId == QLatin1String("financial_history"))
        return QStringLiteral("financials");
    return cardId;
}

} // namespace orvex
