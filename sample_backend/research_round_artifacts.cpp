/*
 * Builds the JSON payloads for a research run's debate turns, chair ruling, risk reviews and
 * change decisions out of fixed sample text. The payloads point into one another with strings of
 * the form "<artifact id>#/<path>", so texts, their order and the node keys have to agree across
 * functions. Artifact ids are derived from run, node key and generation instead of being looked
 * up, so a payload can name another stage's artifact before that artifact exists. One table feeds
 * both the risk reviews and the chair's answers to them, which keeps each decision beside the
 * change it answers.
 */
#include "sample_backend/research_round_artifacts.h"

#include "sample_backend/research_evidence.h"
#include "sample_backend/research_runs.h"

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// Callers here pass 0 to 2. Qt's value() gives an empty string for an index past the end, so a
// shorter evidence list would show up as empty ids in the payloads and not as a crash.
std::string evidenceAt(int index)
{
    return SampleResearchEvidence::evidenceIds().value(index).toStdString();
}

object argument(const std::string &statement, int evidence)
{
    return {{"type", "fact"}, {"statement", statement}, {"evidence_ids", {evidenceAt(evidence)}}};
}

// An empty `pointer` leaves the bare artifact id, which targets the whole artifact;
// "#/arguments/1" targets its second argument, since JSON Pointer indexes start at 0.
std::string reference(const SampleResearchRun &run, const char *nodeKey, const char *pointer)
{
    return (sampleResearchArtifactId(run, QLatin1String(nodeKey)) + QLatin1String(pointer))
        .toStdString();
}

// What one risk reviewer thinks in one round, and the changes it proposes.
struct ReviewScript {
    // Stored without the stage plan's "risk_" prefix. Role and round together select the entry in
    // reviewOf() and form the node key "risk.<role>.<round>", so each pair may appear only once in
    // the table.
    const char *role;
    int round;
    const char *severity;
    const char *category;
    const char *scenario;
    const char *trigger;
    // Needs as many entries as `decisions`, in the same order: sampleChangeDecisions() walks only
    // the decisions and uses the position there as the index of the proposed change.
    std::initializer_list<const char *> changes;
    // The final chair's answer to each change, in order: accepted or not, and why.
    std::initializer_list<std::pair<bool, const char *>> decisions;
};

// The order of the entries is also the order of the chair's lines. Round 2 builds on round 1: the
// "half-weight start" exists because the first conservative change was accepted, so reversing that
// decision would make the later text contradict it.
const ReviewScript kReviews[] {
    {"opportunity", 1, "low", "upside",
        "Orders from the new product line arrive a quarter early and lift growth.",
        "Backlog above guidance at the next report.", {"Raise the position to a full weight now."},
        {{false, "The backlog is not yet in the filings; sizing waits for the report."}}},
    {"conservative", 1, "high", "concentration",
        "Demand in the main product line softens for two quarters.",
        "Two consecutive quarters of falling unit sales.",
        {"Start at half of a normal weight until the next report.",
            "Add a review trigger on gross margin below 40%."},
        {{true, "Sizing follows the concentration risk."},
            {false, "Margins are already tracked by the invalidation criteria."}}},
    {"neutral", 1, "medium", "valuation",
        "The multiple drifts back to the sector median while growth holds.",
        "Price to sales above 6 with growth under guidance.",
        {"Set the horizon's review date at the next annual report."},
        {{true, "A fixed review date keeps the view honest."}}},
    {"opportunity", 2, "low", "upside", "Share buybacks resume after the half-weight start.",
        "A buyback announcement.", {"Add to the position on a buyback announcement."},
        {{true, "A buyback is a plain, checkable trigger."}}},
    {"conservative", 2, "medium", "liquidity", "Working capital swells as the new line ramps up.",
        "Inventory days above 90 at a quarter's end.", {"Watch inventory days each quarter."},
        {{true, "Cheap to watch and an early sign of the demand risk."}}},
    {"neutral", 2, "medium", "execution", "The product launch slips by two quarters.",
        "A delay announced by management.",
        {"Drop the launch from the catalysts until a date is filed."},
        {{false, "Management has already filed the launch date."}}},
};

const ReviewScript &reviewOf(const SampleResearchStagePlan &plan)
{
    // Cuts five characters without checking what they are: "risk_neutral" becomes "neutral".
    const QString role = QLatin1String(plan.role).mid(int(std::strlen("risk_")));
    for (const ReviewScript &review : kReviews) {
        if (role == QLatin1String(review.role) && plan.round == review.round)
            return review;
    }
    // A role or round without an entry, such as "risk_officer", gets the first review, so there is
    // a payload for every plan.
    return kReviews[0];
}

} // namespace

// The generation is part of the name, so the same stage gets a different name after the generation
// changes. Code that refers to an artifact has to pass exactly the node key its stage was planned
// with.
QString sampleResearchArtifactId(const SampleResearchRun &run, const QString &nodeKey)
{
    return sampleResearchUuid(
        run.id + QStringLiteral("/artifact/") + nodeKey + u'/' + QString::number(run.generation));
}

