/*
 * Answers a request to set two research runs side by side, with their final reports and a verdict
 * on whether they compare like for like. The handler checks the session, the two ids and then the
 * account's runs, and after that applies the one-time switches kept in an object that hangs off
 * the backend. The verdict is worked out from the runs' settings, turned to text by small helpers,
 * and the runs themselves are not changed.
 */
#include "sample_backend/research_compare_route.h"

#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_market_data.h"

#include <QUrlQuery>
#include <utility>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// Returns the first artifact in artifactOrder whose kind is final_dossier, or null. Ids without an
// entry in the map are skipped, but an entry that is reached must have a "kind", since at() throws
// when the key is absent. The pointer refers into the run, so it must not outlive a change to its
// artifacts.
const boost::json::object *finalArtifactOf(const SampleResearchRun &run)
{
    for (const QString &id : run.artifactOrder) {
        const auto found = run.artifacts.constFind(id);
        if (found != run.artifacts.cend() && found->at("kind") == "final_dossier")
            return &*found;
    }
    return nullptr;
}

QString cutoffText(const SampleResearchRun &run)
{
    return QString::fromStdString(researchTime(run.evidenceCutoff.value_or(run.createdAt)));
}

QString textAt(const boost::json::object &object, std::string_view key)
{
    // A missing key gives empty text, while a value that is not a string is serialized: the number
    // 6 reads as "6" and a null as "null".
    const boost::json::value *value = object.if_contains(key);
    if (!value)
        return {};
    if (value->is_string())
        return QString::fromStdString(std::string(value->get_string()));
    return QString::fromStdString(boost::json::serialize(*value));
}

const boost::json::object &objectAt(const boost::json::object &object, std::string_view key)
{
    // The shared empty object gives the reference something to point at when the key is absent or
    // holds another type, so lookups can be chained without a null check.
    static const boost::json::object none;
    const boost::json::value *value = object.if_contains(key);
    return value && value->is_object() ? value->get_object() : none;
}

QString horizonText(const SampleResearchRun &run)
{
    // A duration of 6, a unit of "months" and a style of "growth" would read "6 months · growth".
    const boost::json::object &horizon = objectAt(run.config, "horizon");
    return textAt(horizon, "duration") + u' ' + textAt(horizon, "unit") + QStringLiteral(" · ")
        + textAt(horizon, "style");
}

QString presetText(const SampleResearchRun &run)
{
    return textAt(objectAt(run.config, "preset"), "id");
}

object difference(const char *dimension, const char *severity, const QString &message,
    const QString &left, const QString &right)
{
    return {{"dimension", dimension}, {"severity", severity}, {"message", jsonText(message)},
        {"left", jsonText(left)}, {"right", jsonText(right)}};
}

object compatibilityOf(const SampleResearchRun &left, const SampleResearchRun &right)
{
    array differences;
    // A different symbol, horizon or preset, or a missing final report, clears this flag. Input
    // mode and evidence day just add a notice, so runs that differ in those alone still count as
    // like for like.
    bool comparable = true;
    if (left.symbol != right.symbol) {
        comparable = false;
        differences.push_back(difference("symbol", "incompatible",
            QStringLiteral("The runs research different companies."), left.symbol, right.symbol));
    }
    const QString leftHorizon = horizonText(left);
    const QString rightHorizon = horizonText(right);
    if (leftHorizon != rightHorizon) {
        comparable = false;
        differences.push_back(difference("horizon", "incompatible",
            QStringLiteral("The runs look over different horizons."), leftHorizon, rightHorizon));
    }
    const QString leftPreset = presetText(left);
    const QString rightPreset = presetText(right);
    if (leftPreset != rightPreset) {
        comparable = false;
        differences.push_back(difference("preset", "incompatible",
            QStringLiteral("The runs used different analyst line-ups."), leftPreset, rightPreset));
    }
    if (left.inputMode != right.inputMode) {
        differences.push_back(difference("input_mode", "notice",
            QStringLiteral("One run reused saved evidence; the other gathered it fresh."),
            left.inputMode, right.inputMode));
    }
    const QString leftCutoff = cutoffText(left);
    const QString rightCutoff = cutoffText(right);
    // The first ten characters decide, so cutoffs that differ later in the text raise no notice.
    if (leftCutoff.left(10) != rightCutoff.left(10)) {
        differences.push_back(difference("evidence_cutoff", "notice",
            QStringLiteral("The evidence was taken on different days."), leftCutoff, rightCutoff));
    }
    const bool leftFinal = finalArtifactOf(left);
    const bool rightFinal = finalArtifactOf(right);
    if (!leftFinal || !rightFinal) {
        comparable = false;
        differences.push_back(difference("final_dossier", "incompatible",
            QStringLiteral("Only finished runs have a report to compare."),
            leftFinal ? QStringLiteral("published") : QString(),
            rightFinal ? QStringLiteral("published") : QString()));
    }
    return {{"like_for_like", comparable}, {"same_symbol", left.symbol == right.symbol},
        {"both_have_final_dossier", leftFinal && rightFinal},
        {"both_terminal", left.terminal() && right.terminal()},
        {"differences", std::move(differences)}};
}

