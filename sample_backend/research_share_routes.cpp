/*
 * Serves the share links of a research run: its owner can list, preview, create and revoke them,
 * and anyone with a link can read its page. The owner's routes go through `forOwnRunShares`, which
 * settles session and ownership before a handler sees the run. The public route skips that, looks
 * the link up by path and builds a small HTML page from the share's projection, without consulting
 * the run.
 */
#include "sample_backend/research_routes.h"
#include "sample_backend/research_run_route.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/research_shares.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

namespace orvex::sample {

namespace {

const QString kRunRoute = QStringLiteral("/api/v1/orvex-research/runs/{run_id}");

HttpResponse listShares(
    SampleResearchShares &shares, const SampleResearchRun &run, const HttpRequest &)
{
    // A run without links answers with an empty array, not a missing key.
    boost::json::array records;
    for (const SampleResearchShare *share : shares.sharesOf(run.id))
        records.emplace_back(SampleResearchShares::recordJson(*share));
    return HttpResponse::json(boost::json::object {{"shares", std::move(records)}});
}

HttpResponse previewShare(
    SampleResearchShares &shares, const SampleResearchRun &run, const HttpRequest &request)
{
    const QString given
        = request.query().queryItemValue(QStringLiteral("layers"), QUrl::FullyDecoded);
    // Splitting an empty string would give one empty layer name, so a missing or empty parameter
    // becomes an empty list instead. "analysts,debate" gives two names.
    const auto layers
        = SampleResearchShares::layersFrom(given.isEmpty() ? QStringList() : given.split(u','));
    if (!layers)
        return HttpResponse::error(400, QStringLiteral("Only analysts and debate may be added."),
            QStringLiteral("invalid_share_request"));
    return shares.preview(run, *layers);
}

// Blank text gives nothing at all, so no heading stands alone. Both values go into one `arg` call:
// chained calls would also replace a "%2" that happens to occur in the label.
QString sharedParagraph(const QString &label, const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    return QStringLiteral("<h2>%1</h2><p>%2</p>").arg(label.toHtmlEscaped(), text.toHtmlEscaped());
}

// A missing key, a null or another type reads as empty text, which `sharedParagraph` then leaves
// out.
QString shareTextAt(const boost::json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->as_string()))
                                       : QString();
}

// The public page of a link: every text from the report is escaped.
HttpResponse sharedPage(const SampleResearchShare *share)
{
    HttpResponse page;
    page.contentType = "text/html; charset=utf-8";
    // Lets the browser load nothing and run no script; only inline styles are allowed.
    page.headers.append({QByteArrayLiteral("Content-Security-Policy"),
        QByteArrayLiteral("default-src 'none'; style-src 'unsafe-inline'")});
    // The answer is the same whatever the reason no share was found, so it does not tell a reader
    // whether the link ever existed.
    if (!share) {
        page.status = 404;
        page.body = "<!doctype html><title>Link unavailable</title>"
                    "<p>This link is no longer available.</p>";
        return page;
    }
    const boost::json::object &projection = share->projection;
    // Unlike the text fields, the dossier is required: `at` and `as_object` throw when it is
    // missing or not an object.
    const boost::json::object &dossier = projection.at("dossier").as_object();
    const QString symbol = shareTextAt(projection, "symbol");
    QString body
        = QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>%1 research</title>"
                         "<h1>%1</h1><p>Recommendation: %2 · validity: %3</p>")
              .arg(symbol.toHtmlEscaped(),
                  shareTextAt(projection, "recommendation_status").toHtmlEscaped(),
                  shareTextAt(projection, "validity_state").toHtmlEscaped());
    body += sharedParagraph(
        QStringLiteral("Executive summary"), shareTextAt(dossier, "executive_summary"));
    body += sharedParagraph(QStringLiteral("Disclosure"), shareTextAt(dossier, "disclosure"));
    body += sharedParagraph(QStringLiteral("Base thesis"), shareTextAt(dossier, "base_thesis"));
    body += sharedParagraph(QStringLiteral("Bull case"), shareTextAt(dossier, "bull_thesis"));
    body += sharedParagraph(QStringLiteral("Bear case"), shareTextAt(dossier, "bear_thesis"));
    if (!share->layers.isEmpty())
        body += sharedParagraph(
            QStringLiteral("Included layers"), share->layers.join(QStringLiteral(", ")));
    page.body = body.toUtf8();
    return page;
}

// The handler of a share route of the request's own run, given the links.
template<typename Handler>
SampleBackend::Handler forOwnRunShares(SampleBackend &backend, Handler handler)
{
    // The links are looked up on each request, not when the route is installed. The backend is
    // held by reference and must outlive its routes; the handler is copied.
    return forOwnResearchRun(backend,
        [&backend, handler](
            SampleResearchRuns &, const SampleResearchRun &run, const HttpRequest &request) {
            return handler(SampleResearchShares::of(backend), run, request);
        });
}

} // namespace

void installResearchShareRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    const QString shares = kRunRoute + QStringLiteral("/shares");
    backend.route(Method::Get, shares, forOwnRunShares(backend, listShares));
    backend.route(Method::Get, kRunRoute + QStringLiteral("/share/preview"),
        forOwnRunShares(backend, previewShare));
    backend.route(Method::Post, shares,
        forOwnRunShares(backend,
            [](SampleResearchShares &all, const SampleResearchRun &run,
                const HttpRequest &request) {
                // `create` gets a null pointer when there is no JSON body. Otherwise the pointer
                // is to this local value and ends with the call.
                const auto body = request.jsonBody();
                return all.create(run, body ? &*body : nullptr);
            }));
    backend.route(Method::Post, shares + QStringLiteral("/{share_id}/revoke"),
        forOwnRunShares(backend,
            [](SampleResearchShares &all, const SampleResearchRun &run,
                const HttpRequest &request) {
                return all.revoke(run, request.params.value(QStringLiteral("share_id")));
            }));
    // Public: whoever holds the link may read it, signed in or not.
    backend.route(
        Method::Get, QStringLiteral("/s/{token}"), [&backend](const HttpRequest &request) {
            // The lookup takes the whole request path, "/s/" included, not the `token` parameter
            // alone.
            return sharedPage(SampleResearchShares::of(backend).activeAt(request.path()));
        });
}

} // namespace orvex::sample
