/*
 * Answers the checklist API: templates, the collection of lists, runs with their items, and the
 * streamed turn that researches one item. Ordinary routes pass through checklistRoute, and through
 * runRoute and itemRoute when the path names a run or an item, so these are found before a handler
 * changes them in the store. A run moves on by POST /next, which marks an item running and issues
 * a turn id, followed by POST /turns with that id. When the stream ends, the store records the
 * outcome by run id and ordinal, and later reads show it.
 */
#include "sample_backend/ask_streams.h"
#include "sample_backend/checklist_store.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// A missing body, a body that is no object, an absent key and a value that is no string give the
// same empty text, so one isEmpty test covers them.
QString stringField(const std::optional<boost::json::value> &body, std::string_view key)
{
    if (!body || !body->is_object())
        return {};
    const boost::json::value *value = body->as_object().if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string()))
                                       : QString();
}

HttpResponse checklistsUnavailable()
{
    return HttpResponse::error(404, QStringLiteral("Checklists are not available right now."),
        QStringLiteral("unavailable"));
}

HttpResponse noSuchRun()
{
    return HttpResponse::error(
        404, QStringLiteral("No such checklist run."), QStringLiteral("not_found"));
}

using RunHandler = std::function<HttpResponse(
    SampleChecklists &store, SampleChecklistRun &run, const HttpRequest &, const QString &userId)>;

// Looks among the user's own runs, so another user's run id gets the same 404 as an unknown one.
// The handler receives the stored run itself and must not use that reference after adding or
// removing runs.
void runRoute(
    SampleBackend &backend, SampleBackend::Method method, const QString &below, RunHandler handler)
{
    SampleChecklists *store = &SampleChecklists::of(backend);
    checklistRoute(backend, method, QStringLiteral("/runs/{run}") + below,
        [store, handler](const HttpRequest &request, const QString &userId) {
            SampleChecklistRun *run
                = store->run(userId, request.params.value(QStringLiteral("run")));
            if (!run)
                return noSuchRun();
            return handler(*store, *run, request, userId);
        });
}

using ItemHandler = std::function<void(SampleChecklistItem &, const HttpRequest &)>;

// A change to one item, answered with the whole run.
void itemRoute(
    SampleBackend &backend, SampleBackend::Method method, const QString &below, ItemHandler change)
{
    runRoute(backend, method, QStringLiteral("/items/{n}") + below,
        [change](SampleChecklists &store, SampleChecklistRun &run, const HttpRequest &request,
            const QString &userId) {
            // Text that is no number becomes 0, and ordinals start at 1, so it ends in the 404
            // below.
            const qint64 ordinal = request.params.value(QStringLiteral("n")).toLongLong();
            for (SampleChecklistItem &item : run.items) {
                if (item.ordinal == ordinal) {
                    change(item, request);
                    // A retry puts an item of a finished run back to pending, and the run has to
                    // open again to agree with it. Verifying or overriding leaves the item's
                    // status alone, and so the run's.
                    if (run.status == u"completed" && item.status == u"pending")
                        run.status = QStringLiteral("in_progress");
                    return HttpResponse::json(store.runJson(userId, run));
                }
            }
            return HttpResponse::error(
                404, QStringLiteral("No such checklist question."), QStringLiteral("not_found"));
        });
}

// The answer streamed for one item: Markdown citing its live cells by number and by anchor.
QString itemAnswer(const SampleChecklistRun &run, const SampleChecklistItem &item)
{
    // The first arg call fills %1 and %2 in one pass and leaves %3 for the ordinal, so for item 2
    // the anchor ends in -q2-c2. A percent sign before a space is no placeholder.
    return QStringLiteral(
        "**Short answer:** the evidence leans yes for %1.\n\n"
        "- The [income statement](#c1) shows operating margin between 18% and 21% for five "
        "years, and free cash flow covered every dividend.\n"
        "- [Outside coverage](/panels#%2-q%3-c2) expects margins to hold as orders recover.\n"
        "- Dividend history was not available, so the payout record is left open.\n\n"
        "Taken together, the standard is met on the numbers; the open question is how long the "
        "order recovery lasts. See the [filing](https://investors.example.com/annual-2024) for "
        "the full tables, or compare with [the stock page](stock/%1).")
        .arg(run.symbol, run.id)
        .arg(item.ordinal);
}