object comparedRun(const SampleResearchRun &run)
{
    const object *final = finalArtifactOf(run);
    return {{"run", researchRunJson(run)},
        {"final_artifact", final ? boost::json::value(*final) : boost::json::value(nullptr)}};
}

HttpResponse invalidCompare()
{
    return HttpResponse::error(422, QStringLiteral("Compare requires two distinct run IDs."),
        QStringLiteral("invalid_compare"));
}

HttpResponse compareRuns(SampleBackend &backend, const HttpRequest &request)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    if (auto refusal = accounts.requireSession(request))
        return *refusal;
    const QStringList ids
        = request.query().queryItemValue(QStringLiteral("runs"), QUrl::FullyDecoded).split(u',');
    // The count is tested first because the indexing relies on two entries: an empty value splits
    // into one, "a,b,c" into three. Trimming makes "a, a" the same id twice.
    if (ids.size() != 2 || ids[0].trimmed().isEmpty() || ids[0].trimmed() == ids[1].trimmed())
        return invalidCompare();
    SampleResearchRuns &runs = SampleResearchRuns::of(backend);
    // The dereference relies on requireSession having let the request through.
    const QString userId = *accounts.sessionUser(request);
    runs.ensureSampleRuns(userId);
    const SampleResearchRun *left = runs.find(ids[0].trimmed(), userId);
    const SampleResearchRun *right = runs.find(ids[1].trimmed(), userId);
    if (!left || !right)
        return HttpResponse::error(404, QStringLiteral("This research run does not exist."),
            QStringLiteral("run_not_found"));
    // The exchange clears the fault as it is read, so it refuses one comparison. Bad ids and
    // unknown runs return earlier and leave it armed.
    if (const std::optional<int> status
        = std::exchange(SampleResearchCompare::of(backend).failNext, std::nullopt)) {
        return *status == 409
            ? HttpResponse::error(409, QStringLiteral("These runs cannot be compared right now."),
                QStringLiteral("compare_unavailable"))
            : HttpResponse::error(*status, QStringLiteral("The comparison did not answer."),
                QStringLiteral("read_unavailable"));
    }
    array compared {comparedRun(*left), comparedRun(*right)};
    // Just the list is swapped. For "a,b" the answer then lists b first, while "left" in the
    // differences still means a.
    if (std::exchange(SampleResearchCompare::of(backend).reverseNext, false))
        std::swap(compared[0], compared[1]);
    return HttpResponse::json(object {{"version", 1}, {"runs", std::move(compared)},
        {"compatibility", compatibilityOf(*left, *right)}});
}

} // namespace

SampleResearchCompare &SampleResearchCompare::of(SampleBackend &backend)
{
    // The first call creates the object as a child of the backend, which then owns it. Later calls
    // find that child, so switches set through one call are seen by the next.
    if (auto *compare
        = backend.findChild<SampleResearchCompare *>(QString(), Qt::FindDirectChildrenOnly))
        return *compare;
    return *new SampleResearchCompare(&backend);
}

void installResearchCompareRoute(SampleBackend &backend)
{
    backend.route(SampleBackend::Method::Get, QStringLiteral("/api/v1/orvex-research/compare"),
        [&backend](const HttpRequest &request) { return compareRuns(backend, request); });
}

} // namespace orvex::sample

#include "moc_research_compare_route.cpp"
