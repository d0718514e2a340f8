/*
 * Plays a scripted research run over one company's recent earnings calls, with no real analysis
 * behind it. Construction lays out a task list (chunks of each source, two rounds of combining,
 * one report) and then a list of steps that refer to those tasks by index. The initial state shows
 * the run as queued; each later call to next() applies one step to the shared task list and
 * returns the events that describe it. Counts are recomputed from the task list each time, and the
 * last step carries the finished report. Task order is what ties the two plans together, so a
 * change to one has to be matched in the other.
 */
#include "sample_backend/transcript_research_script.h"

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// Slot 0 is the selected call. The missing slots have to stay below this number: initialRun()
// reports them without checking it, while sources() stops here.
constexpr int kSlots = 8;
// Quarter slots (counted back from the selected call) that have no call.
constexpr int kMissingSlots[] {3, 6};
// With six stored calls and two records the plan has 6 * 3 + 2 * 2 = 22 chunks, at task indexes 0
// to 21.
constexpr int kChunksPerCall = 3;
constexpr int kChunksPerRecord = 2;
// Chunks started together in one step; the next step settles them and starts the following group.
constexpr int kWave = 4;
// The chunk that waits for quota once and the one that fails.
constexpr int kCooledChunk = 5;
// Both are task indexes, not chunk numbers within a source: 5 is "chunk-1-2" and 13 is
// "chunk-4-1". They have to differ, since planSteps() tests the cooled one first, and they shift
// to other sources when the chunk counts or missing slots change.
constexpr int kFailedChunk = 13;

// Slot 0 must never be listed as missing, because sources() would then have no "call-selected"
// entry for the report to cite.
bool isMissingSlot(int slot)
{
    return std::find(std::begin(kMissingSlots), std::end(kMissingSlots), slot)
        != std::end(kMissingSlots);
}

std::string quarterTitle(int year, int quarter)
{
    return QStringLiteral("Q%1 %2").arg(quarter).arg(year).toStdString();
}

// Without a quote the key is left out altogether rather than sent as an empty string.
object citation(const char *sourceId, const char *quote = nullptr)
{
    object entry {{"source_id", sourceId}};
    if (quote)
        entry["quote"] = quote;
    return entry;
}

} // namespace

TranscriptResearchScript::TranscriptResearchScript(const QString &runId,
    const SampleCompany &company, int year, int quarter, const QDateTime &startedAt)
    : _runId(runId), _company(company), _year(year), _quarter(quarter), _startedAt(startedAt)
{
    // The order matters: planSteps() counts the chunk tasks that planTasks() has just created.
    planTasks();
    planSteps();
}

// Builds the same list in the same order on each call, which planTasks(), planSteps() and
// initialRun() rely on. A missing slot leaves a gap in the ids, not a renumbering: the calls are
// "call-selected", then call-1, 2, 4, 5 and 7.
array TranscriptResearchScript::sources() const
{
    array list;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (isMissingSlot(slot))
            continue;
        // Counts quarters as one running number so that stepping back crosses year ends. For Q3
        // 2026 and slot 3: 2026 * 4 + 3 - 1 - 3 = 8103, which gives year 2025 and quarter 3 + 1 =
        // 4.
        const int q = _year * 4 + _quarter - 1 - slot;
        const int year = q / 4;
        const int quarter = q % 4 + 1;
        const std::string id = slot == 0 ? "call-selected" : "call-" + std::to_string(slot);
        // The date falls in the month after the quarter ends, such as April 28 for Q1. The cap at
        // 12 keeps Q4 in December of its own year, where 4 * 3 + 1 = 13 would be an invalid month.
        list.push_back(object {{"id", id}, {"kind", "transcript"},
            {"title", quarterTitle(year, quarter) + " earnings call"}, {"selected", slot == 0},
            {"year", year}, {"quarter", quarter},
            {"date",
                QDate(year, std::min(12, quarter * 3 + 1), 28).toString(Qt::ISODate).toStdString()},
            {"quote",
                slot == 0 ? "We delivered the margin we promised and we are raising the floor."
                          : ""},
            {"text",
                QStringLiteral("%1 prepared remarks and Q&A for %2. Management walked through "
                               "revenue, gross margin, operating expenses and capital returns.")
                    .arg(_company.name, QString::fromStdString(quarterTitle(year, quarter)))
                    .toStdString()}});
    }
    // The records come after the calls, so they take source indexes 6 and 7 and the last four
    // chunks.
    list.push_back(object {{"id", "record-income"}, {"kind", "income_statement"},
        {"title", "Income statement, last eight quarters"}, {"quote", ""}, {"date", "2026-11-02"},
        {"text", "Revenue, cost of revenue, operating income."}});
    list.push_back(object {{"id", "record-balance"}, {"kind", "balance_sheet"},
        {"title", "Balance sheet, last eight quarters"}, {"quote", ""}, {"date", "2026-11-02"},
        {"text", "Cash, debt, working capital."}});
    return list;
}