// Builds the event list in advance, in sending order: start, tool progress, evidence, the answer
// in pieces, done. The income cell must come before the web cell because the answer cites them as
// c1 and c2. The web search stays in loading while the dividend lookup reports unavailable, so
// tool events pair up by name and not by position.
QList<AskScriptEvent> itemScript(
    const SampleChecklistRun &run, const SampleChecklistItem &item, const QString &turnId)
{
    const std::string turn = turnId.toStdString();
    const object incomeCell {{"kind", "Fact"}, {"title", "Income statement"},
        {"summary", "Operating margin held between 18% and 21% for five years."},
        {"source", "Annual reports"},
        {"address", jsonString(QStringLiteral("income-%1").arg(item.ordinal))},
        {"as_of", "2024-12-31"},
        {"citations",
            {object {{"url", "https://investors.example.com/annual-2024"},
                {"title", "Annual report 2024"}, {"domain", "investors.example.com"},
                {"quote", "Operating margin was 20.4%."}}}}};
    const object webCell {{"kind", "Estimate"}, {"title", "Web sources"},
        {"summary", "Two analyst notes expect margins to hold."}, {"source", "search web"},
        {"citations",
            {object {{"url", "https://news.example.org/notes"}, {"domain", "news.example.org"}}}}};
    QList<AskScriptEvent> script {
        {"start", {{"turn_id", turn}, {"attempt", 1}}},
        {"thinking", {{"message", "Reading the filings"}}},
        {"tool_use", {{"name", "get_income_statement"}, {"status", "loading"}}},
        {"heartbeat", {}},
        {"tool_use", {{"name", "get_income_statement"}, {"status", "done"}, {"cell", incomeCell}}},
        {"tool_use", {{"name", "search_web"}, {"status", "loading"}}},
        {"tool_use",
            {{"name", "get_dividends"}, {"status", "unavailable"},
                {"missing_source", "Dividend history"}}},
        {"tool_use", {{"name", "search_web"}, {"status", "done"}, {"cell", webCell}}},
        {"tool_use", {{"name", "propose_checklist_verdict"}, {"status", "done"}}},
        {"evidence",
            {{"label", "Income statement"}, {"tool", "get_income_statement"},
                {"status", "available"}}},
        {"heartbeat", {}},
    };
    // Splits the text into words that keep their trailing white space: "the evidence leans"
    // becomes "the ", "evidence " and "leans". Nothing may be lost between pieces, because the
    // joined tokens are stored as the item's answer.
    static const QRegularExpression piece(QStringLiteral("\\S+\\s*|\\s+"));
    auto pieces = piece.globalMatch(itemAnswer(run, item));
    while (pieces.hasNext())
        script.append({"token", {{"text", pieces.next().captured().toStdString()}}});
    script.append({"done", {{"status", "completed"}, {"message_id", "checklist-" + turn}}});
    return script;
}

