/*
 * Connects the builder's HTTP paths to SampleResearchBuilder. Most handlers go through signedIn,
 * which refuses a request without a session and otherwise passes on the builder and the account.
 * Create and clone instead share createRun, which holds the socket and can close it without
 * answering. Symbol search is answered here from the sample universe and needs no builder state.
 */
#include "sample_backend/research_builder.h"
#include "sample_backend/research_routes.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"

#include <QTcpSocket>

namespace orvex::sample {

namespace {

const QString kBuilderPrefix = QStringLiteral("/api/v1/orvex-research");
constexpr int kMostSymbols = 20;

// Common equities only: funds, indices and commodities are not researched.
HttpResponse searchSymbols(const HttpRequest &request)
{
    // An empty query matches every company, since each symbol starts with the empty text, so it
    // returns the first 20.
    const QString query
        = request.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    boost::json::array hits;
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        // Hits keep the order of the universe without ranking, and the search stops at the limit
        // without telling the client that more exist.
        if (int(hits.size()) == kMostSymbols)
            break;
        // A symbol must start with the query, while a name may contain it anywhere; both ignore
        // case.
        if (company.symbol.startsWith(query, Qt::CaseInsensitive)
            || company.name.contains(query, Qt::CaseInsensitive))
            hits.emplace_back(boost::json::object {{"symbol", company.symbol.toStdString()},
                {"name", company.name.toStdString()},
                {"exchange", company.exchange.toStdString()}});
    }
    return HttpResponse::json(boost::json::object {{"symbols", std::move(hits)},
        {"policy", {{"eligible_classifications", {"common_equity"}}}}});
}

// The handler for signed-in requests, given the account.
template<typename Handler>
SampleBackend::Handler signedIn(SampleBackend &backend, Handler handler)
{
    // The backend is captured by reference and must outlive its handlers.
    return [&backend, handler](const HttpRequest &request) -> HttpResponse {
        SampleAccounts &accounts = SampleAccounts::of(backend);
        // The session check has to come first: the account is dereferenced below without a test of
        // its own.
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        return handler(SampleResearchBuilder::of(backend), *accounts.sessionUser(request), request);
    };
}

// The key is passed on unchecked; create refuses one that is empty, too long or not visible ASCII.
QString keyOf(const HttpRequest &request)
{
    return QString::fromUtf8(request.header("idempotency-key"));
}

// Create and clone answer on the socket themselves, so that a test can have the run made and
// the answer lost.
void createRun(SampleBackend &backend, const HttpRequest &request, QTcpSocket *socket)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    HttpResponse answer;
    bool drop = false;
    if (auto refusal = accounts.requireSession(request)) {
        answer = *refusal;
    } else {
        const QString userId = *accounts.sessionUser(request);
        std::optional<QString> source;
        // Only the clone path has a run_id parameter, and its presence is what turns a create into
        // a clone.
        if (request.params.contains(QStringLiteral("run_id")))
            source = request.params.value(QStringLiteral("run_id"));
        SampleResearchRuns &runs = SampleResearchRuns::of(backend);
        // The sample runs must exist before the lookup below, or a clone of one of them could be
        // refused as unknown when it is the account's first request.
        runs.ensureSampleRuns(userId);
        const auto body = request.jsonBody();
        // An unknown source run is refused before the builder is called, so it uses up neither the
        // key nor a pending fault. An unreadable body goes on as null, which create answers with
        // 400 once the key has passed.
        answer = source && !runs.find(*source, userId)
            ? HttpResponse::error(404, QStringLiteral("This research run does not exist."),
                QStringLiteral("run_not_found"))
            : SampleResearchBuilder::of(backend).create(
                userId, keyOf(request), body ? &*body : nullptr, source, drop);
    }
    // By now the run is made and its answer stored under the key. abort() closes at once with
    // nothing written, so the client sees a lost connection and can repeat the key to learn its
    // run.
    if (drop) {
        socket->abort();
        return;
    }
    socket->write(answer.bytes(true));
    // Unlike abort(), this waits until the pending bytes are written before closing.
    socket->disconnectFromHost();
}

} // namespace

void installResearchBuilderRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // Reading and cancelling a preparation share this path, so the parameter name must match the
    // one both handlers read.
    const QString preparation = kBuilderPrefix + QStringLiteral("/preparations/{preparation_id}");
    backend.route(Method::Get, kBuilderPrefix + QStringLiteral("/catalog"),
        signedIn(backend, [](SampleResearchBuilder &builder, const QString &, const HttpRequest &) {
            return HttpResponse::json(sampleResearchCatalogJson(builder.catalog()));
        }));
    backend.route(Method::Get, kBuilderPrefix + QStringLiteral("/symbols"),
        signedIn(backend, [](SampleResearchBuilder &, const QString &, const HttpRequest &request) {
            return searchSymbols(request);
        }));
    backend.route(Method::Post, kBuilderPrefix + QStringLiteral("/preflight"),
        signedIn(backend,
            [](SampleResearchBuilder &builder, const QString &userId, const HttpRequest &request) {
                const auto body = request.jsonBody();
                // The pointer refers to the local body and holds only until this handler returns.
                return builder.preflight(userId, body ? &*body : nullptr);
            }));
    const auto create = [&backend](const HttpRequest &request, QTcpSocket *socket) {
        createRun(backend, request, socket);
    };
    // Stream routes are used because their handler gets the socket; an ordinary route must return
    // an answer and could not drop it.
    backend.streamRoute(Method::Post, kBuilderPrefix + QStringLiteral("/runs"), create);
    backend.streamRoute(
        Method::Post, kBuilderPrefix + QStringLiteral("/runs/{run_id}/clone"), create);
    backend.route(Method::Post, kBuilderPrefix + QStringLiteral("/preparations"),
        signedIn(backend,
            [](SampleResearchBuilder &builder, const QString &userId, const HttpRequest &request) {
                const auto body = request.jsonBody();
                return builder.createPreparation(userId, keyOf(request), body ? &*body : nullptr);
            }));
    backend.route(Method::Get, preparation,
        signedIn(backend,
            [](SampleResearchBuilder &builder, const QString &userId, const HttpRequest &request) {
                return builder.getPreparation(
                    userId, request.params.value(QStringLiteral("preparation_id")));
            }));
    backend.route(Method::Post, preparation + QStringLiteral("/cancel"),
        signedIn(backend,
            [](SampleResearchBuilder &builder, const QString &userId, const HttpRequest &request) {
                return builder.cancelPreparation(
                    userId, request.params.value(QStringLiteral("preparation_id")));
            }));
}

} // namespace orvex::sample