// Appends tasks in the order chunks, round 1, round 2, report. planSteps() works out its indexes
// from this order, and next() takes the last task to be the report.
void TranscriptResearchScript::planTasks()
{
    const array list = sources();
    QList<int> chunksOfSource;
    for (std::size_t s = 0; s < list.size(); ++s) {
        const object &source = list[s].as_object();
        const int chunks = source.at("kind") == "transcript" ? kChunksPerCall : kChunksPerRecord;
        for (int c = 0; c < chunks; ++c) {
            // The size is read before the push, so the ordinal equals the task's own index. The
            // "s" in the id is the position in sources(), not the slot.
            _tasks.push_back(object {{"id", "chunk-" + std::to_string(s) + "-" + std::to_string(c)},
                {"phase", "extraction"}, {"state", "queued"}, {"source_id", source.at("id")},
                {"chunk_index", c}, {"attempt_count", 0}, {"ordinal", int(_tasks.size())}});
        }
        chunksOfSource.append(chunks);
    }
    // Round 1 combines each source; round 2 combines halves; the report joins both halves.
    std::size_t chunk = 0;
    array roundOne;
    // The chunk counter runs on across sources instead of restarting, so it stays in step with the
    // chunk tasks at the front of the list. Source 6, for example, depends on tasks 18 and 19.
    for (std::size_t s = 0; s < list.size(); ++s) {
        array dependencies;
        for (int c = 0; c < chunksOfSource[int(s)]; ++c)
            dependencies.push_back(_tasks[chunk++].at("id"));
        const std::string id = "round1-" + std::to_string(s);
        _tasks.push_back(object {{"id", id}, {"phase", "compaction"}, {"state", "queued"},
            {"source_id", list[s].at("id")}, {"round", 1}, {"batch_index", int(s)},
            {"dependencies", dependencies}, {"attempt_count", 0}, {"ordinal", int(_tasks.size())}});
        roundOne.push_back(boost::json::value(id));
    }
    array joined;
    // With eight sources, batch 0 joins round1-0 to round1-3 and batch 1 the rest; an odd count
    // would put the extra one in batch 1. planSteps() splits at the same point.
    const std::size_t half = roundOne.size() / 2;
    for (int batch = 0; batch < 2; ++batch) {
        array dependencies(roundOne.begin() + std::ptrdiff_t(batch * half),
            batch == 0 ? roundOne.begin() + std::ptrdiff_t(half) : roundOne.end());
        const std::string id = "round2-" + std::to_string(batch);
        // A batch spans several sources but names only the first of its half, such as sources 0
        // and 4.
        _tasks.push_back(object {{"id", id}, {"phase", "compaction"}, {"state", "queued"},
            {"source_id", list[batch * half].at("id")}, {"round", 2}, {"batch_index", batch},
            {"dependencies", dependencies}, {"attempt_count", 0}, {"ordinal", int(_tasks.size())}});
        joined.push_back(boost::json::value(id));
    }
    _tasks.push_back(object {{"id", "report"}, {"phase", "synthesis"}, {"state", "queued"},
        {"dependencies", joined}, {"attempt_count", 0}, {"ordinal", int(_tasks.size())}});
}

