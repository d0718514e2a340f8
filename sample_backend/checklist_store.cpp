/*
 * Holds each user's checklists and runs in memory, starting from sample data, and turns them into
 * the JSON the routes send. The templates are shared between users and are the source of the
 * seeded runs. A run takes its own copies of the questions; a completed turn fills one item with a
 * canned result and the streamed text, after which the run's status is worked out again from its
 * items. Runs are kept newest first, and the marking of the latest run relies on that order.
 * Reading a run can change it, because a just finished item may count down before it shows as
 * completed.
 */
#include "sample_backend/checklist_store.h"

#include "sample_backend/ask_streams.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// Without a clause the key is still sent, with a JSON null, so readers find the same shape in both
// cases.
object question(qint64 ordinal, const char *kind, const char *text, const char *standard,
    array evidence, std::optional<object> clause = std::nullopt, bool humanOnly = false)
{
    return {{"ordinal", ordinal}, {"kind", kind}, {"text", text},
        {"pass_standard",
            {{"qualitative", standard},
                {"clause", clause ? boost::json::value(*clause) : boost::json::value(nullptr)}}},
        {"expected_evidence", std::move(evidence)}, {"human_pass_only", humanOnly}};
}

// Positions matter: seeding takes entries 0 and 2 for the list of moat checks and answers a run's
// questions from the front.
array qualityQuestions()
{
    return {
        question(1, "fact", "Does {COMPANY} earn more on its capital than the capital costs?",
            "Return on invested capital above the cost of capital for most of the last five years.",
            {"get_financial_ratios", "get_weighted_cost_of_capital"},
            object {{"metric", "roic_vs_wacc"}, {"op", "gt"}, {"threshold", 0},
                {"window", {{"periods", 5}, {"unit", "fy"}}}}),
        question(2, "fact", "Is {TICKER}'s debt comfortably covered by its earnings?",
            "Interest coverage of at least 4 times.", {"get_financial_ratios"},
            object {{"metric", "interest_coverage"}, {"op", "gte"}, {"threshold", 4}}),
        question(3, "judgment", "Does {COMPANY} have a durable competitive advantage?",
            "A moat that competitors have failed to erode for a decade.",
            {"get_economic_moat", "search_web"}),
        question(4, "fact", "Has {TICKER} kept its share count from growing?",
            "Diluted shares grew less than 1% a year.", {"get_historical_financials"},
            object {{"metric", "diluted_share_cagr"}, {"op", "lt"}, {"threshold", 1.5},
                {"window", {{"periods", 3}, {"unit", "fy"}}}}),
        question(5, "judgment", "Would you be comfortable holding {COMPANY} for ten years?", "",
            {"get_stock_tldr", "search_web"}, std::nullopt, true),
    };
}

// The second question is a fact without a clause, so the kind does not tell whether a clause is
// present.
array dividendQuestions()
{
    return {
        question(1, "fact", "Do free cash flows cover {TICKER}'s dividend?",
            "Free cash flow at least 1.2 times dividends paid.",
            {"get_cash_flow_statements", "get_dividends"},
            object {{"metric", "fcf_dividend_coverage"}, {"op", "gte"}, {"threshold", 1.2}}),
        question(2, "fact", "Has {COMPANY} raised its dividend for five years running?",
            "Five consecutive yearly increases.", {"get_dividends"}),
        question(3, "judgment", "Is the dividend safe through a recession?",
            "Payout covered in the worst year of the last cycle.", {"search_web"}),
    };
}

