/*
 * Sends the strategy lab's requests and turns the answers into typed records. A call that names a
 * run builds its path with runPath, awaits the client, and passes the JSON to a helper such as
 * runOf or planStateOf, which throws ApiFailure when the answer cannot be read. The trades
 * download differs: it receives the raw response, and strategyLabTradesFile judges the status
 * itself. The coroutines hold the client by reference, so it must outlive the awaited task, while
 * ids and prompts are taken by value.
 */
#include "app/strategylab/strategy_lab_api.h"

#include "app/admin/admin_download.h"
#include "app/core/api_failure.h"
#include "app/core/api_path.h"
#include "app/core/guarded_request.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/strategylab/strategy_lab_fields.h"

#include <QRegularExpression>

namespace orvex {

namespace {

// Ten minutes, passed by compileStrategy alone; the other calls here name no timeout of their own.
constexpr auto kCompileTimeout = std::chrono::seconds(600);

// Built without a status, so no status wording applies and strategyLabFailureMessage shows this
// text as it stands.
ApiFailure unreadableAnswer()
{
    return ApiFailure(QStringLiteral("Strategy Lab returned an answer this app cannot read."));
}

// The id as one encoded segment; an id that would read as an empty or dot segment is refused
// before anything is sent, since it would address another route with the session attached.
QString runPath(const QString &id, QStringView below = {})
{
    if (id.isEmpty() || id == u"." || id == u"..")
        throw ApiFailure(QStringLiteral("This Strategy Lab run id is not valid."));
    // The suffix is appended after the id has been encoded, so its slash stays a separator: "r1"
    // with "/confirm" ends in "runs/r1/confirm". Pass only fixed route text as the suffix, since
    // it is not encoded here.
    return apiPath(u"/api/v1/strategy-lab/runs/{}", {id}).append(below);
}

StrategyLabRun runOf(const boost::json::object &answer)
{
    // A missing "run" field reaches fromJson as a null pointer and, like an unreadable run, ends
    // in the exception below.
    std::optional<StrategyLabRun> run = StrategyLabRun::fromJson(strategylab::field(answer, "run"));
    if (!run)
        throw unreadableAnswer();
    return std::move(*run);
}

StrategyLabCompileOutcome compileOutcomeOf(const boost::json::object &answer)
{
    // The format error is translated because the failure sentences recognise only ApiFailure; left
    // as it is, it would be worded as a local failure.
    try {
        return strategyLabCompileOutcome(answer);
    } catch (const StrategyLabFormatError &) {
        throw unreadableAnswer();
    }
}

StrategyLabPlanState planStateOf(const boost::json::object &answer)
{
    // tryParse wants a pointer to a JSON value, so the object is copied into one. Here the whole
    // answer is the plan state, whereas strategyLabRunDetail finds it under "trading_plan".
    const boost::json::value wrapped = answer;
    std::optional<StrategyLabPlanState> state = StrategyLabPlanState::tryParse(&wrapped);
    if (!state)
        throw unreadableAnswer();
    return std::move(*state);
}

QCoro::Task<boost::json::object> postCommand(OrvexApi &api, QString path)
{
    // The path alone says which command is meant; the body is an empty JSON object.
    boost::json::value body = boost::json::object {};
    co_return co_await api.requestJson(HttpMethod::Post, std::move(path), std::move(body));
}

// Bare file name: no folders, no control characters, no leading dots that would hide the file
// or climb out of the chosen folder.
QString tradesFileName(const OrvexRawHttpResponse &answer, const QString &runId)
{
    const QString fallback = QStringLiteral("strategy-lab-%1-trades.csv").arg(runId);
    static const QRegularExpression leadingDots(QStringLiteral("^\\.+"));
    QString name = AdminDownload::fileNameFrom(
        answer.header(QStringLiteral("content-disposition")).value_or(QString()), fallback);
    name.remove(leadingDots);
    name = name.trimmed();
    // A name made only of dots, such as "...", is empty by now and gives way to the fallback,
    // "strategy-lab-r1-trades.csv" for run "r1".
    return name.isEmpty() ? fallback : name;
}

QString tradesFailureMessage(const OrvexRawHttpResponse &answer)
{
    // The sources are tried from most to least specific: a non-empty "error" string in the JSON,
    // then a short plain body, then a general sentence with the status.
    if (answer.json()) {
        if (std::optional<QString> error
            = strategylab::stringValue(answer.json()->if_contains("error"));
            error && !error->isEmpty())
            return *error;
    }
    const QString body = answer.text().trimmed();
    // The length limit and the test for "<" keep long dumps and HTML error pages out of a sentence
    // meant for the screen.
    if (!body.isEmpty() && body.size() <= 200 && !body.startsWith(u'<'))
        return body;
    return QStringLiteral("The trades download failed (%1).").arg(answer.statusCode());
}

} // namespace

StrategyLabTradesFile strategyLabTradesFile(
    const OrvexRawHttpResponse &answer, const QString &runId)
{
    const int status = answer.statusCode();
    // The status travels on in the exception, because strategyLabDownloadFailureMessage needs it
    // to word 404 and 409.
    if (status < 200 || status > 299)
        throw ApiFailure(tradesFailureMessage(answer), status);
    return {tradesFileName(answer, runId), answer.text()};
}

StrategyLabRunDetail strategyLabRunDetail(const boost::json::object &answer)
{
    // Only the run is required: runOf throws without one, while an unreadable report becomes none
    // and an unreadable plan becomes the default state.
    return {runOf(answer), StrategyLabReport::tryParse(strategylab::field(answer, "report")),
        StrategyLabPlanState::tryParse(strategylab::field(answer, "trading_plan"))
            .value_or(StrategyLabPlanState {})};
}

namespace StrategyLabApi {

QCoro::Task<StrategyLabPageState> getStrategyLabPage(OrvexApi &api)
{
    // Carries the status out of the handler so that the page state is chosen after it. Only 403 or
    // 404 is ever stored, so the last return stands for 404.
    std::optional<int> refusal;
    try {
        const QString path = QStringLiteral("/api/v1/strategy-lab/page");
        const boost::json::object answer = co_await api.requestJson(HttpMethod::Get, path);
        co_return StrategyLabReady::fromJson(answer);
    } catch (const ApiFailure &failure) {
        // A failure without a status differs from both numbers and is rethrown too, so a lost
        // connection is not shown as a closed page.
        if (failure.status() != 403 && failure.status() != 404)
            throw;
        refusal = failure.status();
    }
    if (refusal == 403)
        co_return StrategyLabGated {};
    co_return StrategyLabUnavailable {};
}

QCoro::Task<StrategyLabCompileOutcome> compileStrategy(OrvexApi &api, QString prompt)
{
    boost::json::value body = strategyLabCompileBody(prompt);
    const QString path = QStringLiteral("/api/v1/strategy-lab/compile");
    const Millis timeout = kCompileTimeout;
    // Fills the query argument, which comes before the timeout in requestJson.
    QueryItems noQuery;
    const boost::json::object answer = co_await api.requestJson(
        HttpMethod::Post, path, std::move(body), std::move(noQuery), timeout);
    co_return compileOutcomeOf(answer);
}

QCoro::Task<StrategyLabRun> confirmStrategyLabRun(OrvexApi &api, QString id)
{
    // An invalid id throws inside the coroutine, so the caller meets the ApiFailure when awaiting
    // the task, not when making the call. The same holds for the other calls that take an id.
    QString path = runPath(id, u"/confirm");
    const boost::json::object answer = co_await postCommand(api, std::move(path));
    co_return runOf(answer);
}

QCoro::Task<StrategyLabRun> cancelStrategyLabRun(OrvexApi &api, QString id)
{
    QString path = runPath(id, u"/cancel");
    const boost::json::object answer = co_await postCommand(api, std::move(path));
    co_return runOf(answer);
}

QCoro::Task<StrategyLabCompiled> runStrategyLabClosestSpec(OrvexApi &api, QString id)
{
    QString path = runPath(id, u"/run-closest");
    const boost::json::object answer = co_await postCommand(api, std::move(path));
    const StrategyLabCompileOutcome outcome = compileOutcomeOf(answer);
    // The route shares its answer format with compile, but only a compiled run is accepted here;
    // any other outcome counts as unreadable.
    if (const auto *compiled = std::get_if<StrategyLabCompiled>(&outcome))
        co_return *compiled;
    throw unreadableAnswer();
}

QCoro::Task<StrategyLabRunDetail> getStrategyLabRunDetail(OrvexApi &api, QString id)
{
    QString path = runPath(id);
    const boost::json::object answer = co_await api.requestJson(HttpMethod::Get, std::move(path));
    co_return strategyLabRunDetail(answer);
}

QCoro::Task<StrategyLabRun> getStrategyLabRun(OrvexApi &api, QString id)
{
    // Costs the same request as the full detail; the report and plan are read and then dropped.
    const StrategyLabRunDetail detail = co_await getStrategyLabRunDetail(api, std::move(id));
    co_return detail.run;
}

QCoro::Task<StrategyLabTradesFile> downloadStrategyLabTrades(OrvexApi &api, QString id)
{
    QMap<QByteArray, QByteArray> headers {{"Accept", "text/csv"}};
    QString path = runPath(id, u"/trades.csv");
    const OrvexRawHttpResponse answer
        = co_await sendGuardedRequest(api, HttpMethod::Get, std::move(path), std::move(headers));
    // The id is still needed after the request for the fallback file name, which is why it was not
    // moved into the path.
    co_return strategyLabTradesFile(answer, id);
}

QCoro::Task<StrategyLabPlanState> getStrategyLabTradingPlan(OrvexApi &api, QString id)
{
    QString path = runPath(id, u"/trading-plan");
    const boost::json::object answer = co_await api.requestJson(HttpMethod::Get, std::move(path));
    co_return planStateOf(answer);
}

// Uses the same route as getStrategyLabTradingPlan; the POST starts the plan and the GET reads its
// state.
QCoro::Task<StrategyLabPlanState> startStrategyLabTradingPlan(OrvexApi &api, QString id)
{
    QString path = runPath(id, u"/trading-plan");
    const boost::json::object answer = co_await postCommand(api, std::move(path));
    co_return planStateOf(answer);
}

} // namespace StrategyLabApi

} // namespace orvex