// Produces 15 steps for the present plan: seven of reading, five of combining and three for the
// report. Steps only describe changes; no task is touched until next() applies them.
void TranscriptResearchScript::planSteps()
{
    int chunks = 0;
    // Has no bounds check of its own: it ends because round 1 tasks follow the chunks.
    while (_tasks[chunks].at("phase") == "extraction")
        ++chunks;
    const char *reading = "Reading frozen sources";
    // The extra kWave leaves room for a final wave that only settles chunks. With 22 chunks the
    // waves are 0 to 6: wave 5 starts 20 and 21, and wave 6 completes them.
    for (int wave = 0; wave * kWave < chunks + kWave; ++wave) {
        Step step {"extraction", reading, {}};
        // Settles the chunks the previous wave started, so wave 2 handles 4 to 7. Wave 0 has
        // nothing before it, and its start index would be negative. The failed chunk gets no later
        // change, so a completed run ends with 32 of 33 tasks completed and one failed.
        for (int i = (wave - 1) * kWave; wave > 0 && i < wave * kWave && i < chunks; ++i) {
            if (i == kCooledChunk)
                step.changes.append({i, "waiting_for_quota", "quota_cooldown", 1, 4});
            else if (i == kFailedChunk)
                step.changes.append({i, "failed", "generation_error", 2});
            else
                step.changes.append({i, "completed"});
        }
        for (int i = wave * kWave; i < (wave + 1) * kWave && i < chunks; ++i)
            step.changes.append({i, "running"});
        // Chunk 5 starts in wave 1 and is put on hold in wave 2, so 5 / 4 + 2 = 3 is the wave
        // after the hold. It runs beside that wave's own chunks as attempt 2.
        if (wave == kCooledChunk / kWave + 2)
            step.changes.append({kCooledChunk, "running", "quota_cooldown", 2});
        if (wave == kCooledChunk / kWave + 3)
            step.changes.append({kCooledChunk, "completed", nullptr, 2});
        _steps.append(step);
    }
    const int roundOne = chunks;
    const int sourceCount = int(sources().size());
    const int roundTwo = roundOne + sourceCount;
    const char *combining = "Combining verified evidence";
    // Round 1 runs in two halves that overlap by a step: the first half completes in the step that
    // starts the second.
    Step first {"compaction", combining, {}};
    Step second {"compaction", combining, {}};
    // Round 2 (tasks 30 and 31) starts in the step that completes the second half of round 1, so
    // its dependencies are met once the whole step is applied.
    Step third {"compaction", combining, {{roundTwo, "running"}, {roundTwo + 1, "running"}}};
    for (int s = 0; s < sourceCount; ++s) {
        (s < sourceCount / 2 ? first : second).changes.append({roundOne + s, "running"});
        (s < sourceCount / 2 ? second : third).changes.append({roundOne + s, "completed"});
    }
    _steps << first << second << third
           << Step {"compaction", combining,
                  {{roundTwo, "completed"}, {roundTwo + 1, "correcting", "validation_repair", 2}}}
           << Step {"compaction", combining, {{roundTwo + 1, "completed", nullptr, 2}}};
    // Index 32, the last task, which next() finds by the size of the list when a run fails.
    const int report = roundTwo + 2;
    const char *writing = "Writing the report";
    // The "completed" phase of the last step is what makes next() attach the report and close the
    // run.
    _steps << Step {"synthesis", writing, {{report, "running"}}}
           << Step {"synthesis", writing, {{report, "correcting", "validation_repair", 2}}}
           << Step {"completed", "", {{report, "completed", nullptr, 2}}};
}

// Counts from the tasks as they stand, so next() has to apply a step's changes before calling it.
object TranscriptResearchScript::progress(const char *phase) const
{
    object counts {{"total", int(_tasks.size())}, {"completed", 0}, {"running", 0},
        {"waiting_for_quota", 0}, {"correcting", 0}, {"failed", 0}, {"canceled", 0}};
    for (const auto &task : _tasks) {
        const std::string state(task.at("state").as_string());
        // Queued tasks have no counter and show up only in the total. Without this check, indexing
        // would add a null entry and reading it as a number would throw.
        if (counts.contains(state))
            counts[state] = counts[state].as_int64() + 1;
    }
    object fields {{"phase", phase}, {"counts", counts},
        {"started_at", _startedAt.toString(Qt::ISODate).toStdString()}};
    return fields;
}

// Status and sequence are fixed while tasks and counts are read live, so the result is consistent
// only before the first next().
object TranscriptResearchScript::initialRun() const
{
    object analysis = progress("extraction");
    analysis["tasks"] = _tasks;
    array missing;
    for (int slot : kMissingSlots) {
        const int q = _year * 4 + _quarter - 1 - slot;
        missing.push_back(boost::json::value(quarterTitle(q / 4, q % 4 + 1)));
    }
    return object {{"id", _runId.toStdString()}, {"status", "queued"}, {"sequence", 0},
        {"provider", "Sample provider"}, {"model", "sample-analyst-2"},
        {"stage", "Planning the reading"}, {"symbol", _company.symbol.toStdString()},
        {"year", _year}, {"quarter", _quarter}, {"analysis_progress", analysis},
        {"messages", array {}}, {"sources", sources()}, {"missing_quarters", missing}};
}