// The last question puts a yes or no into the same clause form as the numbers, as equality with 1.
array valueQuestions()
{
    return {
        question(1, "fact", "Is {TICKER}'s free cash flow yield above its cost of equity?",
            "FCF yield beats the cost of equity.", {"get_owner_earnings"},
            object {{"metric", "fcf_yield_vs_cost_of_equity"}, {"op", "gt"}, {"threshold", 0}}),
        question(2, "fact", "Is net debt below twice EBITDA?", "Net debt / EBITDA under 2.",
            {"get_financial_ratios"},
            object {{"metric", "net_debt_to_ebitda"}, {"op", "lt"}, {"threshold", 2}}),
        question(3, "judgment", "Is the market too pessimistic about {COMPANY}?",
            "Consensus expectations below what the last five years support.", {"search_web"}),
        question(4, "fact", "Does {COMPANY} pass the quality hard gate?", "Passes every gate.",
            {"get_orvex_quality_grade"},
            object {{"metric", "quality_hard_gate"}, {"op", "eq"}, {"threshold", 1}}),
    };
}

QString companyOf(const QString &symbol)
{
    static const QHash<QString, QString> names {{"ALPN", "Alpine Robotics Inc."},
        {"EMBR", "Ember Energy Partners"}, {"KSTL", "Kestrel Software"},
        {"FRNK", "Frankton Foods Co."}};
    // An unlisted symbol stands in for the company name, so the question still reads as a
    // sentence.
    return names.value(symbol, symbol);
}

QString resolved(const boost::json::object &question, const QString &symbol)
{
    const boost::json::value *text = question.if_contains("text");
    QString out = text && text->is_string()
        ? QString::fromStdString(std::string(text->get_string()))
        : QString();
    // For ALPN, "Does {COMPANY} earn" becomes "Does Alpine Robotics Inc. earn". A question without
    // a text string resolves to empty text.
    return out.replace(QStringLiteral("{TICKER}"), symbol)
        .replace(QStringLiteral("{COMPANY}"), companyOf(symbol));
}

// A verified answer counts and reads as verified, whatever grade was proposed.
QString gradeAnswered(const SampleChecklistItem &item)
{
    return item.verifiedAt ? QStringLiteral("verified_truth") : item.grade;
}

void countOnce(boost::json::object &counts, const QString &key)
{
    // The subscript inserts a null for a new key, which is no integer, so the first call gives 1
    // and the next 2.
    boost::json::value &count = counts[key.toStdString()];
    count = count.is_int64() ? count.as_int64() + 1 : 1;
}

boost::json::value timeJson(const std::optional<QDateTime> &time)
{
    // An unset time becomes JSON null. A set one is converted to UTC first and written like
    // 2025-01-03T09:05:00Z.
    if (!time)
        return nullptr;
    return boost::json::value(jsonString(time->toUTC().toString(Qt::ISODate)));
}

// A finished answer: two cells with sources and the proposals the research made.
void answer(SampleChecklistItem &item, const QString &runId, const QString &symbol, int variant)
{
    // For item 2 the anchor ends in -q2-c1. Both links in the text point to the first cell, so the
    // income statement must stay ahead of the web sources.
    const QString anchor = QStringLiteral("/panels#%1-q%2-c1").arg(runId).arg(item.ordinal);
    item.status = QStringLiteral("completed");
    item.blurb
        = QStringLiteral("**%1 looks %2.** The [income statement](#c1) shows steady "
                         "margins, and [outside coverage](%3) agrees.")
              .arg(symbol, variant % 2 ? QStringLiteral("mixed") : QStringLiteral("sound"), anchor);
    // Ordinary sources are mixed with a mailto link and a URL that carries a user name, and some
    // citations lack a title or a quote, so a client meets incomplete and unusual entries.
    item.cells = {
        object {{"kind", "Fact"}, {"title", "Income statement"},
            {"summary", "Operating margin held between 18% and 21% for five years."},
            {"source", "Annual reports"}, {"tools", {"get_income_statement"}},
            {"address", jsonString(QStringLiteral("income-%1").arg(item.ordinal))},
            {"as_of", "2024-12-31"},
            {"citations",
                {object {{"url", "https://investors.example.com/annual-2024"},
                     {"title", "Annual report 2024"}, {"domain", "investors.example.com"},
                     {"quote", "Operating margin was 20.4%."}},
                    object {{"url", "mailto:ir@example.com"}}}}},
        object {{"kind", "Estimate"}, {"title", "Web sources"},
            {"summary", "Two analyst notes expect margins to hold."}, {"source", "search web"},
            {"tools", {"search_web"}},
            {"citations",
                {object {{"url", "https://news.example.org/notes"}, {"domain", "news.example.org"}},
                    object {{"url", "https://user@evil.example.com/"}, {"title", "Mirror"}}}}},
    };
    // The variant picks grade and verdict by its remainder modulo 3, and the wording above by
    // being odd or even. Variant 0 gives strong_evidence, pass and "sound"; variant 1 gives
    // some_evidence, mixed and "mixed".
    static const char *grades[] = {"strong_evidence", "some_evidence", "verified_truth"};
    static const char *verdicts[] = {"pass", "mixed", "fail"};
    item.grade = QString::fromLatin1(grades[variant % 3]);
    item.verdict = QString::fromLatin1(verdicts[variant % 3]);
    // Equal at first; an override later changes the verdict and leaves this one as proposed.
    item.proposedVerdict = item.verdict;
    item.gradeReason = QStringLiteral("primary_citation");
    item.verdictReason = QStringLiteral("model_verdict");
}

} // namespace

