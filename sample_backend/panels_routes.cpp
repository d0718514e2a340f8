/*
 * Serves the panels HTTP API: reading a user's panels, changing them by command or undo, and
 * fetching the data of widgets. A command passes through commandRoute, which checks the session,
 * replays known answers and compares revisions, and then reaches runCommand. A prompt is first
 * turned into operations by readPanelPrompt, so prompts and direct operations change tabs through
 * the same applyChange. The handlers share one PanelsWorkspace per user, holding tabs, revision,
 * undo stack, recorded answers and conversation. An applied change or undo raises the revision, so
 * a client must send the current one with its next command.
 */
#include "sample_backend/panels_routes.h"

#include "sample_backend/cache_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/panels_operations.h"
#include "sample_backend/panels_table_data.h"
#include "sample_backend/panels_templates_capabilities.h"
#include "sample_backend/panels_widget_data.h"
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"
#include "sample_backend/user_routes.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <variant>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Gives nothing both for a missing key and for a value that is not a string, so callers treat the
// two alike. An empty string counts as present, and callers that cannot use one must check for it.
std::optional<QString> textIn(const object &body, std::string_view key)
{
    const value *found = body.if_contains(key);
    if (!found || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(std::string(found->get_string()));
}

// How the server reads a plain-language request: operations to apply, or an answer without
// any change (a clarification with options, or "unsupported").
struct PromptReading {
    // Decides the path in runCommand: when empty, nothing is changed and the status and message
    // below are the answer; otherwise these go to applyChange.
    boost::json::array operations;
    // Reaches the client only when there are no operations. With operations, applyChange decides
    // the status, since it may still find that they cannot be applied.
    QString status;
    QString message;
    // Follow-up requests built by choice(), sent with the answer and also stored in the
    // conversation turn.
    boost::json::array options;
};

// The label is for display and the prompt is the text to send back as the next request, so it has
// to be phrased in a way readPanelPrompt understands, such as "add ALPN".
object choice(const QString &label, const QString &prompt)
{
    return {{"label", panelJsonText(label)}, {"prompt", panelJsonText(prompt)}};
}

// Leaves the operations empty, which is how runCommand knows that the workspace must stay as it
// is.
PromptReading promptAnswer(const char *status, const QString &message, array options = {})
{
    return {{}, QString::fromLatin1(status), message, std::move(options)};
}

// Wraps a single operation. The message replaces the one from applyChange, but only if the
// operation is really applied.
PromptReading promptChange(object operation, const QString &message)
{
    return {array {std::move(operation)}, QStringLiteral("applied"), message, {}};
}

// Returns a reference into the tab, so it must not be used after the tab's document changes. A
// null tab reads as a panel without widgets, which lets the prompt helpers skip their own null
// checks.
const array &widgetsOf(const object *tab)
{
    // Static because the function returns a reference; a local array would be gone by the time the
    // caller reads it.
    static const array none;
    if (!tab)
        return none;
    return tab->at("document").as_object().at("widgets").as_array();
}

// Companies whose symbol or name holds `words`, at most three.
array companyChoices(const QString &words, const QString &verb)
{
    array options;
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        if (options.size() == 3)
            break;
        // The match is a case-insensitive substring of either field, and the first three in
        // universe order win. With the verb "Add", a hit on ALPN is labelled "Add <name> (ALPN)"
        // and carries the prompt "add ALPN", which addCompany then resolves by its exact symbol.
        if (company.symbol.contains(words, Qt::CaseInsensitive)
            || company.name.contains(words, Qt::CaseInsensitive))
            options.push_back(
                choice(QStringLiteral("%1 %2 (%3)").arg(verb, company.name, company.symbol),
                    QStringLiteral("%1 %2").arg(verb.toLower(), company.symbol)));
    }
    return options;
}

// Only an exact symbol, in any case, is added at once. Anything else is looked up as part of a
// symbol or name and answered with a question, even when a single company matches, so a partial
// word never changes the panel.
PromptReading addCompany(const QString &words)
{
    const QString symbol = words.toUpper();
    if (SampleUniverse::instance().company(symbol))
        return promptChange({{"op", "add_companies"}, {"symbols", {panelJsonText(symbol)}}},
            QStringLiteral("Added %1.").arg(symbol));
    array options = companyChoices(words, QStringLiteral("Add"));
    if (options.empty())
        return promptAnswer("unsupported", QStringLiteral("No company matches \"%1\".").arg(words));
    return promptAnswer(
        "clarification", QStringLiteral("Which company did you mean?"), std::move(options));
}

