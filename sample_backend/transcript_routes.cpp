#include "sample_backend/transcript_routes.h"

#include "sample_backend/request_arguments.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_fundamentals.h"

#include <variant>

namespace orvex::sample {

namespace {

constexpr int kQuarters = 8;
// The newest fiscal quarter with a call on record.
constexpr int kLatestYear = 2026;
constexpr int kLatestQuarter = 3;

struct FiscalQuarter {
    int year = 0;
    int quarter = 0;
};

QList<FiscalQuarter> quartersOnRecord()
{
    QList<FiscalQuarter> quarters;
    FiscalQuarter at {kLatestYear, kLatestQuarter};
    for (int i = 0; i < kQuarters; ++i) {
        quarters.append(at);
        at = at.quarter == 1 ? FiscalQuarter {at.year - 1, 4}
                             : FiscalQuarter {at.year, at.quarter - 1};
    }
    return quarters;
}

bool onRecord(int year, int quarter)
{
    const QList<FiscalQuarter> quarters = quartersOnRecord();
    return std::any_of(quarters.begin(), quarters.end(),
        [&](const FiscalQuarter &q) { return q.year == year && q.quarter == quarter; });
}

// Calls are held about four weeks after the quarter closes.
QDate callDate(int year, int quarter)
{
    return QDate(year, quarter * 3, 1).addMonths(1).addDays(27);
}

QString financeChief(const SampleCompany &company)
{
    return company.symbol.startsWith(u'A') || company.symbol.size() % 2 == 0
        ? QStringLiteral("Priya Natarajan")
        : QStringLiteral("Tomas Brandt");
}

QString money(double value)
{
    return value >= 1e9 ? QStringLiteral("$%1 billion").arg(value / 1e9, 0, 'f', 2)
                        : QStringLiteral("$%1 million").arg(value / 1e6, 0, 'f', 1);
}

QStringList speakers(const SampleCompany &company)
{
    return {QStringLiteral("Operator"), company.ceo, financeChief(company),
        QStringLiteral("Dana Whitfield")};
}

// The call's text: "Name: words" lines, figures from the quarter's reported financials.
QString callText(const SampleCompany &company, int year, int quarter)
{
    const IncomeLines income = financialsOf(company, {year, quarter}).income;
    const double yearBefore = financialsOf(company, {year - 1, quarter}).income.revenue;
    const double revenue = income.revenue;
    const QString label = QStringLiteral("Q%1 %2").arg(quarter).arg(year);
    const QStringList lines {
        QStringLiteral("Operator: Good afternoon and welcome to the %1 %2 earnings call.")
            .arg(company.name, label),
        QStringLiteral("%1: Thank you. %2 brought revenue of %3, %4% more than a year ago.")
            .arg(company.ceo, label, money(revenue))
            .arg((revenue / yearBefore - 1) * 100.0, 0, 'f', 1),
        QStringLiteral("%1: Net margin was %2%, and we keep our outlook for the year.")
            .arg(financeChief(company))
            .arg(income.netIncome / revenue * 100.0, 0, 'f', 1),
        QStringLiteral("Dana Whitfield: How are you thinking about %1 demand next quarter?")
            .arg(company.industry.toLower()),
        QStringLiteral("%1: Orders in %2 are steady and our backlog is healthy.")
            .arg(company.ceo, company.industry.toLower()),
        QStringLiteral("Operator: This concludes today's call."),
    };
    return lines.join(u'\n');
}

boost::json::array jsonTexts(const QStringList &texts)
{
    boost::json::array array;
    for (const QString &text : texts)
        array.emplace_back(text.toStdString());
    return array;
}

boost::json::object listAnswer(const SampleCompany &company)
{
    boost::json::array transcripts;
    boost::json::array years;
    for (const FiscalQuarter &q : quartersOnRecord()) {
        transcripts.push_back({{"year", q.year}, {"quarter", q.quarter},
            {"period", QStringLiteral("Q%1 %2").arg(q.quarter).arg(q.year).toStdString()},
            {"transcript_date", callDate(q.year, q.quarter).toString(Qt::ISODate).toStdString()},
            {"speakers", jsonTexts(speakers(company))}});
        if (years.empty() || years.back().as_int64() != q.year)
            years.emplace_back(q.year);
    }
    return {{"symbol", company.symbol.toStdString()}, {"status", "available"},
        {"total", transcripts.size()}, {"available_years", std::move(years)},
        {"transcripts", std::move(transcripts)}};
}

HttpResponse unknownSymbol()
{
    return HttpResponse::error(404, QStringLiteral("Unknown symbol."), QStringLiteral("not_found"));
}

using Answer
    = std::function<HttpResponse(const SampleCompany &company, const HttpRequest &request)>;

// Session checked and the company looked up before `answer` runs.
SampleBackend::Handler forCompany(SampleAccounts &accounts, Answer answer)
{
    return [&accounts, answer = std::move(answer)](const HttpRequest &request) {
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        const SampleCompany *company
            = SampleUniverse::instance().company(request.params.value(QStringLiteral("symbol")));
        return company ? answer(*company, request) : unknownSymbol();
    };
}

// The path's quarter on record, or the answer that refuses it: 400 for a year or quarter that is
// not one, 404 for one without a call.
std::variant<FiscalQuarter, HttpResponse> quarterOf(const HttpRequest &request)
{
    const std::optional<qint64> year = pathNumber(request, QStringLiteral("year"), 1, 9999);
    const std::optional<qint64> quarter = pathNumber(request, QStringLiteral("quarter"), 1, 4);
    if (!year || !quarter)
        return invalidRequest(QStringLiteral("Give a year and a quarter from 1 to 4."));
    if (!onRecord(int(*year), int(*quarter)))
        return HttpResponse::error(
            404, QStringLiteral("No transcript for this quarter."), QStringLiteral("not_found"));
    return FiscalQuarter {int(*year), int(*quarter)};
}

} // namespace

void installTranscriptRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SampleAccounts &accounts = SampleAccounts::of(backend);
    for (const QString &root :
        {QStringLiteral("/api/v1/stocks/"), QStringLiteral("/api/v1/stock/")}) {
        backend.route(Method::Get, root + QStringLiteral("{symbol}/transcripts"),
            forCompany(accounts, [](const SampleCompany &company, const HttpRequest &) {
                return HttpResponse::json(listAnswer(company));
            }));
        backend.route(Method::Get, root + QStringLiteral("{symbol}/transcripts/{year}/{quarter}"),
            forCompany(accounts, [](const SampleCompany &company, const HttpRequest &request) {
                const auto quarter = quarterOf(request);
                if (const auto *refusal = std::get_if<HttpResponse>(&quarter))
                    return *refusal;
                const FiscalQuarter *q = &std::get<FiscalQuarter>(quarter);
                return HttpResponse::json(
                    boost::json::object {{"symbol", company.symbol.toStdString()},
                        {"year", q->year}, {"quarter", q->quarter}, {"status", "available"},
                        {"transcript",
                            {{"transcript_date",
                                 callDate(q->year, q->quarter).toString(Qt::ISODate).toStdString()},
                                {"content", callText(company, q->year, q->quarter).toStdString()}}},
                        {"speakers", jsonTexts(speakers(company))}});
            }));
    }
    backend.route(Method::Get,
        QStringLiteral("/api/v1/stock/{symbol}/earnings-events/{year}/{quarter}/coverage"),
        forCompany(accounts, [](const SampleCompany &company, const HttpRequest &request) {
            const auto quarter = quarterOf(request);
            if (const auto *refusal = std::get_if<HttpResponse>(&quarter))
                return *refusal;
            const FiscalQuarter *q = &std::get<FiscalQuarter>(quarter);
            return HttpResponse::json(boost::json::object {{"symbol", company.symbol.toStdString()},
                {"year", q->year}, {"quarter", q->quarter},
                {"call_date", callDate(q->year, q->quarter).toString(Qt::ISODate).toStdString()},
                {"coverage",
                    {{"transcript", true}, {"audio", false}, {"research_available", true}}}});
        }));
}

} // namespace orvex::sample