// The callback supplies a user's starting state. It reads the templates, which the body fills
// after the members are built, so it must not run during construction.
SampleChecklists::SampleChecklists(QObject *parent)
    : QObject(parent), _state([this](const QString &userId) { return seeded(userId); })
{
    // Seeding picks these by position, so a new template belongs at the end.
    _templates = {
        object {{"id", "quality-compounder"}, {"title", "Quality compounder"}, {"version", 3},
            {"questions", qualityQuestions()}},
        object {{"id", "dividend-safety"}, {"title", "Dividend safety"}, {"version", 2},
            {"questions", dividendQuestions()}},
        object {{"id", "deep-value"}, {"title", "Deep value"}, {"version", 1},
            {"questions", valueQuestions()}},
    };
}

SampleChecklists &SampleChecklists::of(SampleBackend &backend)
{
    // Looks among the backend's direct children, so repeated calls share one store. A new store
    // becomes such a child and is deleted with the backend.
    if (auto *store = backend.findChild<SampleChecklists *>(QString(), Qt::FindDirectChildrenOnly))
        return *store;
    return *new SampleChecklists(&backend);
}

QDateTime SampleChecklists::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QString SampleChecklists::nextId()
{
    // One counter serves lists, runs and turns of all users. The turn route insists on run ids in
    // UUID form, which the result has to keep.
    return sampleResearchUuid(QStringLiteral("checklist-%1").arg(++_lastId));
}

// The pointer leads into the shared templates and is null for an unknown id.
const boost::json::object *SampleChecklists::findTemplate(const QString &id) const
{
    for (const boost::json::value &entry : _templates)
        if (entry.as_object().at("id").as_string() == id.toStdString())
            return &entry.as_object();
    return nullptr;
}

