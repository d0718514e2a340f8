/*
 * Holds the table of stock cards, kCards, and the three ways to read it: whole, by id and by
 * window kind. An entry ties an id and a title to a factory function, a detail window kind and,
 * where the card has one, a section with its tab label, group, badge and search words. An entry's
 * make takes a context, a symbol and a holder and returns a new card. The table is constexpr and
 * has static storage, so the pointers and spans handed out stay valid for the whole program.
 */
#include "app/stock/page/stock_card_registry.h"

#include "app/stock/financials/financial_history.h"
#include "app/stock/financials/financial_ratios.h"
#include "app/stock/financials/financial_statements.h"
#include "app/stock/page/overview_card_factories.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/profile/company_peers.h"
#include "app/stock/profile/key_executives.h"
#include "app/stock/scores/economic_moat.h"
#include "app/stock/scores/orvexdividend.h"
#include "app/stock/scores/orvexquality.h"
#include "app/stock/scores/orvexval.h"
#include "app/stock/transcripts/transcripts_card.h"

#include <array>

namespace orvex {

namespace {

// Five seconds, handed to each peers card when it is made.
constexpr Millis kPeerQuoteInterval {5000};

// The cards that load what they show themselves.
QWidget *quality(const StockCardContext &context, const QString &symbol, QWidget *)
{
    // The holder is unnamed and unused in this and the following factories; it is there because
    // StockCardFactory fixes the signature. The caller has to place the returned card itself.
    return new OrvexQualityCard(context, symbol);
}

QWidget *transcripts(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new TranscriptsCard(context, symbol);
}

QWidget *statements(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new FinancialStatementsCard(context, symbol, PeriodType::annual);
}

QWidget *moat(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new EconomicMoatCard(context, symbol);
}

QWidget *valuation(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new OrvexValCard(context, symbol);
}

QWidget *dividends(const StockCardContext &context, const QString &symbol, QWidget *)
{
    // The window case is read from the context: a null overview makes startExpanded true, a page's
    // overview makes it false.
    return new OrvexDividendCard(context, symbol, {.startExpanded = context.alone()});
}

QWidget *financialHistory(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new FinancialHistoryCard(context, symbol);
}

QWidget *peers(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new CompanyPeersCard(context, symbol, kPeerQuoteInterval);
}

QWidget *executives(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new KeyExecutivesCard(context, symbol);
}

QWidget *ratios(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return new FinancialRatiosCard(context, symbol);
}

// What the palette finds each section by, besides its title, group, description and badge.
template<size_t N>
using Words = std::array<const char *, N>;

// N must equal the number of words: a word too many fails to compile, while one too few leaves a
// null pointer at the end that a reader of the span would meet. The arrays need static storage
// because a section keeps only a span into them.
constexpr Words<9> kChartWords {
    "price", "history", "chart", "volume", "trading", "1y", "5y", "max", "candlestick"};
// A word may stand in more than one list: "valuation" is here, in kValuationWords and in
// kRatiosWords.
constexpr Words<20> kMetricsWords {"key metrics", "metrics", "key indicators", "indicators",
    "market cap", "52-week", "range", "beta", "volume", "valuation", "liquidity", "dividend",
    "last dividend", "eps", "pe ratio", "revenue", "growth", "roce", "roe", "debt"};
// The name is listed both joined and split, as the card's title has only the joined form.
constexpr Words<17> kQualityWords {"quality", "orvexquality", "orvex quality", "grade",
    "letter grade", "pillars", "profitability", "capital efficiency", "growth quality",
    "cash generation", "balance sheet", "stability", "altman z", "piotroski", "accruals",
    "forensics", "archetype"};
constexpr Words<9> kStatementsWords {"financials", "statements", "income", "balance sheet",
    "cash flow", "revenue", "profit", "debt", "cash"};
constexpr Words<10> kMoatWords {"economic moat", "moat", "pricing power", "switching costs",
    "network effects", "cost advantage", "intangibles", "threat vectors", "roic", "wacc"};
constexpr Words<16> kValuationWords {"valuation", "orvexval", "orvex val", "fair value",
    "intrinsic value", "margin of safety", "what you have to believe", "market expectations",
    "implied growth", "reverse dcf", "dcf", "eva", "economic profit", "bear", "bull", "scenarios"};
constexpr Words<13> kDividendsWords {"dividend", "dividends", "orvexdividend", "yield", "payout",
    "payout ratio", "streak", "safety", "consistency", "growth", "aristocrat", "payments",
    "history"};
constexpr Words<11> kFinancialHistoryWords {"financial history", "visualizer", "history", "cagr",
    "trends", "chart", "revenue", "earnings", "real fcf", "debt", "book value"};
constexpr Words<12> kConsensusWords {"analyst", "analysts", "consensus", "ratings", "price target",
    "target price", "upgrade", "downgrade", "buy", "hold", "sell", "wall street"};
constexpr Words<9> kPeersWords {"peers", "competitors", "competition", "industry peers",
    "market cap", "p/e", "pe ratio", "cagr", "valuation comparison"};
constexpr Words<10> kProfileWords {"company profile", "about company", "profile", "about", "ceo",
    "industry", "sector", "headquarters", "employees", "ipo"};
constexpr Words<14> kExecutivesWords {"executives", "officers", "leadership", "management", "ceo",
    "cfo", "cto", "compensation", "salary", "pay", "bio", "biography", "age", "dob"};
constexpr Words<30> kRatiosWords {"financial ratios", "ratios", "valuation", "multiples", "p/e",
    "pe ratio", "p/s", "p/b", "ev/ebitda", "peg", "p/fcf", "peer avg", "profitability", "margins",
    "gross margin", "operating margin", "net margin", "ebitda margin", "liquidity", "solvency",
    "current ratio", "quick ratio", "cash ratio", "debt to equity", "debt to assets",
    "interest coverage", "per share", "revenue per share", "fcf per share", "book value per share"};
constexpr Words<9> kTranscriptsWords {"transcripts", "earnings calls", "conference calls", "calls",
    "earnings", "call transcripts", "prepared remarks", "q&a", "quarterly earnings"};

// The groups of the sections.
constexpr const char *kOverview = "Overview & Market";
// Cards of one group are not all neighbours in kCards: the profile, an Overview & Market card,
// stands between two Leadership & Peers cards. Code that gathers a group must compare the group
// text and not rely on adjacency.
constexpr const char *kLeadership = "Leadership & Peers";
constexpr const char *kFinancial = "Financial Data";

// The size must match the number of entries, as a short table would end in blank ones. A section's
// badge text is nullptr unless its kind is SectionBadge::text, since the other kinds take the
// badge from the stock. The scores card is the one entry with std::nullopt for a section.
// Factories and word lists must be declared above this point. Ids and window kinds must stay
// distinct, or the lookups below could not reach every entry.
constexpr std::array<StockCardInfo, 15> kCards {{
    {"chart", "Price History",
        StockCardSection {"Price", kOverview, 0xF0236, SectionBadge::priceChange, nullptr,
            "Interactive daily price history, volume, and range", kChartWords},
        &makePriceChart, DetailCardKind::chart},
    {"scores", "OrvexTolvin Scores", std::nullopt, &makeStockScores, DetailCardKind::scores},
    {"metrics", "Key Metrics",
        StockCardSection {"Metrics", kOverview, 0xF00CE, SectionBadge::marketCap, nullptr,
            "Market cap, 52-week trading range, volume, beta, and growth", kMetricsWords},
        &makeKeyMetrics, DetailCardKind::metrics},
    {"quality", "OrvexQuality",
        StockCardSection {"Quality", kFinancial, 0xF47C, SectionBadge::text, "Grade · 6 Pillars",
            "OrvexQuality letter grade, six pillar sub-grades, metrics, and forensic audit",
            kQualityWords},
        &quality, DetailCardKind::quality},
    {"statements", "Financial Statements",
        StockCardSection {"Statements", kFinancial, 0xF00E1, SectionBadge::text, "IS · BS · CF",
            "Income statement, balance sheet, and cash flow", kStatementsWords},
        &statements, DetailCardKind::statements},
    {"moat", "Economic Moat",
        StockCardSection {"Moat", kFinancial, 0xF379, SectionBadge::text, "Moat · 5 Pillars",
            "Structural moat thesis, pricing power, and 5-pillar audit", kMoatWords},
        &moat, DetailCardKind::moat},
    {"valuation", "OrvexVal",
        StockCardSection {"Valuation", kFinancial, 0xEF10, SectionBadge::text, "Bear · Base · Bull",
            "OrvexVal v3 fair value range, margin of safety, what the price implies, and the DCF = "
            "EVA reinvestment breakdown",
            kValuationWords},
        &valuation, DetailCardKind::orvexVal},
    {"dividends", "OrvexDividend",
        StockCardSection {"Dividend", kFinancial, 0xF06A1, SectionBadge::text, "Grade · Yield",
            "OrvexDividend score, 1-5 star grade, yield, payout, and track record",
            kDividendsWords},
        &dividends, DetailCardKind::orvexDividend},
    {"financial_history", "Financial History",
        StockCardSection {"History", kFinancial, 0xF59B, SectionBadge::text, "History · Viz",
            "Historical financial trends, CAGR, and interactive visualizer",
            kFinancialHistoryWords},
        &financialHistory, DetailCardKind::financialHistory},
    {"consensus", "Analyst Consensus",
        StockCardSection {"Analysts", kLeadership, 0xF045, SectionBadge::text, "Wall Street",
            "Analyst ratings, price-target range, and recent target changes", kConsensusWords},
        &makeAnalystConsensus, DetailCardKind::consensus},
    {"peers", "Company Peers",
        StockCardSection {"Peers", kLeadership, 0xF7C8, SectionBadge::text, "Competitors",
            "Competitive industry peers with valuation and performance benchmarks", kPeersWords},
        &peers, DetailCardKind::peers},
    {"profile", "Company Profile",
        StockCardSection {"Profile", kOverview, 0xF6D0, SectionBadge::sector, nullptr,
            "Business model, leadership, and corporate directory", kProfileWords},
        &makeCompanyProfile, DetailCardKind::profile},
    {"executives", "Key Executives",
        StockCardSection {"Execs", kLeadership, 0xEEB8, SectionBadge::text, "Leadership",
            "Corporate leadership roster, executive roles, compensation, and bios",
            kExecutivesWords},
        &executives, DetailCardKind::executives},
    {"ratios", "Financial Ratios",
        StockCardSection {"Ratios", kFinancial, 0xF0099, SectionBadge::text, "Val · Margins",
            "Valuation multiples, profitability margins, liquidity, and solvency ratios",
            kRatiosWords},
        &ratios, DetailCardKind::ratios},
    {"transcripts", "Call Transcripts",
        StockCardSection {"Transcripts", kFinancial, 0xF2F3, SectionBadge::text, "Transcripts",
            "Earnings call transcripts with searchable reader", kTranscriptsWords},
        &transcripts, DetailCardKind::transcripts},
}};

} // namespace

// The span views kCards itself, with no copy, so pointers to its entries may be kept.
std::span<const StockCardInfo> stockCards()
{
    return kCards;
}

// Linear search with an exact, case-sensitive match: "financial_history" is found, while "history"
// gives nullptr. The result points into kCards, so the caller must not delete it.
const StockCardInfo *stockCard(const QString &id)
{
    // Taken by reference, since the address of the entry is returned; a copy would be gone after
    // the loop.
    for (const StockCardInfo &card : kCards) {
        // Ids are plain ASCII, so the Latin-1 view compares them without building a QString.
        if (id == QLatin1String(card.id))
            return &card;
    }
    return nullptr;
}

// Goes from a window kind back to its card: DetailCardKind::orvexVal gives the "valuation" entry,
// and a kind that stands in no entry gives nullptr. With two entries of one kind only the first
// would be found.
const StockCardInfo *stockCardOfWindow(DetailCardKind kind)
{
    for (const StockCardInfo &card : kCards) {
        // An optional without a value never equals a kind, so a card that has no window would be
        // passed over.
        if (card.window == kind)
            return &card;
    }
    return nullptr;
}

} // namespace orvex
