/*
 * Answers the two inspection reads for a run the caller has already looked up: one page of its
 * call ledger, and its diagnostics. Paging keeps no state, as the cursor itself carries the
 * offset.
 */
#include "sample_backend/research_diagnostics_routes.h"

#include "sample_backend/request_arguments.h"
#include "sample_backend/research_diagnostics.h"
#include "sample_backend/research_runs.h"

namespace orvex::sample {

HttpResponse researchCallsAnswer(
    SampleBackend &backend, const SampleResearchRun &run, const HttpRequest &request)
{
    const auto limit = queryNumber(
        request, QStringLiteral("limit"), SampleResearchInspect::kDefaultPageSize, 1, 100);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const QString cursor
        = request.query().queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
    const int count = SampleResearchInspect::callCount(run);
    std::optional<qint64> offset = 0;
    if (!cursor.isEmpty()) {
        // "k50" starts at call 50, while "50" without the letter is refused. The prefix test also
        // guarantees a character for sliced(1) to drop.
        offset = cursor.startsWith(u'k') ? wholeNumber(QStringView(cursor).sliced(1), 0, count)
                                         : std::nullopt;
    }
    if (!offset)
        return HttpResponse::error(400, QStringLiteral("This page of calls does not exist."),
            QStringLiteral("invalid_query"));
    // Removing the cursor reports whether it was there, so a listed page fails once and a retry
    // succeeds. Invalid queries return earlier and use up no fault.
    if (SampleResearchInspect::of(backend).faults(run.id).failOnce.remove(cursor))
        return HttpResponse::error(500, QStringLiteral("The call ledger did not answer."),
            QStringLiteral("read_unavailable"));
    boost::json::array calls;
    // Of 1,100 calls, offset 1,080 with limit 50 ends at 1,100, so the next cursor is null.
    const qint64 end = std::min<qint64>(count, *offset + *limit);
    for (qint64 index = *offset; index < end; ++index)
        calls.push_back(SampleResearchInspect::callJson(run, int(index)));
    return HttpResponse::json(boost::json::object {{"calls", std::move(calls)},
        {"next_cursor",
            end < count ? boost::json::value(QStringLiteral("k%1").arg(end).toStdString())
                        : boost::json::value(nullptr)}});
}

HttpResponse researchDiagnosticsAnswer(const SampleResearchRun &run)
{
    return HttpResponse::json(SampleResearchInspect::diagnosticsJson(run));
}

} // namespace orvex::sample