// Looks for the first widget in document order whose own "symbol" equals the word, whatever the
// widget's type. One request removes one widget; a second widget with the same symbol stays until
// asked for again.
PromptReading removeCompany(const object *tab, const QString &words)
{
    const std::string symbol = panelJsonText(words.toUpper());
    for (const value &widget : widgetsOf(tab)) {
        const value *found = widget.as_object().if_contains("symbol");
        // Not every widget has to carry a symbol, and get_string requires a string value, so
        // presence and type are tested before the comparison.
        if (found && found->is_string() && found->get_string() == symbol)
            return promptChange(
                {{"op", "remove_widget"}, {"widget_id", widget.as_object().at("id")}},
                QStringLiteral("Removed %1.").arg(words.toUpper()));
    }
    return promptAnswer(
        "unsupported", QStringLiteral("%1 is not on this panel.").arg(words.toUpper()));
}

// Works on the first table of the panel and returns from inside the loop either way, so later
// tables are not considered. The column may be named by id or by label, in any case.
PromptReading sortTable(const object *tab, const QString &column, bool ascending)
{
    for (const value &widget : widgetsOf(tab)) {
        const object &fields = widget.as_object();
        if (panelTextAt(fields, "type") != u"table")
            continue;
        array options;
        for (const value &each : fields.at("columns").as_array()) {
            const QString id = panelTextAt(each.as_object(), "id");
            const QString label = panelTextAt(each.as_object(), "label");
            if (id.compare(column, Qt::CaseInsensitive) == 0
                || label.compare(column, Qt::CaseInsensitive) == 0) {
                // Copies the table's current row settings and changes just the two sort keys, so
                // the operation carries the other settings along unchanged.
                object rows = fields.at("rows").as_object();
                rows["sort_by"] = panelJsonText(id);
                rows["sort_order"] = ascending ? "asc" : "desc";
                return promptChange({{"op", "update_table"}, {"widget_id", fields.at("id")},
                                        {"table", {{"rows", std::move(rows)}}}},
                    QStringLiteral("Sorted by %1.").arg(label.isEmpty() ? id : label));
            }
            // Collects the columns passed so far in case none matches. After a full pass the list
            // holds a choice for every column; on a match it is discarded.
            options.push_back(choice(label, QStringLiteral("sort by %1").arg(label)));
        }
        return promptAnswer(
            "clarification", QStringLiteral("Which column should I sort by?"), std::move(options));
    }
    return promptAnswer("unsupported", QStringLiteral("This panel has no table to sort."));
}

// Without a symbol, takes the first non-empty one found among the panel's widgets, and ALPN if
// there is none. The chosen symbol must be known to the universe either way, otherwise nothing is
// added.
PromptReading addChart(const object *tab, QString symbol)
{
    // The loop assigns to symbol itself, so when no widget has one it ends up empty and the
    // fallback below applies.
    if (symbol.isEmpty())
        for (const value &widget : widgetsOf(tab))
            if (symbol = panelTextAt(widget.as_object(), "symbol"); !symbol.isEmpty())
                break;
    symbol = symbol.isEmpty() ? QStringLiteral("ALPN") : symbol.toUpper();
    if (!SampleUniverse::instance().knows(symbol))
        return promptAnswer(
            "unsupported", QStringLiteral("No company matches \"%1\".").arg(symbol));
    return promptChange(
        {{"op", "create_stock_chart"},
            {"chart",
                {{"symbol", panelJsonText(symbol)}, {"compare_slots", array {}}, {"range", "1Y"},
                    {"indicators", {"volume"}}, {"width", "full"}}}},
        QStringLiteral("Added a chart of %1.").arg(symbol));
}