// Returns one step's events in sending order, or an empty list once the run has ended. The flag is
// read at each call, so a failure can still be requested after the report has started, but not at
// the final step, whose phase is "completed".
QList<TranscriptResearchEvent> TranscriptResearchScript::next(
    const QDateTime &now, bool failAtSynthesis)
{
    // A failed run can end with steps left over, so the position alone would not stop it.
    if (_finished || _next >= _steps.size())
        return {};
    Step step = _steps[_next++];
    // The view makes this a comparison of text; two plain character pointers would compare
    // addresses.
    const bool failing = failAtSynthesis && QByteArrayView(step.phase) == "synthesis";
    // Replaces the planned step with one that fails the report task; the planned one is already
    // consumed.
    if (failing)
        step = Step {"failed", "", {{int(_tasks.size()) - 1, "failed", "generation_error", 3}}};
    array changed;
    for (const Change &change : step.changes) {
        object &task = _tasks[change.task].as_object();
        task["state"] = change.state;
        task["attempt_count"] = change.attempts;
        if (change.reason)
            task["reason"] = change.reason;
        else
            task.erase("reason");
        // The time is only reported: nothing here waits for it, and the next call moves on
        // regardless. Any later change to the task removes it.
        if (change.waitSeconds > 0)
            task["not_before"]
                = now.addSecs(change.waitSeconds).toString(Qt::ISODate).toStdString();
        else
            task.erase("not_before");
        // Adds the whole task after its update, not just the changed fields.
        changed.push_back(task);
    }
    object fields = progress(step.phase);
    const bool ended = QByteArrayView(step.phase) == "completed" || failing;
    if (ended)
        fields["finished_at"] = now.toString(Qt::ISODate).toStdString();
    QList<TranscriptResearchEvent> events;
    // The first step always announces itself, which moves the run from queued to running and keeps
    // the index below from going negative. Later steps do so only when the stage text changes, as
    // at steps 8, 13 and 15.
    if (_next == 1 || QByteArrayView(step.stage) != QByteArrayView(_steps[_next - 2].stage))
        events.append({"run.updated", object {{"status", "running"}, {"stage", step.stage}}});
    events.append({"analysis.tasks.updated",
        object {{"run_id", _runId.toStdString()}, {"tasks", changed}, {"progress", fields}}});
    if (failing) {
        // Comes after the task update, so the client has the final task states before the run's
        // closing status.
        events.append({"run.updated",
            object {{"status", "failed"}, {"stage", ""},
                {"error", "The report could not be written: the provider stopped answering."}}});
        _finished = true;
    } else if (ended) {
        events.append(
            {"run.updated", object {{"status", "completed"}, {"stage", ""}, {"report", report()}}});
        _finished = true;
    }
    return events;
}