SampleChecklists::UserState SampleChecklists::seeded(const QString &userId)
{
    UserState state;
    // Seeded times count from this fixed moment and not from the clock, so they come out the same
    // on each start.
    const QDateTime base = QDateTime(QDate(2025, 1, 3), QTime(9, 5), Qt::UTC);
    state.lists = {
        {nextId(), QStringLiteral("My moat checks"), {qualityQuestions()[0], qualityQuestions()[2]},
            base},
        {nextId(), QStringLiteral("Income ideas"), dividendQuestions(), base.addDays(2)},
    };
    // Created directly into the user's state: runs() would recurse into seeding.
    const auto add = [&](const QString &symbol, const boost::json::object &source,
                         const QString &status, int answered, int daysAgo) -> SampleChecklistRun & {
        SampleChecklistRun run;
        run.id = nextId();
        run.templateId = QString::fromStdString(std::string(source.at("id").as_string()));
        run.title = QString::fromStdString(std::string(source.at("title").as_string()));
        run.symbol = symbol;
        run.createdAt = base.addDays(-daysAgo);
        qint64 ordinal = 0;
        for (const boost::json::value &entry : source.at("questions").as_array())
            run.items.append({++ordinal, entry.as_object()});
        for (int index = 0; index < answered && index < run.items.size(); ++index)
            answer(run.items[index], run.id, symbol, index);
        // A pending run without answers has no start time, just as a new run has none until its
        // first /next.
        if (answered > 0 || status != u"pending")
            run.startedAt = run.createdAt.addSecs(60);
        run.status = status;
        // With 30 days back, a run is created on 2024-12-04 at 09:05, starts at 09:06 and
        // completes at 09:20. A cancelled one gets no completion time.
        if (status == u"completed")
            run.completedAt = run.createdAt.addSecs(900);
        // Each run goes to the front, so the calls below must go from the oldest to the newest.
        state.runs.prepend(run);
        return state.runs.first();
    };
    add(QStringLiteral("ALPN"), _templates[0].as_object(), QStringLiteral("completed"), 5, 30);
    add(QStringLiteral("EMBR"), _templates[1].as_object(), QStringLiteral("cancelled"), 1, 20);
    add(QStringLiteral("KSTL"), _templates[2].as_object(), QStringLiteral("in_progress"), 2, 10);
    SampleChecklistRun &verified
        = add(QStringLiteral("ALPN"), _templates[0].as_object(), QStringLiteral("completed"), 5, 5);
    // The reference holds until the next add changes the list, so these edits must come before it.
    // Item 0 now reads as verified_truth over its proposed strong_evidence, and item 1 as pass
    // over its proposed mixed.
    verified.items[0].verifiedAt = base.addDays(-4);
    verified.items[1].overriddenAt = base.addDays(-4);
    verified.items[1].verdict = QStringLiteral("pass");
    // This run counts as active, so starting the same template for ALPN answers with it and
    // creates none.
    add(QStringLiteral("ALPN"), _templates[0].as_object(), QStringLiteral("pending"), 0, 0);
    (void)userId;
    return state;
}

// The pointer leads into the user's stored runs; adding or removing a run can invalidate it.
SampleChecklistRun *SampleChecklists::run(const QString &userId, const QString &runId)
{
    for (SampleChecklistRun &entry : runs(userId))
        if (entry.id == runId)
            return &entry;
    return nullptr;
}

SampleChecklistRun &SampleChecklists::createRun(const QString &userId, const QString &symbol,
    const QString &title, const boost::json::array &questions, const QString &listId,
    const QString &templateId)
{
    SampleChecklistRun run;
    run.id = nextId();
    run.listId = listId;
    run.templateId = templateId;
    run.title = title;
    run.symbol = symbol;
    run.createdAt = now();
    qint64 ordinal = 0;
    for (const boost::json::value &entry : questions) {
        // Changing a copy leaves the list or template untouched. The seeded moat list holds
        // questions numbered 1 and 3, which become 1 and 2 in the run; items are looked up by this
        // number, so it must be unique within a run.
        boost::json::object copy = entry.as_object();
        copy["ordinal"] = ++ordinal;
        run.items.append({ordinal, copy});
    }
    // The newest run belongs at the front. The reference returned below leads to the stored entry,
    // so changes through it last.
    runs(userId).prepend(run);
    return runs(userId).first();
}

void SampleChecklists::updateRunStatus(SampleChecklistRun &run) const
{
    // Cancelled is final: a turn that ends later does not reopen the run.
    if (run.status == u"cancelled")
        return;
    // Failed counts as done. Items that are completed, failed and pending make the run
    // in_progress; when the last one completes, the run is completed despite the failure.
    const bool open = std::any_of(run.items.begin(), run.items.end(),
        [](const auto &item) { return item.status == u"pending" || item.status == u"running"; });
    const bool touched = std::any_of(run.items.begin(), run.items.end(),
        [](const auto &item) { return item.status != u"pending"; });
    if (!open) {
        run.status = QStringLiteral("completed");
        // A time already set is kept, so a repeated update does not move it. The branch below
        // clears it when an item is open again.
        if (!run.completedAt)
            run.completedAt = now();
    } else {
        run.status = touched ? QStringLiteral("in_progress") : QStringLiteral("pending");
        run.completedAt.reset();
    }
}

