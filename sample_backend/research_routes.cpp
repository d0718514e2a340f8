/*
 * Answers the HTTP requests for reading, exporting, canceling and recovering research runs, and
 * registers them with the backend. The run list checks the session itself; handlers for a single
 * run are wrapped by forOwnResearchRun() and receive the run as an argument, so they contain only
 * their own checks. Errors leave as a status, a sentence for the user and a short code. Some reads
 * consult per-run fault settings first, which lets the sample service act out a wrong snapshot, a
 * refused artifact or a store that fails a few times.
 */
#include "sample_backend/research_routes.h"

#include "sample_backend/request_arguments.h"
#include "sample_backend/research_artifacts.h"
#include "sample_backend/research_compare_route.h"
#include "sample_backend/research_diagnostics_routes.h"
#include "sample_backend/research_evidence.h"
#include "sample_backend/research_run_json.h"
#include "sample_backend/research_run_route.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

namespace orvex::sample {

namespace {

const QString kPrefix = QStringLiteral("/api/v1/orvex-research");

HttpResponse runNotFound()
{
    return HttpResponse::error(
        404, QStringLiteral("This research run does not exist."), QStringLiteral("run_not_found"));
}

// Pages by offset: with 45 matching runs and a limit of 20 the cursors are "c20", then "c40", and
// the third page holds 5 runs with a null cursor.
HttpResponse listRuns(SampleBackend &backend, const HttpRequest &request)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    if (auto refusal = accounts.requireSession(request))
        return *refusal;
    const auto limit = queryNumber(request, QStringLiteral("limit"), 20, 1, 100);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const QUrlQuery query = request.query();
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
    qint64 offset = 0;
    // No cursor means the first page. Otherwise it must be "c" and a whole number up to a million:
    // "c40" skips 40 runs, while "40" or "cx" is answered with 400.
    if (!cursor.isEmpty()) {
        const auto parsed = cursor.startsWith(u'c')
            ? wholeNumber(QStringView(cursor).sliced(1), 0, 1'000'000)
            : std::nullopt;
        if (!parsed)
            return HttpResponse::error(400, QStringLiteral("This page of runs does not exist."),
                QStringLiteral("invalid_query"));
        offset = *parsed;
    }
    const QString symbol = query.queryItemValue(QStringLiteral("symbol"), QUrl::FullyDecoded);
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    boost::json::array rows;
    qint64 matched = 0;
    bool more = false;
    // Dereferencing the session's user relies on the refusal above having already returned for
    // requests without a session.
    for (const SampleResearchRun *run :
        SampleResearchRuns::of(backend).runsOf(*accounts.sessionUser(request))) {
        // An empty filter lets every run through. The symbol matches in any letter case, the
        // status only exactly.
        if ((!symbol.isEmpty() && run->symbol.compare(symbol, Qt::CaseInsensitive) != 0)
            || (!status.isEmpty() && run->status != status))
            continue;
        // Counts runs that passed the filters, not all runs, so a cursor fits only a request that
        // repeats the same "symbol" and "status".
        if (matched++ < offset)
            continue;
        // Reached only when one more match turns up after the page is full. A list that ends
        // exactly at the limit therefore gets a null cursor and no empty last page.
        if (qint64(rows.size()) == *limit) {
            more = true;
            break;
        }
        rows.emplace_back(researchRunSummaryJson(*run));
    }
    return HttpResponse::json(boost::json::object {{"runs", std::move(rows)},
        {"next_cursor",
            more ? boost::json::value(QStringLiteral("c%1").arg(offset + *limit).toStdString())
                 : boost::json::value(nullptr)}});
}

HttpResponse getRun(SampleResearchRuns &runs, SampleResearchRun &run, const HttpRequest &)
{
    SampleResearchFaults &faults = runs.faults(run.id);
    // Reading the flag also clears it, so the wrong snapshot is sent at most once per setting. If
    // the account has no other run, the flag is used up all the same and the right run goes out.
    if (std::exchange(faults.foreignSnapshot, false)) {
        for (const SampleResearchRun *other : runs.runsOf(run.userId)) {
            if (other->id != run.id)
                return HttpResponse::json(researchRunJson(*other));
        }
    }
    return HttpResponse::json(researchRunJson(run));
}

// The order of the checks matters: an unknown id gets 404 even when artifacts are forbidden, and
// refused requests return before the counter, so they don't use up any of the planned failures.
HttpResponse getArtifact(
    SampleResearchRuns &runs, SampleResearchRun &run, const HttpRequest &request)
{
    const QString artifactId = request.params.value(QStringLiteral("artifact_id"));
    const auto artifact = run.artifacts.find(artifactId);
    if (artifact == run.artifacts.end())
        return HttpResponse::error(404, QStringLiteral("This artifact does not exist."),
            QStringLiteral("artifact_not_found"));
    const SampleResearchFaults &faults = runs.faults(run.id);
    if (faults.artifactsForbidden)
        return HttpResponse::error(403, QStringLiteral("This artifact is not shared with you."),
            QStringLiteral("forbidden"));
    runs.countArtifactRequest(artifactId);
    // The count already includes this request. With `artifactFailures` at 2 the first two requests
    // fail and the third is answered; at 0 none fails.
    if (runs.artifactRequests(artifactId) <= faults.artifactFailures)
        return HttpResponse::error(500, QStringLiteral("The artifact store did not answer."),
            QStringLiteral("read_unavailable"));
    return HttpResponse::json(*artifact);
}

HttpResponse exportRun(SampleResearchRuns &, SampleResearchRun &run, const HttpRequest &request)
{
    // A missing "format" reads as an empty string and is refused as well; the comparison is
    // case-sensitive.
    if (request.query().queryItemValue(QStringLiteral("format")) != u"markdown")
        return HttpResponse::error(400, QStringLiteral("Only Markdown exports are offered."),
            QStringLiteral("invalid_export"));
    if (run.status != u"succeeded")
        return HttpResponse::error(409, QStringLiteral("This run has no dossier to export yet."),
            QStringLiteral("export_not_available"));
    // Filled in by hand because the body is Markdown text and not JSON.
    HttpResponse answer;
    answer.body = sampleResearchMarkdown(run).toUtf8();
    answer.contentType = "text/markdown; charset=utf-8";
    // The name joins the symbol and the first eight characters of the run id, which keeps exports
    // of several runs of one symbol apart.
    answer.headers.append({"Content-Disposition",
        QStringLiteral("attachment; filename=\"orvexresearch-%1-%2.md\"")
            .arg(run.symbol, run.id.left(8))
            .toUtf8()});
    return answer;
}

// Checks only the form of the command. The key and the generation the client saw go on to
// SampleResearchRuns::recover(), which gives the actual answer.
HttpResponse recoverRun(
    SampleResearchRuns &runs, SampleResearchRun &run, const HttpRequest &request)
{
    const QString key = QString::fromUtf8(request.header("idempotency-key"));
    // The length is counted after decoding, in UTF-16 units and not in bytes.
    if (key.isEmpty() || key.size() > 200)
        return HttpResponse::error(400, QStringLiteral("An Idempotency-Key is required."),
            QStringLiteral("invalid_command"));
    // Has to stay in scope until the end, because `generation` points into it.
    const auto body = request.jsonBody();
    const boost::json::value *generation = body && body->is_object()
        ? body->as_object().if_contains("expected_generation")
        : nullptr;
    // Accepts only a JSON integer of at least 1: a missing body, a body that isn't an object, "1"
    // as a string and 1.0 all end in the same 400.
    if (!generation || !generation->is_int64() || generation->as_int64() < 1)
        return HttpResponse::error(
            400, QStringLiteral("Name the generation you saw."), QStringLiteral("invalid_command"));
    return runs.recover(run, key, generation->as_int64());
}

} // namespace