// Turns use a stream route and not checklistRoute, so the session, the input and the unavailable
// fault are checked here, in that order, and refused with an ordinary response before a stream
// begins.
void installTurnRoute(SampleBackend &backend)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    SampleChecklists &store = SampleChecklists::of(backend);
    backend.streamRoute(SampleBackend::Method::Post,
        QStringLiteral("/api/v1/checklists/runs/{run_id}/turns"),
        [&backend, &accounts, &store](const HttpRequest &request, QTcpSocket *socket) {
            if (auto refusal = accounts.requireSession(request))
                return writeResponse(socket, *refusal);
            // Dereferenced without a test, so the session check above has to come first.
            const QString userId = *accounts.sessionUser(request);
            const QString runId = request.params.value(QStringLiteral("run_id"));
            const auto body = request.jsonBody();
            const QString turnId = stringField(body, "turn_id");
            const QString question = stringField(body, "message");
            // Anchored to the whole id. Runs unknown to the store pass through here too and need
            // an id of this form.
            static const QRegularExpression uuid(QRegularExpression::anchoredPattern(QStringLiteral(
                "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
            if (!uuid.match(runId).hasMatch() || turnId.isEmpty() || question.trimmed().isEmpty())
                return writeResponse(socket,
                    HttpResponse::error(400, QStringLiteral("A checklist turn needs a question."),
                        QStringLiteral("invalid_request")));
            if (store.faults().unavailable)
                return writeResponse(socket, checklistsUnavailable());
            SampleChecklistRun *run = store.run(userId, runId);
            // Finds the turn last issued for an item; after another /next the older turn id no
            // longer matches.
            SampleChecklistItem *item = store.itemOfTurn(userId, runId, turnId);
            // A run of another source (the Ask's own checks) gets the plain sample answer.
            if (!run || !item) {
                AskStreamWriter::begin(socket, SampleAsk::of(backend),
                    sampleAskScript(turnId, 1, sampleAskAnswer(question),
                        QStringLiteral("checklist-") + turnId),
                    {});
                return;
            }
            ++item->answers;
            const qint64 ordinal = item->ordinal;
            // Both callbacks share this text, since the end callback is given just a status and
            // has to pass on what the tokens added up to.
            auto answer = std::make_shared<QString>();
            // If the store is gone when the stream ends, this reads null and the result is
            // dropped. The ids and the ordinal are captured by value, not the run or item
            // pointers, because the run may be deleted or moved in its list while tokens are being
            // sent.
            QPointer<SampleChecklists> alive(&store);
            AskStreamWriter::begin(socket, SampleAsk::of(backend), itemScript(*run, *item, turnId),
                {.onToken = [answer](const QString &token) { *answer += token; },
                    .cancelled = {},
                    .onEnd =
                        [alive, userId, runId, ordinal, answer](const QString &status) {
                            if (alive)
                                alive->finishTurn(userId, runId, ordinal, status, *answer);
                        }});
        });
}

} // namespace

void checklistRoute(SampleBackend &backend, SampleBackend::Method method, const QString &below,
    ChecklistHandler handler)
{
    // The fault is read on each request and not at installation, so switching it on later affects
    // routes already installed.
    SampleChecklists *store = &SampleChecklists::of(backend);
    userRoute(backend, method, QStringLiteral("/api/v1/checklists") + below,
        [store, handler](const HttpRequest &request, const QString &userId) {
            if (store->faults().unavailable)
                return checklistsUnavailable();
            return handler(request, userId);
        });
}

void installChecklistRoutes(SampleBackend &backend)
{
    installChecklistListRoutes(backend);

    using Method = SampleBackend::Method;
    SampleChecklists *store = &SampleChecklists::of(backend);

    checklistRoute(backend, Method::Get, QStringLiteral("/templates"),
        [store](const HttpRequest &, const QString &) {
            return HttpResponse::json(object {{"templates", store->templates()}});
        });
    checklistRoute(backend, Method::Get, QStringLiteral("/lists"),
        [store](const HttpRequest &, const QString &userId) {
            array lists;
            for (const SampleChecklistList &list : store->lists(userId))
                lists.emplace_back(store->listJson(list));
            return HttpResponse::json(object {{"lists", std::move(lists)}});
        });
    checklistRoute(backend, Method::Get, QStringLiteral("/runs"),
        [store](const HttpRequest &request, const QString &userId) {
            // With refreshFails set, a count of 1 still gets the list and a higher one gets the
            // 500, so a first load can succeed and a refresh fail.
            if (store->runListReads(userId) > 1 && store->faults().refreshFails)
                return HttpResponse::error(500,
                    QStringLiteral("The checklist service is busy. Try again shortly."),
                    QStringLiteral("busy"));
            const QString symbol = request.query().queryItemValue(QStringLiteral("symbol"));
            if (!symbol.isEmpty() && store->faults().symbolRunsFail)
                return HttpResponse::error(500,
                    QStringLiteral("The checklist service is busy. Try again shortly."),
                    QStringLiteral("busy"));
            array runs;
            QSet<QString> seen;
            for (const SampleChecklistRun &run : store->runs(userId)) {
                if (!symbol.isEmpty() && run.symbol != symbol)
                    continue;
                // Runs are stored newest first, so the first one met in a group is its latest. Of
                // the three seeded ALPN runs of one template, the pending one is marked latest and
                // the two completed ones are not. Both source ids are in the key, which keeps a
                // template run apart from a list run for the same company.
                const QString group = run.symbol + u'|' + run.templateId + u'|' + run.listId;
                runs.emplace_back(store->summaryJson(run, !seen.contains(group)));
                seen.insert(group);
            }
            return HttpResponse::json(object {{"runs", std::move(runs)}});
        });
    checklistRoute(backend, Method::Post, QStringLiteral("/runs"),
        [store](const HttpRequest &request, const QString &userId) {
            const auto body = request.jsonBody();
            // Stored in upper case, so "alpn" and "ALPN" count as one company when active runs are
            // compared below.
            const QString symbol = stringField(body, "symbol").trimmed().toUpper();
            const QString templateId = stringField(body, "template_id");
            const QString listId = stringField(body, "list_id");
            // Exactly one source must be named: two empty ids and two filled ones both compare
            // equal and are refused.
            if (symbol.isEmpty() || templateId.isEmpty() == listId.isEmpty())
                return HttpResponse::error(422,
                    QStringLiteral("Choose a company and one checklist."),
                    QStringLiteral("invalid_request"));
            // A second start of the same source answers the run already under way.
            for (const SampleChecklistRun &run : store->runs(userId)) {
                // Completed and cancelled runs do not count, so the same checklist can be started
                // again once its run is over.
                const bool active = run.status == u"pending" || run.status == u"in_progress";
                if (active && run.symbol == symbol && run.templateId == templateId
                    && run.listId == listId)
                    return HttpResponse::json(store->runJson(userId, run));
            }
            if (const object *source
                = templateId.isEmpty() ? nullptr : store->findTemplate(templateId))
                return HttpResponse::json(store->runJson(userId,
                    store->createRun(userId, symbol,
                        QString::fromStdString(std::string(source->at("title").as_string())),
                        source->at("questions").as_array(), {}, templateId)));
            // The run takes copies of the title and questions, so a later edit of the list leaves
            // it as it was started.
            for (const SampleChecklistList &list : store->lists(userId))
                if (list.id == listId)
                    return HttpResponse::json(store->runJson(userId,
                        store->createRun(userId, symbol, list.title, list.questions, list.id, {})));
            return HttpResponse::error(
                404, QStringLiteral("No such checklist."), QStringLiteral("not_found"));
        });

    runRoute(backend, Method::Get, {},
        [](SampleChecklists &store, SampleChecklistRun &run, const HttpRequest &,
            const QString &userId) { return HttpResponse::json(store.runJson(userId, run)); });
    runRoute(backend, Method::Delete, {},
        [](SampleChecklists &store, SampleChecklistRun &run, const HttpRequest &,
            const QString &userId) {
            // Copied first, because run refers into the list that removeIf rearranges, and run.id
            // could change during the comparison.
            const QString id = run.id;
            store.runs(userId).removeIf(
                [&id](const SampleChecklistRun &entry) { return entry.id == id; });
            return HttpResponse::noContent();
        });
    // Hands out the first open item in list order with a fresh turn id, which the client then
    // streams. A null item means that nothing is left, or that the run was cancelled.
    runRoute(backend, Method::Post, QStringLiteral("/next"),
        [](SampleChecklists &store, SampleChecklistRun &run, const HttpRequest &, const QString &) {
            if (run.status == u"cancelled")
                return HttpResponse::json(object {{"item", nullptr}});
            for (SampleChecklistItem &item : run.items) {
                // A running item is taken again, so a turn that was broken off can be restarted.
                // Failed items are passed over until a retry resets them.
                if (item.status != u"pending" && item.status != u"running")
                    continue;
                item.status = QStringLiteral("running");
                item.error.reset();
                item.turnId = store.nextId();
                if (!run.startedAt)
                    run.startedAt = store.now();
                run.status = QStringLiteral("in_progress");
                const boost::json::value *text = item.question.if_contains("text");
                QString question = text && text->is_string()
                    ? QString::fromStdString(std::string(text->get_string()))
                    : QString();
                // For ALPN, "Is {TICKER}'s debt comfortably covered by its earnings?" is sent as
                // "Is ALPN's debt comfortably covered by its earnings? (ALPN)". The stored item
                // keeps its placeholder.
                question.replace(QStringLiteral("{TICKER}"), run.symbol);
                return HttpResponse::json(object {
                    {"item",
                        {{"ordinal", item.ordinal}, {"question", item.question},
                            {"status", "running"}}},
                    {"turn_id", jsonString(*item.turnId)},
                    {"question", jsonString(question + QStringLiteral(" (") + run.symbol + u')')}});
            }
            return HttpResponse::json(object {{"item", nullptr}});
        });
    runRoute(backend, Method::Post, QStringLiteral("/rerun"),
        [](SampleChecklists &store, SampleChecklistRun &run, const HttpRequest &,
            const QString &userId) {
            // The old run and its answers stay in place. Unlike POST on /runs, this does not look
            // for an active run first.
            array questions;
            for (const SampleChecklistItem &item : run.items)
                questions.emplace_back(item.question);
            // createRun puts the new run at the front of the same list, which can move the entry
            // that run refers to. The copy keeps the strings passed by reference valid.
            const SampleChecklistRun copy = run;
            return HttpResponse::json(store.runJson(userId,
                store.createRun(
                    userId, copy.symbol, copy.title, questions, copy.listId, copy.templateId)));
        });
    itemRoute(backend, Method::Post, QStringLiteral("/retry"),
        [](SampleChecklistItem &item, const HttpRequest &) {
            // Building a new item drops the answer, grade, turn id, error and the marks of
            // verification and override in one step; the ordinal and the question carry over.
            item = SampleChecklistItem {item.ordinal, item.question};
        });
    itemRoute(backend, Method::Post, QStringLiteral("/verify"),
        [](SampleChecklistItem &item, const HttpRequest &) {
            // The grade itself stays as proposed; the JSON reports verified_truth while this time
            // is set.
            item.verifiedAt = QDateTime::currentDateTimeUtc();
        });
    itemRoute(
        backend, Method::Patch, {}, [](SampleChecklistItem &item, const HttpRequest &request) {
            // A missing or empty verdict changes nothing and is still answered with the run. The
            // proposed verdict is left alone, so both can be shown.
            const QString verdict = stringField(request.jsonBody(), "verdict");
            if (verdict.isEmpty())
                return;
            item.verdict = verdict;
            item.overriddenAt = QDateTime::currentDateTimeUtc();
        });
    installTurnRoute(backend);
}

} // namespace orvex::sample
