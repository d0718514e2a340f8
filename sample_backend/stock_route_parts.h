#pragma once

#include "sample_backend/sample_fundamentals.h"
#include "sample_backend/sample_market_data.h"

#include <functional>

// What the stock page's route files share: the company of a request, the section envelope and
// session-bound registration. Each file installs one area of the page.
namespace orvex::sample {

// The company of the request's {symbol}, or nothing when the universe has no such company.
const SampleCompany *companyOf(const HttpRequest &request);
// An answer about one company on the sample day of the backend's market clock.
using CompanyAnswer
    = std::function<HttpResponse(const HttpRequest &, const SampleCompany &, QDate day)>;
// A handler for routes about one company of the universe; 404 for any other symbol.
SampleBackend::Handler forCompany(SampleBackend &backend, CompanyAnswer answer);
// A section answer: symbol, "available", the source date and `data`.
HttpResponse section(const SampleCompany &company, QDate day, boost::json::object data);

// GET and POST routes that need a session.
void stockGet(SampleBackend &backend, const char *pattern, SampleBackend::Handler handler);
void stockPost(SampleBackend &backend, const char *pattern, SampleBackend::Handler handler);

// Quote, daily and intraday charts, indicators.
void installStockQuoteRoutes(SampleBackend &backend);
// Overview, peers and executives.
void installStockProfileRoutes(SampleBackend &backend);
// Analyst consensus and price-target news.
void installStockConsensusRoutes(SampleBackend &backend);
// The full statements: income, balance sheet and cash flow, annual or quarterly.
void installStockStatementRoutes(SampleBackend &backend);
// The quality score and dividends with their builds.
void installStockFinancialRoutes(SampleBackend &backend);
// The financial history by range and the ratios by fiscal year.
void installStockHistoryRoutes(SampleBackend &backend);
// The moat analysis, built on request for the companies that lack it.
void installStockMoatRoutes(SampleBackend &backend);
// Valuation with driver overrides, and its AI check jobs.
void installStockValuationRoutes(SampleBackend &backend);

// The quality section's composite score (one decimal) and letter; nothing for a company the
// quality model has not graded yet.
struct QualityGrade {
    double score = 0;
    const char *letter = "";
};
std::optional<QualityGrade> qualityGradeOf(const SampleCompany &company);

// The grades the overview sums up, as the quality, dividend, moat and valuation sections give
// them; a company without one of these grades gets none of its fields.
void addQualityAndDividendScores(
    boost::json::object &overview, const SampleCompany &company, QDate day);
void addMoatScores(boost::json::object &overview, const SampleCompany &company);
void addValuationScores(boost::json::object &overview, const SampleCompany &company, QDate day);

} // namespace orvex::sample