// Only the company name, year and quarters vary; figures and wording are the same for any run.
// Citations refer to ids from sources(), so marking slot 1 or 4 as missing would leave some
// without a source.
object TranscriptResearchScript::report() const
{
    const std::string name = _company.name.toStdString();
    const std::string period = quarterTitle(_year, _quarter);
    array grades {
        object {{"dimension", "Guidance"}, {"rating", "Strong"}, {"direction", "improving"},
            {"rationale", "Revenue landed above the guided range for the third quarter running."},
            {"citations", array {citation("call-selected"), citation("record-income")}}},
        object {{"dimension", "Execution"}, {"rating", "Mixed"}, {"direction", "steady"},
            {"rationale", "Shipments held up; the services backlog slipped one quarter."},
            {"citations", array {citation("call-1")}}},
        object {{"dimension", "Earnings quality"}, {"rating", "Weak"}, {"direction", "declining"},
            {"rationale", "Working capital released cash that will not recur."},
            {"citations", array {citation("record-balance"), citation("call-retired")}}},
        object {{"dimension", "Candor"}, {"rating", "Strong"}, {"direction", "steady"},
            {"rationale", "Management named the backlog slip before analysts asked."},
            {"citations", array {citation("call-selected")}}}};
    // The first promise dates from the same quarter a year earlier, four slots back, hence its
    // citation of call-4.
    array commitments {
        object {{"statement", "Gross margin of at least 45% for the fiscal year"},
            {"stated_period", quarterTitle(_year - 1, _quarter)}, {"due_period", period},
            {"assessment", "delivered"}, {"outcome", "Gross margin reached 45.3%."},
            {"citations", array {citation("call-4"), citation("record-income")}}},
        object {{"statement", "Services backlog converted within two quarters"},
            {"stated_period", quarterTitle(_year, std::max(1, _quarter - 1))},
            {"due_period", period}, {"assessment", "partially_delivered"},
            {"outcome", "About half converted; the rest moved to next quarter."},
            {"citations", array {citation("call-1")}}}};
    // The "comparison_refs" and "baseline_ref" values name row ids under "comparison", so renaming
    // a row means changing both. Entries in one list do not share a fixed set of fields: guidance
    // that is not yet due has no result, and the row without a prior period has no value.
    object review {{"status", "completed"},
        {"summary",
            "Results beat guidance on revenue and margin; cash flow leaned on working "
            "capital."},
        {"guidance_delivery",
            array {object {{"status", "delivered"}, {"guidance", "Revenue of $2.1-2.2B"},
                       {"stated_period", quarterTitle(_year, std::max(1, _quarter - 1))},
                       {"due_period", period}, {"definition", "GAAP revenue"},
                       {"result", "Revenue came in at $2.26B."}, {"result_value", "$2.26B"},
                       {"comparison_refs", array {"rev-yoy"}},
                       {"promise_citations",
                           array {citation("call-1", "We expect revenue of 2.1 to 2.2 billion.")}},
                       {"result_citations",
                           array {citation("record-income", "Revenue 2,261 million")}}},
                object {{"status", "partial"}, {"guidance", "Backlog converted in two quarters"},
                    {"stated_period", quarterTitle(_year, std::max(1, _quarter - 1))},
                    {"due_period", period}, {"definition", "not stated"},
                    {"result", "Half of the backlog converted."},
                    {"reconciliation", "The remainder is scheduled for next quarter."},
                    {"promise_citations", array {citation("call-1")}}},
                object {{"status", "not_yet_due"}, {"guidance", "Net cash positive by year end"},
                    {"stated_period", period}, {"due_period", "Q4"}}}},
        {"what_changed",
            array {object {{"basis", "computed"}, {"text", "Gross margin widened."},
                       {"comparison_refs", array {"gm-qoq"}}},
                object {{"basis", "quote"}, {"text", "Pricing held despite a weaker mix."},
                    {"citations",
                        array {citation(
                            "call-selected", "We did not give back price this quarter.")}}}}},
        {"why", array {object {{"basis", "inference"}, {"text", "Lower freight costs helped."}}}},
        {"qa_scrutiny",
            array {object {{"basis", "quote"}, {"text", "Analysts pressed on backlog timing."}}}},
        {"thesis_implications",
            object {{"scope", "general"},
                {"claims",
                    array {object {
                        {"basis", "inference"}, {"text", "The margin floor looks durable."}}}},
                {"triggers",
                    array {object {{"metric", "Gross margin"}, {"effect", "confirms"},
                        {"comparator", "at_least"}, {"threshold", "45%"},
                        {"baseline_ref", "gm-qoq"},
                        {"rationale", "A second quarter above the floor."}}}}}},
        {"comparison",
            object {{"available", true}, {"year", _year}, {"quarter", _quarter},
                {"rows",
                    array {
                        object {{"id", "gm-qoq"}, {"metric", "gross_margin"}, {"basis", "qoq"},
                            {"state", "ok"}, {"unit", "ratio"}, {"value", 0.4531}, {"change", 1.2}},
                        object {{"id", "rev-yoy"}, {"metric", "revenue"}, {"basis", "yoy"},
                            {"state", "ok"}, {"unit", "amount"}, {"currency", "USD"},
                            {"value", 2.261e9}, {"change_pct", 12.5}},
                        object {{"id", "fcf-yoy"}, {"metric", "free_cash_flow"}, {"basis", "yoy"},
                            {"state", "missing_prior_period"}}}}}},
        {"evidence_gaps",
            array {object {{"kind", "missing_source"}, {"subject", "Two earlier calls"},
                       {"reason", "No transcript was stored for those quarters."}},
                object {{"kind", "unverifiable_guidance"}, {"origin", "model"},
                    {"subject", "Net cash target"},
                    {"reason", "The target has no stated measure."}}}}};
    // The summary embeds a source id in a Markdown link with a "source:" target, so that id has to
    // follow any renaming in sources().
    return object {{"executive_summary",
                       name + " beat its own guidance in " + period
                           + ": revenue above range and a gross margin of 45.3%. Cash flow "
                             "leaned on working capital [source](source:record-balance)."},
        {"markdown",
            "## Guidance\n\nManagement kept its margin floor and raised the revenue range.\n\n"
            "## Capital allocation\n\nBuybacks slowed while the backlog converts.\n"},
        {"grades", grades}, {"commitments", commitments}, {"review", review},
        {"questions",
            array {"What drove the gross margin change?",
                "How much cash came from working capital?",
                "Which commitments are due next quarter?"}}};
}

} // namespace orvex::sample
