/*
 * Makes the stock page's server calls and reshapes some of the answers. Plain calls hand on the
 * server's object; others take the payload out of its section, convert it to a model, or use
 * orFallback to put a fixed answer in place of a failure. The longest flow starts a job with a
 * POST and then polls it until it completes, fails, is withdrawn or runs out of time. It checks
 * the session before and after each poll, so a result is not handed to a different session.
 */
#include "app/core/endpoints/stock_data_endpoints.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/endpoint_rules.h"
#include "app/core/endpoints/price_series.h"
#include "app/core/json_read.h"
#include "app/models/decimal_text.h"
#include "app/models/reading_rules.h"

#include <QPointer>
#include <QRegularExpression>

#include <chrono>

namespace orvex::endpoints {

namespace {

using namespace std::chrono_literals;

constexpr Millis kAiCheckPollInterval = 2s;
constexpr Millis kAiCheckPatience = 180s;
// Transient poll failures in a row that the AI check rides out.
constexpr int kAiCheckTransientLimit = 2;

QString aiCheckIncomplete()
{
    return QStringLiteral("AI Check could not be completed right now. Try again.");
}

// Only the symbol goes through apiPath. The tail is appended unchanged, so it must bring its own
// leading slash.
QString stockPath(const QString &symbol, QLatin1String tail)
{
    return apiPath(u"/api/v1/stock/{}", {symbol}) + tail;
}

// The same as stockPath under the plural root, which the quote, chart and indicator calls use.
QString stocksPath(const QString &symbol, QLatin1String tail)
{
    return apiPath(u"/api/v1/stocks/{}", {symbol}) + tail;
}

// False for a missing key or a value that is not a string, so a negated test also holds for an
// answer without that key.
bool hasText(const Answer &answer, std::string_view key, QLatin1String expected)
{
    const json::Value *value = json::find(answer, key);
    return value && value->is_string() && json::toQString(value->get_string()) == expected;
}

const QLatin1String kUnavailable("unavailable");

Answer unavailable(const QString &symbol)
{
    return {{"symbol", json::toStdString(symbol)}, {"status", "unavailable"}};
}

// Reads the section, and if it is not there but can be built, asks the server to build it and
// reads it once more. There is no third read: a section still missing then becomes "unavailable".
// Failures are thrown from here and handled in getDividends.
QCoro::Task<Answer> dividendsSteps(OrvexApi &api, QString symbol)
{
    const QString path = stockPath(symbol, QLatin1String("/sections/dividends"));
    QCoro::Task<JsonAnswer> first = api.requestShared(HttpMethod::Get, path);
    const JsonAnswer shared = co_await std::move(first);
    const Answer &answer = *shared;
    if (std::optional<Answer> lifted = liftSection(answer, {"status"}))
        co_return *lifted;
    // An answer that could not be lifted is still returned whole if it has "data" and is not
    // marked unavailable; a missing status is enough for that.
    if (!hasText(answer, "status", kUnavailable) && json::find(answer, "data"))
        co_return answer;
    if (!json::isTrue(answer, "can_ensure"))
        co_return unavailable(symbol);
    QCoro::Task<Answer> ensuring = api.post(path + QLatin1String("/ensure"));
    // The answer of the build call is not used, but it must have arrived before the second read,
    // which fetches the section itself.
    co_await std::move(ensuring);
    QCoro::Task<JsonAnswer> again = api.requestShared(HttpMethod::Get, path);
    const JsonAnswer built = co_await std::move(again);
    co_return liftSection(*built, {"status"}).value_or(unavailable(symbol));
}

// Whole numbers keep a ".0" so that the server reads them as decimals.
QString overrideText(double value)
{
    // Matches digits only, with an optional minus: "12" becomes "12.0", while "0.25" already has
    // its point and stays as it is.
    static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
    QString text = shortestNumber(value);
    if (whole.match(text).hasMatch())
        text += QLatin1String(".0");
    return text;
}

} // namespace

QCoro::Task<Answer> quote(OrvexApi &api, QString symbol)
{
    return api.get(stocksPath(symbol, QLatin1String("/quote")));
}

QCoro::Task<Answer> overview(OrvexApi &api, QString symbol)
{
    return api.get(stockPath(symbol, QLatin1String("/sections/overview")));
}

QCoro::Task<Answer> statements(OrvexApi &api, QString symbol, QString period)
{
    QCoro::Task<JsonAnswer> loading = api.requestShared(HttpMethod::Get,
        stockPath(symbol, QLatin1String("/sections/statements")),
        {.query = {{QStringLiteral("period"), period}}});
    const JsonAnswer shared = co_await std::move(loading);
    const Answer &answer = *shared;
    const json::Object *data = json::objectAt(answer, "data");
    // A "data" that is missing or not an object counts as a failure even when the status does not
    // say "unavailable".
    if (hasText(answer, "status", kUnavailable) || !data) {
        // The server's own error text is preferred; the fixed sentence stands in when there is
        // none or it is not a string.
        const json::Value *error = json::find(answer, "error");
        throw ApiFailure(error && error->is_string()
                ? json::toQString(error->get_string())
                : QStringLiteral("Statements are unavailable right now."));
    }
    // `data` points into the shared answer, so the object is copied out before that answer is
    // released.
    co_return *data;
}

QCoro::Task<Answer> financialsHistory(OrvexApi &api, QString symbol, QString range)
{
    QCoro::Task<JsonAnswer> loading = api.requestShared(HttpMethod::Get,
        stockPath(symbol, QLatin1String("/sections/financials")),
        {.query = {{QStringLiteral("range"), range}}});
    const JsonAnswer shared = co_await std::move(loading);
    const Answer &answer = *shared;
    const json::Object *data = json::objectAt(answer, "data");
    // Unlike statements, an answer without a "data" object is handed on whole instead of failing.
    co_return data ? *data : answer;
}

QCoro::Task<Answer> getRatios(OrvexApi &api, QString symbol, std::optional<QString> year)
{
    QueryItems query;
    addWhenNonEmpty(query, QStringLiteral("year"), year);
    return api.get(stockPath(symbol, QLatin1String("/ratios")), {.query = std::move(query)});
}

QCoro::Task<Answer> getQuality(OrvexApi &api, QString symbol)
{
    return api.get(stockPath(symbol, QLatin1String("/sections/quality")));
}

QCoro::Task<Answer> getDividends(OrvexApi &api, QString symbol)
{
    return orFallback(dividendsSteps(api, symbol), unavailable(symbol));
}

QCoro::Task<Answer> moat(OrvexApi &api, QString symbol)
{
    QCoro::Task<JsonAnswer> loading
        = api.requestShared(HttpMethod::Get, stockPath(symbol, QLatin1String("/sections/moat")));
    const JsonAnswer answer = co_await std::move(loading);
    // When nothing can be lifted, the caller gets the answer unchanged. Nothing is built here
    // either; that takes a separate call to ensureMoat.
    co_return liftSection(*answer, {"status", "can_ensure"}).value_or(*answer);
}

QCoro::Task<Answer> ensureMoat(OrvexApi &api, QString symbol)
{
    return api.post(stockPath(symbol, QLatin1String("/sections/moat/ensure")));
}

QCoro::Task<Answer> getStockValuation(OrvexApi &api, QString symbol, OverrideValues overrides)
{
    QueryItems query;
    for (const auto &[key, value] : overrides)
        query.append({key, overrideText(value)});
    return api.get(stockPath(symbol, QLatin1String("/valuation")), {.query = std::move(query)});
}

// Posts to start the job, then repeats one round: sleep, check that the result is still wanted,
// check the time and the session, and ask for the job's state. A status other than "completed" or
// "failed" leads to another round.
QCoro::Task<Answer> runOrvexValAiCheck(
    OrvexApi &api, QString symbol, std::function<bool()> cancelled)
{
    const QString path = stockPath(symbol, QLatin1String("/orvexval/ai-check"));
    // Turns null if the api object is destroyed during a wait. ensureSameSession tests it before
    // each poll, so `client` is not followed while null.
    QPointer<OrvexApi> client(&api);
    Clock &clock = api.clock();
    // The check belongs to the session it started under: a sign-out or another account ends it.
    const quint64 epoch = api.sessionEpoch();
    const auto ensureSameSession = [&client, epoch] {
        if (!client)
            throw ApiConnection::closedFailure();
        // hasSession alone would miss a change of account during a wait, since there is a session
        // again afterwards.
        if (!client->hasSession() || client->sessionEpoch() != epoch)
            throw SessionExpired();
    };
    const auto ensureWanted = [&cancelled] {
        // An empty function means the check cannot be withdrawn; calling it without this test
        // would throw std::bad_function_call.
        if (cancelled && cancelled())
            throw AiCheckCancelled();
    };

    QCoro::Task<Answer> starting = api.post(path);
    const Answer started = co_await std::move(starting);
    const json::Value *job = json::find(started, "job_id");
    // Without a job id there is nothing to poll, so the check ends as incomplete.
    if (!job || !job->is_string() || job->get_string().empty())
        throw ApiFailure(aiCheckIncomplete());
    const QString pollPath = path + apiPath(u"/{}", {json::toQString(job->get_string())});

    // The patience starts once the job has been accepted; the time taken by the POST is not
    // counted.
    const qint64 startedMs = clock.monotonicMs();
    int transientFailures = 0;
    for (;;) {
        // Asked before the sleep so that a withdrawal during a poll does not cost another 2 s, and
        // again after it so that no request is sent for an unwanted result.
        ensureWanted();
        QCoro::Task<> waiting = clock.sleep(kAiCheckPollInterval);
        co_await std::move(waiting);
        ensureWanted();
        // Measured by the clock and not by counting polls, so slow requests use up the patience
        // too. If polls took no time, the 90th wake-up would come at 180 s and throw, leaving at
        // most 89 polls.
        if (clock.monotonicMs() - startedMs >= kAiCheckPatience.count())
            throw ApiFailure(
                QStringLiteral("AI Check is taking longer than expected. Try again in a moment."));
        ensureSameSession();

        Answer polled;
        try {
            QCoro::Task<Answer> polling = client->get(pollPath);
            polled = co_await std::move(polling);
        } catch (const UpgradeRequired &) {
            // This and SessionExpired are rethrown ahead of the ApiFailure handler, so neither is
            // ever counted as a transient failure.
            throw;
        } catch (const SessionExpired &) {
            throw;
        } catch (const ApiFailure &failure) {
            // A failure without a status, or with one of 500 and above, may pass; a 404, for
            // example, ends the check at once.
            const bool transient = !failure.status() || *failure.status() >= 500;
            // The first two failures in a row raise the count to 1 and 2 and are ridden out; the
            // third makes it 3, above the limit, and is thrown.
            if (!transient || ++transientFailures > kAiCheckTransientLimit)
                throw;
            // Goes back through the sleep, so a retry keeps the interval and still counts against
            // the patience.
            continue;
        }
        // The session may have changed while the poll was under way, and its result must not be
        // returned then.
        ensureSameSession();

        if (hasText(polled, "status", QLatin1String("completed"))) {
            const json::Object *result = json::objectAt(polled, "result");
            if (!result)
                throw ApiFailure(aiCheckIncomplete());
            co_return *result;
        }
        if (hasText(polled, "status", QLatin1String("failed")))
            throw ApiFailure(
                json::nonEmptyText(json::find(polled, "error")).value_or(aiCheckIncomplete()));
        // Reached after a poll that was answered but not final, so only failures in a row add up.
        transientFailures = 0;
    }
}

QCoro::Task<Answer> getStockConsensus(OrvexApi &api, QString symbol)
{
    return api.get(stockPath(symbol, QLatin1String("/consensus")));
}

QCoro::Task<Answer> getPriceTargetNews(OrvexApi &api, QString symbol)
{
    return api.get(stockPath(symbol, QLatin1String("/price-target-news")),
        {.query = {{QStringLiteral("limit"), QStringLiteral("50")}}});
}

QCoro::Task<Answer> getPeers(OrvexApi &api, QString symbol)
{
    // The fallback keeps an empty peers list, and "confirmed_empty" is false so that a failure
    // does not read as a company known to have no peers.
    const Answer fallback {{"symbol", json::toStdString(symbol)}, {"status", "unavailable"},
        {"data", {{"confirmed_empty", false}, {"peers", json::Array {}}}}};
    return orFallback(api.get(stockPath(symbol, QLatin1String("/sections/peers"))), fallback);
}

// There is no fallback here: a failed request reaches the caller, unlike in getPeers.
QCoro::Task<PeerQuotes> getPeerQuotes(OrvexApi &api, QString symbol)
{
    QCoro::Task<JsonAnswer> loading
        = api.requestShared(HttpMethod::Get, stockPath(symbol, QLatin1String("/peers/quotes")));
    const JsonAnswer answer = co_await std::move(loading);
    co_return PeerQuotes::fromJson(*answer);
}

QCoro::Task<Answer> getExecutives(OrvexApi &api, QString symbol)
{
    const Answer fallback {{"symbol", json::toStdString(symbol)}, {"status", "unavailable"},
        {"data", {{"executives", json::Array {}}}}};
    return orFallback(api.get(stockPath(symbol, QLatin1String("/sections/executives"))), fallback);
}

QCoro::Task<Answer> getExecutiveBio(OrvexApi &api, QString symbol, QString slug)
{
    const Answer fallback {{"symbol", json::toStdString(symbol)}, {"slug", json::toStdString(slug)},
        {"status", "unavailable"}};
    // The slug is repeated in the fallback, so a failed answer still tells which executive it was
    // for.
    return orFallback(api.get(apiPath(u"/api/v1/stock/{}/executive/{}", {symbol, slug})), fallback);
}

QCoro::Task<Answer> kickoffExecutiveBios(OrvexApi &api, QString symbol)
{
    return api.post(stockPath(symbol, QLatin1String("/executives/kickoff")));
}

QCoro::Task<QList<PricePoint>> chartRange(
    OrvexApi &api, QString symbol, QString startDate, QString endDate)
{
    QCoro::Task<JsonAnswer> loading = api.requestShared(HttpMethod::Get,
        stocksPath(symbol, QLatin1String("/chart")),
        {.query
            = {{QStringLiteral("startDate"), startDate}, {QStringLiteral("endDate"), endDate}}});
    const JsonAnswer answer = co_await std::move(loading);
    co_return chartPoints(*answer);
}

QCoro::Task<QList<PricePoint>> chart(OrvexApi &api, QString symbol, int days)
{
    const QDateTime end = api.clock().now().toLocalTime();
    // With 30 days, an end on 31 May gives a start on 1 May.
    const QDateTime start = end.addSecs(-qint64(days) * 86400);
    // The first ten characters of the ISO text are the date, YYYY-MM-DD; the time of day is cut
    // off.
    const auto day = [](const QDateTime &time) { return time.toString(Qt::ISODate).left(10); };
    return chartRange(api, symbol, day(start), day(end));
}

QCoro::Task<Answer> intradayChart(OrvexApi &api, QString symbol, QString range)
{
    return api.get(stocksPath(symbol, QLatin1String("/chart/intraday")),
        {.query = {{QStringLiteral("range"), range}}});
}

QCoro::Task<TechnicalIndicatorsData> indicators(
    OrvexApi &api, QString symbol, QString startDate, QString endDate)
{
    // Captures nothing and takes all it needs as parameters, because they are kept in the
    // coroutine frame. Captures would live in the lambda object, which is gone once indicators
    // returns, while the request may still be waiting.
    const auto steps = [](OrvexApi &api, QString path,
                           QueryItems query) -> QCoro::Task<TechnicalIndicatorsData> {
        QCoro::Task<JsonAnswer> loading
            = api.requestShared(HttpMethod::Get, std::move(path), {.query = std::move(query)});
        const JsonAnswer answer = co_await std::move(loading);
        co_return TechnicalIndicatorsData::fromJson(*answer);
    };
    return orFallback(
        steps(api, stocksPath(symbol, QLatin1String("/indicators")),
            {{QStringLiteral("startDate"), startDate}, {QStringLiteral("endDate"), endDate}}),
        TechnicalIndicatorsData {});
}

} // namespace orvex::endpoints
