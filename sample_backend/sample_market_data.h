#pragma once

#include "sample_backend/http_types.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"

#include <QDate>
#include <QString>
#include <boost/json.hpp>

#include <optional>

// What the stock and market page routes share: session-bound routes, and quote and company
// figures of the sample day in the shapes the backend answers with.
namespace orvex::sample {

// A route that answers 401 in the error shape unless the request carries a live session.
void sessionRoute(SampleBackend &backend, SampleBackend::Method method, const QString &pattern,
    SampleBackend::Handler handler);

std::string jsonText(const QString &text);
HttpResponse notFound(const QString &sentence);
HttpResponse badRequest(const QString &sentence);
HttpResponse unknownSymbol();

// The name of a company, fund, index or commodity of the universe; empty when unknown.
QString instrumentName(const QString &symbol);

// The quote of `symbol` on `day` with its name: symbol, name, price, change, change_percent,
// previous_close, volume, the day's and year's ranges, and the market cap of a company.
std::optional<boost::json::object> quoteJson(const QString &symbol, QDate day);

// A company's price on `day` with its market cap and its last fiscal year's earnings.
struct CompanyFigures {
    double price = 0;
    double marketCap = 0;
    double netIncome = 0;
    double eps = 0;
    std::optional<double> peRatio; // none for a loss
};
CompanyFigures figuresOf(const SampleCompany &company, QDate day);

// Dates as the backend writes them (YYYY-MM-DD).
std::string isoDate(QDate date);
// A date query item, or nothing when it is missing or not YYYY-MM-DD.
std::optional<QDate> dateItem(const HttpRequest &request, const QString &key);

// A stable number in [0, 1) for a text, for figures the universe does not hold.
double spread(const QString &text);

} // namespace orvex::sample