boost::json::object SampleChecklists::summaryJson(const SampleChecklistRun &run, bool latest) const
{
    qint64 answered = 0;
    for (const SampleChecklistItem &item : run.items)
        answered += item.status == u"completed" ? 1 : 0;
    // A run from a list sends null for its template, while a run from a template sends an empty
    // list_id.
    return {{"id", jsonString(run.id)}, {"list_id", jsonString(run.listId)},
        {"source_template_id",
            run.templateId.isEmpty() ? boost::json::value(nullptr)
                                     : boost::json::value(jsonString(run.templateId))},
        {"title", jsonString(run.title)}, {"symbol", jsonString(run.symbol)},
        {"status", jsonString(run.status)}, {"started_at", timeJson(run.startedAt)},
        {"completed_at", timeJson(run.completedAt)}, {"created_at", timeJson(run.createdAt)},
        {"answered", answered}, {"total", run.items.size()}, {"latest", latest}};
}

boost::json::object SampleChecklists::runJson(const QString &userId, const SampleChecklistRun &run)
{
    array items;
    object grades;
    object verdicts;
    qint64 answered = 0;
    // The stored run is looked up again because the parameter is const and the countdown below
    // must be saved. The result is used without a null test, so the run has to be in this user's
    // list.
    for (SampleChecklistItem &item : this->run(userId, run.id)->items) {
        // A turn that just ended still reads as running for a few reads.
        QString status = item.status;
        // With a count of 1, the first read shows running without text or cells, and the second
        // shows completed. Each call uses up one read, also when it answers a change to another
        // item.
        if (item.finishingReads > 0) {
            --item.finishingReads;
            status = QStringLiteral("running");
        }
        if (status == u"completed") {
            ++answered;
            countOnce(grades, gradeAnswered(item));
            countOnce(verdicts, item.verdict);
        }
        // Text and cells wait for the end of the turn, while grade and verdict are sent whatever
        // the status.
        const bool shown = status == u"completed" || status == u"failed";
        items.emplace_back(object {{"ordinal", item.ordinal}, {"question", item.question},
            {"resolved_text", jsonString(resolved(item.question, run.symbol))},
            {"run_id", jsonString(run.id)}, {"status", jsonString(status)},
            {"turn_id",
                item.turnId ? boost::json::value(jsonString(*item.turnId))
                            : boost::json::value(nullptr)},
            {"blurb", jsonString(shown ? item.blurb : QString())},
            {"cells", shown ? item.cells : array {}}, {"proposed_grade", jsonString(item.grade)},
            {"proposed_verdict", jsonString(item.proposedVerdict)},
            {"grade", jsonString(gradeAnswered(item))}, {"verdict", jsonString(item.verdict)},
            {"grade_reason", jsonString(item.gradeReason)},
            {"verdict_reason", jsonString(item.verdictReason)},
            {"verified_by", item.verifiedAt ? boost::json::value("you") : nullptr},
            {"verified_at", timeJson(item.verifiedAt)},
            {"verdict_overridden_by", item.overriddenAt ? boost::json::value("you") : nullptr},
            {"verdict_overridden_at", timeJson(item.overriddenAt)},
            {"error",
                item.error ? boost::json::value(jsonString(*item.error))
                           : boost::json::value(nullptr)}});
    }
    // Runs belong together when company, template and list match, and they follow the stored
    // order, newest first.
    array prior;
    for (const SampleChecklistRun &other : runs(userId))
        if (other.symbol == run.symbol && other.templateId == run.templateId
            && other.listId == run.listId)
            prior.emplace_back(summaryJson(other, &other == &runs(userId).first()));
    object out = summaryJson(run, true);
    out["items"] = std::move(items);
    out["counts"] = object {{"answered", answered}, {"total", run.items.size()},
        {"grades", std::move(grades)}, {"verdicts", std::move(verdicts)}};
    out["prior_runs"] = std::move(prior);
    // Both flags depend on the run having come from a list, so a template run sends false.
    out["editable"] = !run.listId.isEmpty();
    out["list_available"] = !run.listId.isEmpty();
    out["list_snapshot_json"] = object {{"title", jsonString(run.title)}};
    return out;
}