// The side comes from the node key and not from the role; the turn comes from `plan.round`, where
// anything other than 1 counts as the second turn.
object sampleDebateTurn(
    const SampleResearchRun &run, const SampleResearchStagePlan &plan, const std::string &company)
{
    const bool bull = QLatin1String(plan.nodeKey).startsWith(u"research.bull.");
    if (bull && plan.round == 1) {
        return {{"position",
                    "Own " + company
                        + ": growth leads its sector and is still priced "
                          "as if it were average."},
            {"arguments",
                {argument("Revenue grew faster than the sector for three years.", 1),
                    argument("The order backlog covers the next two quarters.", 2)}},
            {"supporting_evidence", {evidenceAt(1), evidenceAt(2)}},
            {"unresolved_questions", {"How much of the growth is price rather than volume?"}}};
    }
    // Both rebuttal targets are positions in the bull's first turn above, so that turn has to keep
    // its two arguments in this order.
    if (!bull && plan.round == 1) {
        return {{"position",
                    "The growth is real, but " + company
                        + " depends on one product line and its margins leave little room."},
            {"arguments",
                {argument("One product line brings most of the revenue.", 1),
                    argument("Input costs rose faster than prices last year.", 0)}},
            {"contradicting_evidence", {evidenceAt(2)}},
            {"rebuttal_targets",
                {reference(run, "research.bull.1", "#/arguments/0"),
                    reference(run, "research.bull.1", "#/arguments/1")}}};
    }
    // Answers the bear's second argument, the one on input costs, and then the bear's first turn
    // as a whole through an empty pointer.
    if (bull) {
        return {{"position", "The concentration is a sizing question, not a reason to stay out."},
            {"arguments", {argument("Cost programmes offset input inflation since spring.", 0)}},
            {"supporting_evidence", {evidenceAt(0)}},
            {"rebuttal_targets",
                {reference(run, "research.bear.1", "#/arguments/1"),
                    reference(run, "research.bear.1", "")}}};
    }
    // The second target is a sentence, not an artifact reference, so readers of "rebuttal_targets"
    // have to cope with entries that contain no "#/".
    return {{"position", "Sizing helps, but the thesis still rests on one product cycle."},
        {"arguments", {argument("The next product cycle is not yet priced.", 2)}},
        {"rebuttal_targets",
            {reference(run, "research.bull.2", "#/arguments/0"),
                "The bull side's reading of the backlog in the third-quarter call"}},
        {"unresolved_questions", {"Pricing of the next product cycle."}}};
}

// The findings repeat word for word the first argument of each side's opening turn, so a change to
// those statements belongs here too.
object sampleChairRuling(const std::string &company)
{
    return {{"proposed_thesis",
                company
                    + " compounds faster than its sector; own it, sized for its reliance on "
                      "one product line."},
        {"supported_findings",
            {argument("Revenue grew faster than the sector for three years.", 1),
                argument("One product line brings most of the revenue.", 1)}},
        {"rejected_claims", {"The backlog alone secures next year's growth."}},
        {"remaining_disagreement", {"Whether margins hold through the next product cycle."}}};
}

object sampleRiskReview(const SampleResearchStagePlan &plan)
{
    const ReviewScript &review = reviewOf(plan);
    array changes;
    // Keeps the script's order, because the chair's lines address these entries by index.
    for (const char *change : review.changes)
        changes.emplace_back(change);
    return {{"role", review.role}, {"severity", review.severity}, {"category", review.category},
        {"scenario", review.scenario}, {"trigger", review.trigger},
        {"claims", {argument("The proposal's size assumes steady demand.", 1)}},
        {"evidence_ids", {evidenceAt(0), evidenceAt(1)}}, {"proposed_changes", std::move(changes)}};
}

// Walks the script table and not the run's stages, so the result is the same set of lines for any
// run: seven decisions and one closing line, differing only in the artifact ids.
array sampleChangeDecisions(const SampleResearchRun &run)
{
    array lines;
    for (const ReviewScript &review : kReviews) {
        const QString nodeKey
            = QStringLiteral("risk.%1.%2").arg(QLatin1String(review.role)).arg(review.round);
        const QString artifactId = sampleResearchArtifactId(run, nodeKey);
        // Restarts for each review because the index counts within one artifact: the conservative
        // review of round 1 yields "#/proposed_changes/0" and "#/proposed_changes/1".
        int index = 0;
        for (const auto &[accepted, rationale] : review.decisions) {
            // Each arg() call fills the lowest place markers still open: first %1 and %2, then %3
            // with the index, then %4 and %5. The free-text rationale goes in last, so a percent
            // sign in it can't be taken for a marker.
            lines.emplace_back(QStringLiteral("%1 %2#/proposed_changes/%3 :: %4 :: %5")
                                   .arg(QLatin1String(accepted ? "ACCEPT" : "REJECT"), artifactId)
                                   .arg(index++)
                                   .arg(QLatin1String(review.role), QLatin1String(rationale))
                                   .toStdString());
        }
    }
    // Has neither a verdict word nor "::" separators, so a reader that splits the lines must
    // accept one that doesn't fit the pattern.
    lines.emplace_back("The bear researcher holds that margins will compress.");
    return lines;
}

} // namespace orvex::sample