// Understands a few phrasings: "add ALPN", "remove ALPN", "sort by <column> [ascending]",
// "add a chart [of ALPN]" and "ask <question>" (a new Ask widget, answered at once).
PromptReading readPanelPrompt(
    PanelsWorkspace &workspace, const QString &tabId, const QString &prompt)
{
    // The symbol is optional: "add chart for ALPN" captures "ALPN", while "add a chart" captures
    // nothing and leaves the choice to addChart.
    static const QRegularExpression chart(
        QStringLiteral("^add (?:a )?chart(?: (?:of|for) ([a-z.]+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The capture is lazy because its character set also covers spaces and letters. A greedy one
    // would take "ALPN to the panel" whole; this way "add ALPN to the panel" yields "ALPN".
    static const QRegularExpression add(
        QStringLiteral("^add ([\\w .&]+?)(?: to (?:the |this )?panel)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression remove(
        QStringLiteral("^(?:remove|delete) ([a-z.]+)(?: from (?:the |this )?panel)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Lazy for the same reason as above: "sort by price asc" must split into "price" and "asc"
    // instead of searching for a column called "price asc".
    static const QRegularExpression sort(
        QStringLiteral(
            "^sort (?:the table )?by ([\\w %/]+?)(?: (asc|ascending|desc|descending))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ask(
        QStringLiteral("^ask (.+)$"), QRegularExpression::CaseInsensitiveOption);
    // Collapses runs of whitespace to single spaces, which the patterns rely on, as they expect
    // exactly one space between words.
    const QString request = prompt.simplified();
    // May be null when the id names no tab. The helpers accept that through widgetsOf, and an
    // operation is still checked against the tab when it is applied.
    const object *tab = workspace.tab(tabId.isEmpty() ? workspace.activeTabId : tabId);
    if (const auto found = ask.match(request); found.hasMatch())
        return promptChange({{"op", "create_ask"},
                                {"widget",
                                    {{"question", panelJsonText(found.captured(1))},
                                        {"title", panelJsonText(found.captured(1).left(60))}}}},
            QStringLiteral("Added an Ask."));
    // Has to be tried before the general "add" pattern, which also matches "add a chart" and would
    // look for a company called "a chart".
    if (const auto found = chart.match(request); found.hasMatch())
        return addChart(tab, found.captured(1));
    if (const auto found = add.match(request); found.hasMatch())
        return addCompany(found.captured(1));
    if (const auto found = remove.match(request); found.hasMatch())
        return removeCompany(tab, found.captured(1));
    // A missing direction is an empty capture, which does not start with "asc", so "sort by price"
    // sorts descending.
    if (const auto found = sort.match(request); found.hasMatch())
        return sortTable(
            tab, found.captured(1), found.captured(2).startsWith(u"asc", Qt::CaseInsensitive));
    // Catches a request without a verb, such as a bare symbol or part of a name, and offers to add
    // the companies it matches.
    if (array options = companyChoices(request, QStringLiteral("Add")); !options.empty())
        return promptAnswer("clarification",
            QStringLiteral("What should I do with %1?").arg(request), std::move(options));
    return promptAnswer("unsupported",
        QStringLiteral(
            "Panels cannot do that yet. Try \"add ALPN\", \"sort by price\" or \"add a chart\"."));
}

// Fills in every key of a command's answer with neutral defaults, which callers then overwrite
// where they have more to say. The state is read at the time of the call, so call this after the
// workspace has been changed and its revision raised.
object commandAnswer(const PanelsWorkspace &workspace, const QString &commandId,
    const QString &status, const QString &message, bool canUndo)
{
    return {{"state", workspace.state()}, {"status", panelJsonText(status)},
        {"message", panelJsonText(message)}, {"command_id", panelJsonText(commandId)},
        {"show_alerts", false}, {"options", array {}}, {"can_undo", canUndo},
        {"focus_widget_id", nullptr}, {"created_ask_ids", array {}}, {"capability_gap", nullptr}};
}

// Applies operations as one change that can be undone; the answer, or the failure to send.
std::variant<object, HttpResponse> applyChange(PanelsWorkspace &workspace, const QString &commandId,
    const std::optional<QString> &tabId, const array &operations)
{
    // A full copy of the tabs, which must be taken before the operations run because they edit the
    // workspace in place. If they fail, the copy is simply dropped and no undo entry appears.
    PanelsWorkspace::Change change {commandId, workspace.tabs, workspace.activeTabId};
    const AppliedOperations applied = applyPanelOperations(workspace, tabId, operations);
    // Two kinds of failure part here: a target that does not exist becomes an HTTP error, while an
    // unknown operation is a normal answer with status "unsupported". Neither raises the revision.
    if (!applied.applied && applied.failureStatus != 200)
        return HttpResponse::error(
            applied.failureStatus, applied.message, QStringLiteral("not_found"));
    if (!applied.applied)
        return commandAnswer(
            workspace, commandId, QStringLiteral("unsupported"), applied.message, false);
    // Raised once per command, however many operations it held, and before commandAnswer reads the
    // state.
    ++workspace.revision;
    workspace.undoable.push_back(std::move(change));
    object answer
        = commandAnswer(workspace, commandId, QStringLiteral("applied"), applied.message, true);
    answer["show_alerts"] = applied.showAlerts;
    answer["created_ask_ids"] = applied.createdAskIds;
    // Left null when no widget is to be focused.
    if (applied.focusWidgetId)
        answer["focus_widget_id"] = panelJsonText(*applied.focusWidgetId);
    return answer;
}

// Takes the outcome by value so that a failure response can be moved out; an answer object is
// serialised with the default success status of HttpResponse::json.
HttpResponse sent(std::variant<object, HttpResponse> outcome)
{
    if (auto *failure = std::get_if<HttpResponse>(&outcome))
        return std::move(*failure);
    return HttpResponse::json(std::get<object>(outcome));
}

// Operations sent directly are applied and answered without a trace in the conversation. Only
// prompts add a turn, including those that change nothing.
HttpResponse runCommand(PanelsWorkspace &workspace, const QString &commandId, const object &body)
{
    const std::optional<QString> tabId = textIn(body, "tab_id");
    const QString prompt = textIn(body, "prompt").value_or(QString()).trimmed();
    const value *operations = body.if_contains("operations");
    // An empty array counts as no operations, just as a prompt of blanks counts as no prompt after
    // trimming.
    const bool hasOperations
        = operations && operations->is_array() && !operations->as_array().empty();
    // True when both or neither are given. With operations alone it compares true to false and
    // passes; with both it compares false to false, and with neither true to true, so both cases
    // are refused.
    if (prompt.isEmpty() == !hasOperations)
        return invalidRequest(QStringLiteral("Send a prompt or operations, not both or neither."));
    if (hasOperations)
        return sent(applyChange(workspace, commandId, tabId, operations->as_array()));

    const PromptReading reading = readPanelPrompt(workspace, tabId.value_or(QString()), prompt);
    std::variant<object, HttpResponse> outcome = reading.operations.empty()
        ? commandAnswer(workspace, commandId, reading.status, reading.message, false)
        : applyChange(workspace, commandId, tabId, reading.operations);
    // An HTTP failure from applyChange has no answer object to extend, so it is sent as it is and
    // leaves no conversation turn.
    object *answer = std::get_if<object>(&outcome);
    if (!answer)
        return sent(std::move(outcome));
    // When the operations were refused, the message from applyChange explains why and must stay;
    // the prompt's wording, such as "Added ALPN.", would claim a change that did not happen.
    if (!reading.operations.empty() && answer->at("status") == "applied")
        (*answer)["message"] = panelJsonText(reading.message);
    (*answer)["options"] = reading.options;
    // Turns are kept apart from the tabs, so an undo restores the panel but leaves the
    // conversation alone. Without a tab id the turn goes to the active tab.
    workspace.conversation[tabId.value_or(workspace.activeTabId)].push_back(
        // The turn keeps the command's id, so that its undo can be offered beside it.
        object {{"id", panelJsonText(commandId)}, {"prompt", panelJsonText(prompt)},
            {"message", answer->at("message")}, {"status", answer->at("status")},
            {"options", reading.options}, {"created_at", "2024-01-02T15:00:00Z"}});
    return sent(std::move(outcome));
}

// Only the newest entry can be undone. After changes A and B, undoing B leaves A and the undo on
// the stack, so the undo is now the newest and a request to undo A is answered "unsupported".
HttpResponse runUndo(PanelsWorkspace &workspace, const QString &undoId, const QString &targetId)
{
    if (workspace.undoable.empty() || workspace.undoable.back().commandId != targetId)
        return HttpResponse::json(commandAnswer(workspace, undoId, QStringLiteral("unsupported"),
            QStringLiteral("This change can no longer be undone."), false));
    // Moved out before pop_back destroys the entry. The current tabs must then be pushed before
    // they are overwritten below, or the undo itself could not be reversed.
    PanelsWorkspace::Change undone = std::move(workspace.undoable.back());
    workspace.undoable.pop_back();
    // The undo is a change of its own, so undoing it again brings the change back.
    workspace.undoable.push_back({undoId, workspace.tabs, workspace.activeTabId});
    workspace.tabs = std::move(undone.tabsBefore);
    workspace.activeTabId = undone.activeBefore;
    // Goes up and is never set back to the earlier number: undoing at revision 5 gives 6. A client
    // still holding 5 then gets a conflict instead of editing tabs it has not seen.
    ++workspace.revision;
    return HttpResponse::json(commandAnswer(
        workspace, undoId, QStringLiteral("applied"), QStringLiteral("Undone."), true));
}

using CommandRunner = std::function<HttpResponse(PanelsWorkspace &workspace,
    const QString &commandId, const object &body, const HttpRequest &request)>;

// The shared wire of commands and undos: session, body, record of answers, revision check and
// the fate of the answer that tests may have asked for.
void commandRoute(SampleBackend &backend, const QString &pattern, CommandRunner run)
{
    // Both are captured by reference in the handler, so they must live as long as the route does.
    SampleAccounts &accounts = SampleAccounts::of(backend);
    SamplePanels &panels = SamplePanels::of(backend);
    backend.streamRoute(SampleBackend::Method::Post, pattern,
        [&accounts, &panels, run = std::move(run)](const HttpRequest &request, QTcpSocket *socket) {
            // Sends replayed and new answers alike, so a test can lose either. The refusals for a
            // missing session or command_id are written directly and do not ask for a fate.
            const auto answer = [&](const HttpResponse &response) {
                switch (panels.takeAnswerFate()) {
                case SamplePanels::AnswerFate::Send:
                    writeResponse(socket, response);
                    break;
                case SamplePanels::AnswerFate::Drop:
                    socket->abort();
                    break;
                // Writes nothing and leaves the socket open, so the client is left waiting, unlike
                // Drop, which breaks the connection at once.
                case SamplePanels::AnswerFate::Withhold:
                    break;
                }
            };
            // Must come before sessionUser below, whose result is dereferenced without a check.
            if (auto refusal = accounts.requireSession(request))
                return writeResponse(socket, *refusal);
            PanelsWorkspace &workspace = panels.workspace(*accounts.sessionUser(request));
            const std::optional<object> body = objectBody(request);
            const std::optional<QString> commandId
                = body ? textIn(*body, "command_id") : std::nullopt;
            if (!commandId || commandId->isEmpty())
                return writeResponse(
                    socket, invalidRequest(QStringLiteral("A command needs a command_id.")));
            // Counted before the lookup of recorded answers, so the number includes repeated sends
            // that run nothing.
            ++workspace.transmissions[*commandId];
            // Makes resending harmless: a known id gets its first answer and is not run again.
            // This has to precede the revision check. If c1 was applied at revision 4, the
            // workspace is at 5, and a resend still expecting 4 would otherwise be told of a
            // conflict its own change caused.
            if (const auto recorded = workspace.answers.constFind(*commandId);
                recorded != workspace.answers.cend())
                return answer(*recorded);
            // Requires a JSON integer; 4 is accepted, while "4" and 4.0 are not.
            const value *expected = body->if_contains("expected_revision");
            HttpResponse response;
            if (!expected || !expected->is_int64())
                response = invalidRequest(QStringLiteral("A command needs an expected_revision."));
            else if (expected->get_int64() != workspace.revision)
                response = HttpResponse::error(409,
                    QStringLiteral("Your panels changed elsewhere. They have been reloaded."),
                    QStringLiteral("conflict"));
            else
                response = run(workspace, *commandId, *body, request);
            // Recorded before sending, so an answer that is dropped or withheld can be fetched by
            // sending the same id again. Failures are recorded too: after a conflict, the client
            // needs a new command_id to try again. Commands and undos share this record, so ids
            // must differ across both.
            workspace.answers.insert(*commandId, response);
            answer(response);
        });
}

object tickerMatch(const QString &symbol, const QString &name, const char *type)
{
    return {{"symbol", panelJsonText(symbol)}, {"name", panelJsonText(name)}, {"type", type}};
}

HttpResponse tickerSearch(const HttpRequest &request)
{
    const QUrlQuery query = request.query();
    const QString words = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    // A missing or unreadable limit converts to 0 and is raised to 1, and 200 is cut to 50.
    const int limit = qBound(1, query.queryItemValue(QStringLiteral("limit")).toInt(), 50);
    array stocks;
    array funds;
    // The test for empty words is needed because every string starts with the empty string, so a
    // blank search would list everything. Symbols match from their beginning, names anywhere.
    const auto matches = [&words](const QString &symbol, const QString &name) {
        return !words.isEmpty()
            && (symbol.startsWith(words, Qt::CaseInsensitive)
                || name.contains(words, Qt::CaseInsensitive));
    };
    const SampleUniverse &universe = SampleUniverse::instance();
    for (const SampleCompany &company : universe.companies())
        if (qsizetype(stocks.size()) < limit && matches(company.symbol, company.name))
            stocks.push_back(tickerMatch(company.symbol, company.name, "stock"));
    // Funds get what the stocks leave of the shared limit: with a limit of 10 and 7 stocks found,
    // at most 3 funds follow.
    for (const SampleFund &fund : universe.funds())
        if (qsizetype(stocks.size() + funds.size()) < limit && matches(fund.symbol, fund.name))
            funds.push_back(tickerMatch(fund.symbol, fund.name, "etf"));
    return HttpResponse::json(object {{"stocks", std::move(stocks)}, {"funds", std::move(funds)}});
}

// What panels can hold: the stock sections a panel takes (the stock page offers those), the
// widget kinds and the operations of the command language.
object panelCapabilities()
{
    array sections;
    for (const char *section : {"overview", "financials", "valuation", "quality", "dividend",
             "moat", "profile", "peers", "transcripts"})
        sections.push_back({{"section", section}, {"enabled", true}});
    // These lists only tell the client what is on offer. runCommand does not consult them before
    // it passes operations on, so they have to be kept in step with what applyPanelOperations
    // handles.
    return {{"prompts", true}, {"sections", std::move(sections)},
        {"widgets",
            {{"stock_chart", {{"enabled", true}}}, {"table", {{"enabled", true}}},
                {"screen_definition", {{"enabled", true}}}, {"company", {{"enabled", true}}}}},
        {"operations",
            {"create_tab", "rename_tab", "archive_tab", "restore_tab", "delete_tab", "create_table",
                "update_table", "create_stock_chart", "create_screen_definition", "add_companies",
                "add_stock_sections", "move_widget", "set_row_layout", "remove_widget",
                "create_alert", "update_alert", "delete_alert", "update_kill_criteria"}},
        {"analysis_kinds",
            {"kill_criteria", "risk_matrix", "stock_tldr", "earnings_quality", "catalyst_timeline",
                "multiples_bands", "relative_value_scatter", "benchmark_strip"}}};
}

HttpResponse missingPanel()
{
    return HttpResponse::error(
        404, QStringLiteral("This panel no longer exists."), QStringLiteral("not_found"));
}

// The data routes of widget bodies: a tab's companies for some fields, and one widget's evidence.
void installPanelDataRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SamplePanels &panels = SamplePanels::of(backend);
    SampleMarketClock &clock = SampleMarketClock::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/tabs/{tab_id}/data"),
        [&panels, &clock](const HttpRequest &request, const QString &user) {
            const object *tab
                = panels.workspace(user).tab(request.params.value(QStringLiteral("tab_id")));
            if (!tab)
                return missingPanel();
            // Empty parts are skipped, so "a,,b" gives two fields and a missing parameter gives an
            // empty list.
            const QStringList fields = request.query()
                                           .queryItemValue(QStringLiteral("fields"))
                                           .split(u',', Qt::SkipEmptyParts);
            return HttpResponse::json(panelTabData(*tab, fields, clock.day()));
        });
    userRoute(backend, Method::Get,
        QStringLiteral("/api/v1/panels/tabs/{tab_id}/widgets/{widget_id}/data"),
        [&backend, &panels, &clock](const HttpRequest &request, const QString &user) {
            const object *tab
                = panels.workspace(user).tab(request.params.value(QStringLiteral("tab_id")));
            if (!tab)
                return missingPanel();
            const std::string widgetId
                = panelJsonText(request.params.value(QStringLiteral("widget_id")));
            // Running through the whole loop means that the tab has no such widget, which is the
            // 404 below. Once the id matches, every path returns.
            for (const value &widget : widgetsOf(tab)) {
                if (widget.as_object().at("id").as_string() != widgetId)
                    continue;
                // The table data is tried first, then the evidence. A widget that gets neither
                // does exist, so it is answered with a 503 and a request to retry instead of a
                // 404.
                if (std::optional<HttpResponse> table
                    = panelTableWidgetData(backend, widget.as_object(), request, clock.now()))
                    return *table;
                if (std::optional<object> evidence
                    = panelWidgetEvidence(widget.as_object(), clock.day()))
                    return HttpResponse::json(*evidence);
                return HttpResponse::error(503,
                    QStringLiteral("Evidence for this widget is being rebuilt. Try again in a "
                                   "minute."),
                    QStringLiteral("evidence_unavailable"));
            }
            return HttpResponse::error(404,
                QStringLiteral("This widget is no longer on the panel."),
                QStringLiteral("not_found"));
        });
}

} // namespace

void installPanelsRoutes(SampleBackend &backend)
{
    installPanelDataRoutes(backend);
    installPanelMetricRoutes(backend);
    using Method = SampleBackend::Method;
    SamplePanels &panels = SamplePanels::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/state"),
        [&panels](const HttpRequest &request, const QString &user) {
            return withEtag(request, HttpResponse::json(panels.workspace(user).state()));
        });
    commandRoute(backend, QStringLiteral("/api/v1/panels/commands"),
        [](PanelsWorkspace &workspace, const QString &commandId, const object &body,
            const HttpRequest &) { return runCommand(workspace, commandId, body); });
    // Two ids meet here: the command_id in the body names the undo itself, and the one in the path
    // names the change to take back.
    commandRoute(backend, QStringLiteral("/api/v1/panels/commands/{command_id}/undo"),
        [](PanelsWorkspace &workspace, const QString &undoId, const object &,
            const HttpRequest &request) {
            return runUndo(workspace, undoId, request.params.value(QStringLiteral("command_id")));
        });
    // Switching tabs bypasses commandRoute: it needs no expected revision, raises none and adds no
    // undo entry. Undo entries do hold the active tab, though, so undoing a change also returns to
    // the tab that was active before it.
    userRoute(backend, Method::Patch, QStringLiteral("/api/v1/panels/active-tab"),
        [&panels](const HttpRequest &request, const QString &user) {
            PanelsWorkspace &workspace = panels.workspace(user);
            const std::optional<object> body = objectBody(request);
            const std::optional<QString> tabId = body ? textIn(*body, "tab_id") : std::nullopt;
            if (!tabId)
                return invalidRequest(QStringLiteral("Name the tab to show."));
            if (!workspace.tab(*tabId))
                return HttpResponse::error(404, QStringLiteral("This panel no longer exists."),
                    QStringLiteral("not_found"));
            workspace.activeTabId = *tabId;
            return HttpResponse::json(workspace.state());
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/conversation"),
        [&panels](const HttpRequest &request, const QString &user) {
            // A tab without any turns gives an empty list and not an error, as the id is not
            // checked against the tabs.
            const QString tabId = request.query().queryItemValue(QStringLiteral("tab_id"));
            return HttpResponse::json(
                object {{"turns", panels.workspace(user).conversation.value(tabId)}});
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/capabilities"),
        [](const HttpRequest &, const QString &) {
            // Built afresh for each request because addTemplateCapabilities extends the object in
            // place.
            object capabilities = panelCapabilities();
            addTemplateCapabilities(capabilities);
            return HttpResponse::json(capabilities);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/panels/ticker-search"),
        [](const HttpRequest &request, const QString &) { return tickerSearch(request); });
}

} // namespace orvex::sample