boost::json::object SampleChecklists::listJson(const SampleChecklistList &list) const
{
    // The questions are nested in document_json just where the PUT route reads them, so the two
    // must change together.
    return {{"id", jsonString(list.id)}, {"title", jsonString(list.title)},
        {"document_json", {{"title", jsonString(list.title)}, {"questions", list.questions}}},
        {"source_template_id", nullptr}, {"created_at", timeJson(list.updatedAt)},
        {"updated_at", timeJson(list.updatedAt)}, {"question_count", list.questions.size()}};
}

SampleChecklistItem *SampleChecklists::itemOfTurn(
    const QString &userId, const QString &runId, const QString &turnId)
{
    SampleChecklistRun *found = run(userId, runId);
    if (!found)
        return nullptr;
    // An item without a turn id matches none, and one given a new turn no longer matches its old
    // id.
    for (SampleChecklistItem &item : found->items)
        if (item.turnId == turnId)
            return &item;
    return nullptr;
}

void SampleChecklists::finishTurn(const QString &userId, const QString &runId, qint64 ordinal,
    const QString &status, const QString &answerText)
{
    // The run may have been deleted while its turn was streaming; the result is then dropped.
    SampleChecklistRun *found = run(userId, runId);
    if (!found)
        return;
    for (SampleChecklistItem &item : found->items) {
        if (item.ordinal != ordinal)
            continue;
        if (status == u"completed" && !_faults.stuck) {
            // This call also writes a text of its own, so the streamed text must be set after it.
            // The ordinal serves as the variant: item 1 gets some_evidence and mixed, item 3
            // strong_evidence and pass.
            answer(item, found->id, found->symbol, int(ordinal));
            item.blurb = answerText;
            item.finishingReads = _faults.finishingReads;
        } else if (status == u"failed") {
            item.status = QStringLiteral("failed");
            item.error = QStringLiteral("The research model stopped answering.");
        } else {
            // A cancelled turn, or a completed one while the stuck fault is on, ends here, and
            // /next can hand the item out again.
            item.status = QStringLiteral("pending");
        }
    }
    // Has to follow the change to the item, since the run's status is derived from its items.
    updateRunStatus(*found);
}

bool injectChecklistFaults(SampleBackend &backend, const QString &names)
{
    SampleChecklists::Faults &faults = SampleChecklists::of(backend).faults();
    // Names take effect one by one, so those before an unknown name stay switched on although the
    // result is false. Empty parts are skipped and an empty text gives true, but spaces are not
    // trimmed: in "stuck, cut" the second name is unknown.
    for (const QString &name : names.split(u',', Qt::SkipEmptyParts)) {
        if (name == u"stuck")
            faults.stuck = true;
        else if (name == u"finishing")
            faults.finishingReads = 1;
        else if (name == u"unavailable")
            faults.unavailable = true;
        else if (name == u"refresh-fail")
            faults.refreshFails = true;
        else if (name == u"slow-start")
            backend.injectFault(QStringLiteral("/api/v1/checklists/runs"),
                Fault {.kind = Fault::Kind::Delay, .delayMs = 2500});
        else if (name == u"catalog-fail")
            backend.injectFault(QStringLiteral("/api/v1/checklists/templates"), Fault {});
        else if (name == u"runs-fail")
            faults.symbolRunsFail = true;
        else if (name == u"update-fail")
            faults.updateFailsAfterCreate = true;
        else if (name == u"cut")
            SampleAsk::of(backend).failNextStream(SampleAsk::Fault::cut);
        else if (name == u"error")
            SampleAsk::of(backend).failNextStream(SampleAsk::Fault::errorThenDone);
        else
            return false;
    }
    return true;
}

} // namespace orvex::sample

#include "moc_checklist_store.cpp"