// The pointer is borrowed from the run store, and a caller has to check which alternative it holds
// before using it.
std::variant<SampleResearchRun *, HttpResponse> sampleResearchRunOf(
    SampleBackend &backend, const HttpRequest &request)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    if (auto refusal = accounts.requireSession(request))
        return *refusal;
    SampleResearchRuns &runs = SampleResearchRuns::of(backend);
    const QString userId = *accounts.sessionUser(request);
    // Comes before the lookup, so that runs added here can already be found by an account's first
    // request.
    runs.ensureSampleRuns(userId);
    SampleResearchRun *run = runs.find(request.params.value(QStringLiteral("run_id")), userId);
    if (!run)
        return runNotFound();
    return run;
}

// The names in braces are the keys the handlers read from `request.params`. Renaming one only here
// would leave the lookup with an empty id, so the request would end in a "not found" answer.
void installResearchRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    const QString run = kPrefix + QStringLiteral("/runs/{run_id}");
    // Registered without the wrapper because the path names no run. The lambda holds the backend
    // by reference, as do others below, so the backend has to outlive its routes.
    backend.route(Method::Get, kPrefix + QStringLiteral("/runs"),
        [&backend](const HttpRequest &request) { return listRuns(backend, request); });
    backend.route(Method::Get, run, forOwnResearchRun(backend, getRun));
    backend.route(Method::Get, run + QStringLiteral("/stages"),
        forOwnResearchRun(
            backend, [](SampleResearchRuns &, SampleResearchRun &found, const HttpRequest &) {
                return HttpResponse::json(researchStagesJson(found));
            }));
    backend.route(Method::Get, run + QStringLiteral("/artifacts/{artifact_id}"),
        forOwnResearchRun(backend, getArtifact));
    backend.route(Method::Get, run + QStringLiteral("/evidence/{evidence_id}"),
        forOwnResearchRun(backend,
            [&backend](SampleResearchRuns &, SampleResearchRun &found, const HttpRequest &request) {
                return SampleResearchEvidence::of(backend).answer(
                    found, request.params.value(QStringLiteral("evidence_id")));
            }));
    backend.route(
        Method::Get, run + QStringLiteral("/export"), forOwnResearchRun(backend, exportRun));
    backend.route(Method::Post, run + QStringLiteral("/cancel"),
        forOwnResearchRun(
            backend, [](SampleResearchRuns &runs, SampleResearchRun &found, const HttpRequest &) {
                return runs.cancel(found);
            }));
    backend.route(
        Method::Post, run + QStringLiteral("/recover"), forOwnResearchRun(backend, recoverRun));
    backend.route(Method::Get, run + QStringLiteral("/calls"),
        forOwnResearchRun(backend,
            [&backend](SampleResearchRuns &, SampleResearchRun &found, const HttpRequest &request) {
                return researchCallsAnswer(backend, found, request);
            }));
    backend.route(Method::Get, run + QStringLiteral("/diagnostics"),
        forOwnResearchRun(
            backend, [](SampleResearchRuns &, SampleResearchRun &found, const HttpRequest &) {
                return researchDiagnosticsAnswer(found);
            }));
    // The remaining paths of the service are added by their own installers, so one call to this
    // function sets up the whole of it.
    installResearchCompareRoute(backend);
    installResearchStreamRoute(backend);
    installResearchBuilderRoutes(backend);
    installResearchShareRoutes(backend);
}

} // namespace orvex::sample
