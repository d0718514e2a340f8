/*
 * Answers requests for a company's transcript list, for one transcript and for the source coverage
 * of an earnings event. Each handler is wrapped by forCompany, which requires a session, looks up
 * the company and only then calls the inner answer. The two per-quarter routes also go through
 * quarterOf, which yields either a quarter with a call or a finished refusal to return as it is.
 * The handlers keep no data between requests, but they hold a reference to the accounts, which
 * must therefore outlive the routes.
 */
#include "sample_backend/transcript_routes.h"

#include "sample_backend/request_arguments.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/transcript_calls.h"

#include <variant>

namespace orvex::sample {

namespace {

boost::json::array jsonTexts(const QStringList &texts)
{
    boost::json::array array;
    for (const QString &text : texts)
        array.emplace_back(text.toStdString());
    return array;
}

// The years are collected in the same pass as the items, and only neighbouring repeats are
// dropped, so callQuarters has to keep the quarters of one year together.
boost::json::object listAnswer(const SampleCompany &company)
{
    boost::json::array transcripts;
    boost::json::array years;
    const QList<CallQuarter> quarters = callQuarters(company);
    for (const CallQuarter &q : quarters) {
        boost::json::object item {{"year", q.year}, {"quarter", q.quarter},
            {"period", QStringLiteral("Q%1 %2").arg(q.quarter).arg(q.year).toStdString()},
            {"transcript_date", callDate(q.year, q.quarter).toString(Qt::ISODate).toStdString()}};
        if (listsSpeakers(q.quarter))
            item["speakers"] = jsonTexts(callSpeakers(company, q.year, q.quarter));
        // The last quarter is recognised by its address, so the loop variable must stay a
        // reference into this same list; a copied element would never match and the text would be
        // left out.
        if (company.symbol == QLatin1String(kInlineCall) && &q == &quarters.back())
            item["content"] = callText(company, q.year, q.quarter).toStdString();
        transcripts.push_back(std::move(item));
        // The empty test comes first because back() needs an element. Quarters 3 and 4 of 2023
        // followed by quarter 1 of 2024 give 2023 and 2024, once each.
        if (years.empty() || years.back().as_int64() != q.year)
            years.emplace_back(q.year);
    }
    // Braced entries are evaluated left to right, so the size is read before the array is handed
    // over.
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

// Session checked and the company looked up before `answer` runs. `root` is the path's root;
// one company is served only under the singular one.
SampleBackend::Handler forCompany(SampleAccounts &accounts, Answer answer, QString root = {})
{
    return [&accounts, answer = std::move(answer), root](const HttpRequest &request) {
        // The session is checked before the symbol, so a caller without one gets the same refusal
        // whether or not the company exists.
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        const SampleCompany *company
            = SampleUniverse::instance().company(request.params.value(QStringLiteral("symbol")));
        if (!company)
            return unknownSymbol();
        // Only the plural root can match here. The coverage route passes no root, so its requests
        // skip this refusal even for that company.
        if (root == QLatin1String("/api/v1/stocks/")
            && company->symbol == QLatin1String(kSingularRootOnly))
            return HttpResponse::error(503, QStringLiteral("Transcripts are moving; try again."),
                QStringLiteral("unavailable"));
        return answer(*company, request);
    };
}

// The path's quarter on record, or the answer that refuses it: 400 for a year or quarter that is
// not one, 404 for one without a call.
// Which sources the backend holds for one earnings event. The quarter picks the story: all
// agree (Q1), the release disagrees on the period (Q2), the filing is not indexed yet (Q3), or a
// pending cash flow and a source kind the client does not know (Q4).
boost::json::object eventCoverage(const SampleCompany &company, const CallQuarter &q)
{
    const QDate call = callDate(q.year, q.quarter);
    const std::string published = call.toString(Qt::ISODate).toStdString();
    // The filing and the statements are dated six days after the call: a call on 30 January gives
    // 5 February.
    const std::string filed = call.addDays(6).toString(Qt::ISODate).toStdString();
    // Kind, state and date are in every entry, even when the date is empty, while the reason key
    // is left out altogether when there is none.
    const auto source = [](const char *kind, const char *state, const std::string &date,
                            const char *reason = nullptr) {
        boost::json::object entry {{"kind", kind}, {"state", state}, {"published_date", date}};
        if (reason)
            entry["reason"] = reason;
        return entry;
    };
    // The order of the entries is fixed. Quarters 2 to 4 replace an entry in its place, so the six
    // regular kinds are present in each answer.
    boost::json::array sources {source("transcript", "available", published),
        q.quarter == 2 ? source(
            "release", "mismatch", published, "The release reports a different fiscal period.")
                       : source("release", "available", published),
        q.quarter == 3 ? source("filing", "unindexed", filed, "Filing not parsed yet")
                       : source("filing", "available", filed),
        source("income_statement", "available", filed), source("balance_sheet", "available", filed),
        q.quarter == 4 ? source("cash_flow", "pending", "")
                       : source("cash_flow", "available", filed)};
    if (q.quarter == 4)
        sources.push_back(source("segment_data", "stale", "", "Segments were restated."));
    // Going one month on from the first day of the quarter's last month and one day back finds the
    // month's length without a table: quarter 1 of 2024 goes from 1 March to 1 April to 31 March.
    // Adding the month also carries quarter 4 over the turn of the year.
    const QDate periodEnd = QDate(q.year, q.quarter * 3, 1).addMonths(1).addDays(-1);
    // Only the period mismatch of quarter 2 clears the aligned flag; an unindexed filing or a
    // pending cash flow leaves it true.
    return boost::json::object {{"symbol", company.symbol.toStdString()}, {"year", q.year},
        {"quarter", q.quarter}, {"aligned", q.quarter != 2},
        {"period_end", periodEnd.toString(Qt::ISODate).toStdString()}, {"sources", sources}};
}

// Turns the path's year and quarter into a CallQuarter, or into the refusal to send. Callers test
// for HttpResponse first and return it unchanged, which makes the later access to the CallQuarter
// valid.
std::variant<CallQuarter, HttpResponse> quarterOf(
    const SampleCompany &company, const HttpRequest &request)
{
    const std::optional<qint64> year = pathNumber(request, QStringLiteral("year"), 1, 9999);
    const std::optional<qint64> quarter = pathNumber(request, QStringLiteral("quarter"), 1, 4);
    // Must stay ahead of the lookup, because the lines below dereference both values.
    if (!year || !quarter)
        return invalidRequest(QStringLiteral("Give a year and a quarter from 1 to 4."));
    if (!hasCall(company, int(*year), int(*quarter)))
        return HttpResponse::error(
            404, QStringLiteral("No transcript for this quarter."), QStringLiteral("not_found"));
    return CallQuarter {int(*year), int(*quarter)};
}

} // namespace

void installTranscriptRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SampleAccounts &accounts = SampleAccounts::of(backend);
    // Both roots get the same two handlers. The root refers to an element of this temporary list,
    // and forCompany takes it by value, so each handler keeps its own copy after the loop.
    for (const QString &root :
        {QStringLiteral("/api/v1/stocks/"), QStringLiteral("/api/v1/stock/")}) {
        backend.route(Method::Get, root + QStringLiteral("{symbol}/transcripts"),
            forCompany(
                accounts,
                [](const SampleCompany &company, const HttpRequest &) {
                    return HttpResponse::json(listAnswer(company));
                },
                root));
        backend.route(Method::Get, root + QStringLiteral("{symbol}/transcripts/{year}/{quarter}"),
            forCompany(
                accounts,
                [](const SampleCompany &company, const HttpRequest &request) {
                    const auto quarter = quarterOf(company, request);
                    if (const auto *refusal = std::get_if<HttpResponse>(&quarter))
                        return *refusal;
                    // Points into the local variant, so it is valid until the handler returns. The
                    // get cannot throw, since the refusal has been ruled out above.
                    const CallQuarter *q = &std::get<CallQuarter>(quarter);
                    boost::json::object answer {{"symbol", company.symbol.toStdString()},
                        {"year", q->year}, {"quarter", q->quarter}, {"status", "available"},
                        {"transcript",
                            {{"transcript_date",
                                 callDate(q->year, q->quarter).toString(Qt::ISODate).toStdString()},
                                {"content",
                                    callText(company, q->year, q->quarter).toStdString()}}}};
                    // As in the list, the speakers key is missing, not empty, for quarters that do
                    // not list them.
                    if (listsSpeakers(q->quarter))
                        answer["speakers"] = jsonTexts(callSpeakers(company, q->year, q->quarter));
                    return HttpResponse::json(std::move(answer));
                },
                root));
    }
    // Registered outside the loop, so coverage exists under the singular root only.
    backend.route(Method::Get,
        QStringLiteral("/api/v1/stock/{symbol}/earnings-events/{year}/{quarter}/coverage"),
        forCompany(accounts, [](const SampleCompany &company, const HttpRequest &request) {
            const auto quarter = quarterOf(company, request);
            if (const auto *refusal = std::get_if<HttpResponse>(&quarter))
                return *refusal;
            const CallQuarter *q = &std::get<CallQuarter>(quarter);
            return HttpResponse::json(eventCoverage(company, *q));
        }));
}

} // namespace orvex::sample
