/*
 * Turns the universe's records and quotes into the JSON objects and HTTP answers that page routes
 * send. A route added through sessionRoute reaches its handler only after the session check;
 * handlers can then build quotes with quoteJson, company figures with figuresOf and failures with
 * the error helpers. Nothing is kept here between calls: the symbol and day passed in decide which
 * figures come out.
 */
#include "sample_backend/sample_market_data.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_fundamentals.h"

#include <QCryptographicHash>

namespace orvex::sample {

void sessionRoute(SampleBackend &backend, SampleBackend::Method method, const QString &pattern,
    SampleBackend::Handler handler)
{
    // The session is looked up anew on each request, so the wrapper keeps a reference to the
    // backend. A refusal is returned at once and the handler does not run.
    backend.route(
        method, pattern, [&backend, handler = std::move(handler)](const HttpRequest &request) {
            if (std::optional<HttpResponse> refusal
                = SampleAccounts::of(backend).requireSession(request))
                return *refusal;
            return handler(request);
        });
}

std::string jsonText(const QString &text)
{
    return text.toStdString();
}

HttpResponse notFound(const QString &sentence)
{
    return HttpResponse::error(404, sentence, QStringLiteral("not_found"));
}

HttpResponse badRequest(const QString &sentence)
{
    return HttpResponse::error(400, sentence, QStringLiteral("invalid_request"));
}

HttpResponse unknownSymbol()
{
    return notFound(QStringLiteral("We could not find that symbol."));
}

QString instrumentName(const QString &symbol)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    if (const SampleCompany *company = universe.company(symbol))
        return company->name;
    if (const SampleFund *fund = universe.fund(symbol))
        return fund->name;
    if (const SampleInstrument *instrument = universe.instrument(symbol))
        return instrument->name;
    return {};
}

std::optional<boost::json::object> quoteJson(const QString &symbol, QDate day)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    const std::optional<SampleQuote> quote = universe.quote(symbol, day);
    if (!quote)
        return std::nullopt;
    boost::json::object json {{"symbol", jsonText(quote->symbol)},
        {"name", jsonText(instrumentName(symbol))}, {"price", quote->price},
        {"change", quote->change}, {"change_percent", quote->changePercent},
        {"previous_close", quote->previousClose}, {"volume", quote->volume},
        {"day_high", quote->dayHigh}, {"day_low", quote->dayLow}, {"year_high", quote->yearHigh},
        {"year_low", quote->yearLow}, {"date", isoDate(quote->date)}};
    // Only company records are asked for a share count, so a fund, index or commodity goes out
    // without this key.
    if (const SampleCompany *company = universe.company(symbol))
        json["market_cap"] = quote->price * company->sharesOutstanding;
    return json;
}

CompanyFigures figuresOf(const SampleCompany &company, QDate day)
{
    CompanyFigures figures;
    if (const std::optional<SampleQuote> quote
        = SampleUniverse::instance().quote(company.symbol, day))
        figures.price = quote->price;
    // Without a quote the price is still 0 here, and the market cap becomes 0 with it.
    figures.marketCap = figures.price * company.sharesOutstanding;
    const IncomeLines income = financialsOf(company, {lastFiscalYear(day), 0}).income;
    figures.netIncome = income.netIncome;
    figures.eps = income.epsDiluted;
    // Zero or negative earnings leave the ratio unset, which also avoids dividing by zero. A price
    // of 50 with earnings of 2.5 per share gives 20.
    if (figures.eps > 0)
        figures.peRatio = figures.price / figures.eps;
    return figures;
}

std::string isoDate(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

std::optional<QDate> dateItem(const HttpRequest &request, const QString &key)
{
    const QDate date = QDate::fromString(request.query().queryItemValue(key), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

double spread(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // Reads the first four digest bytes as one big-endian number and divides it by 2^32, so the
    // result stays below 1: hex bytes 80 00 00 00 give 0.5. The quint8 cast keeps a byte above 127
    // from being sign-extended over the bits already gathered.
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | quint8(digest[i]);
    return bits / 4294967296.0;
}

} // namespace orvex::sample
