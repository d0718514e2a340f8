/*
 * Serves the Strategy Lab over HTTP, from compiling a prompt to downloading trades and requesting
 * a plan. Compiling stores a run, confirming it records a start time, and later requests derive
 * its progress from the clock, so no background job exists. Routes on a single run share one
 * wrapper that finds the run among the signed-in user's own, and commands add a second wrapper for
 * refusals. Handlers then check the run's state and answer 409 when the action does not fit it.
 * All of them work on the one lab that belongs to the backend.
 */
#include "sample_backend/request_body.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/strategy_lab_runs.h"
#include "sample_backend/user_routes.h"

#include <QTcpSocket>
#include <QTimer>

namespace orvex::sample {

namespace {

// Limits only the page's list; older runs stay stored and can still be fetched by id.
constexpr qsizetype kRecentRuns = 20;

using RunHandler = std::function<HttpResponse(
    SampleStrategyLab &lab, SampleStrategyRun &run, const QString &userId)>;

// A route on one run of the signed-in user; 404 for any other id.
void runRoute(
    SampleBackend &backend, SampleBackend::Method method, const QString &below, RunHandler handler)
{
    // The handlers keep this pointer after the function returns. That works because the lab is a
    // child object of the backend and lives as long as it does.
    SampleStrategyLab *lab = &SampleStrategyLab::of(backend);
    userRoute(backend, method, QStringLiteral("/api/v1/strategy-lab/runs/{id}") + below,
        [lab, handler](const HttpRequest &request, const QString &userId) {
            // The search covers only this user's runs, so another user's run id gives the same 404
            // as an unknown one.
            SampleStrategyRun *run = lab->run(userId, request.params.value(QStringLiteral("id")));
            if (!run)
                return HttpResponse::error(
                    404, QStringLiteral("No such Strategy Lab run."), QStringLiteral("not_found"));
            // The handler receives a reference into the user's stored list, so its changes persist
            // without a save step. Adding a run may move the list's elements, so the reference
            // must not be used after that.
            return handler(*lab, *run, userId);
        });
}

// A command route: a refusal a test asked for comes first.
void commandRoute(SampleBackend &backend, const QString &below, RunHandler handler)
{
    runRoute(backend, SampleBackend::Method::Post, below,
        [handler](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &userId) {
            // The run has already been found here, so a request with an unknown id gets its 404
            // and leaves the refusal waiting. Taking the refusal clears it, so it affects one
            // command only.
            if (std::optional<HttpResponse> refusal = lab.takeRefusal())
                return *refusal;
            return handler(lab, run, userId);
        });
}

HttpResponse activeRunConflict()
{
    return HttpResponse::error(
        409, QStringLiteral("active_run_conflict"), QStringLiteral("active_run_conflict"));
}

HttpResponse runAnswer(const SampleStrategyLab &lab, const SampleStrategyRun &run)
{
    return HttpResponse::json(boost::json::object {{"run", lab.runJson(run)}});
}

// A compiled or refused run of `prompt`, stored awaiting confirmation or as refused.
HttpResponse compiled(SampleStrategyLab &lab, const QString &userId, const QString &prompt)
{
    const SampleCompile compile = sampleStrategyCompile(prompt);
    // A refused run is stored too, since run-closest later looks it up by id. The values follow
    // the struct's field order: the first nullopt means not yet confirmed, the last means no plan
    // requested. The refusal reason goes into the error message, where runJson reports it.
    SampleStrategyRun &run = lab.add(userId,
        {lab.nextId(), prompt,
            compile.supported ? QStringLiteral("awaiting_confirmation") : QStringLiteral("refused"),
            lab.now(), std::nullopt, compile.spec, compile.echo,
            compile.supported ? std::nullopt : std::optional(compile.refusalReason), std::nullopt});
    // Both outcomes are ordinary JSON answers told apart by "decision". In a refusal the spec and
    // echo describe the suggested prompt, not the one the user typed.
    if (compile.supported)
        return HttpResponse::json(
            boost::json::object {{"decision", "supported"}, {"run", lab.runJson(run)},
                {"spec", compile.spec}, {"deterministic_echo", jsonString(compile.echo)}});
    return HttpResponse::json(boost::json::object {{"decision", "refused"},
        {"refusal_reason", jsonString(compile.refusalReason)}, {"closest_spec", compile.spec},
        {"closest_supported_prompt", jsonString(compile.closestPrompt)},
        {"closest_spec_echo", jsonString(compile.echo)}, {"run_id", jsonString(run.id)}});
}

bool succeeded(const SampleStrategyLab &lab, const SampleStrategyRun &run)
{
    // The stored status stays "queued" after a confirmed run completes, so success has to be read
    // through statusAt.
    return lab.statusAt(run) == u"succeeded";
}

HttpResponse notFinished()
{
    return HttpResponse::error(
        409, QStringLiteral("This run has not succeeded."), QStringLiteral("run_not_succeeded"));
}

} // namespace

void installStrategyLabRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    SampleStrategyLab *lab = &SampleStrategyLab::of(backend);
    SampleAccounts *accounts = &SampleAccounts::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/strategy-lab/page"),
        [lab, accounts](const HttpRequest &, const QString &userId) {
            // This comes before the account check, so a lab that is not offered answers 404
            // whatever the account's settings are.
            if (!lab->offered())
                return HttpResponse::error(
                    404, QStringLiteral("Not found."), QStringLiteral("not_found"));
            const std::optional<boost::json::object> user = accounts->user(userId);
            const auto *enabled = user ? user->if_contains("llm_features_enabled") : nullptr;
            // An unknown user, a missing flag, a flag of another type and a plain false all end in
            // the same 403.
            if (!enabled || !enabled->is_bool() || !enabled->get_bool())
                return HttpResponse::error(403,
                    QStringLiteral("AI features are not enabled for this account."),
                    QStringLiteral("llm_features_disabled"));
            boost::json::array recent;
            const QList<SampleStrategyRun> &runs = lab->runs(userId);
            // Runs are appended as they are made, so walking backwards lists the newest first.
            // With 25 runs the page shows the 25th down to the 6th.
            for (auto run = runs.crbegin();
                 run != runs.crend() && qsizetype(recent.size()) < kRecentRuns; ++run)
                recent.push_back(lab->runJson(*run));
            return HttpResponse::json(boost::json::object {{"recent_runs", std::move(recent)}});
        });
    // Compiling takes a while: the answer is held back for the lab's compile time.
    backend.streamRoute(Method::Post, QStringLiteral("/api/v1/strategy-lab/compile"),
        [lab, accounts](const HttpRequest &request, QTcpSocket *socket) {
            // This route bypasses userRoute to get hold of the socket, so it must check the
            // session itself. The sessionUser dereference further down relies on this check having
            // passed.
            if (std::optional<HttpResponse> refusal = accounts->requireSession(request))
                return writeResponse(socket, *refusal);
            const std::optional<boost::json::object> body = objectBody(request);
            const auto *prompt = body ? body->if_contains("prompt") : nullptr;
            // A missing body, a missing or non-string prompt and a prompt of blanks all become an
            // empty string, so one check covers them.
            const QString text
                = prompt && prompt->is_string() ? textOf(*prompt).trimmed() : QString();
            if (text.isEmpty())
                return writeResponse(socket,
                    HttpResponse::error(422, QStringLiteral("Describe a strategy to compile."),
                        QStringLiteral("empty_prompt")));
            // The run is stored before the delay starts, so it exists even if the client
            // disconnects while waiting.
            const HttpResponse answer = compiled(*lab, *accounts->sessionUser(request), text);
            // Passing the socket as the timer's context cancels the callback if the socket is
            // destroyed first; without it the write could reach a deleted object.
            QTimer::singleShot(
                lab->compileTime(), socket, [socket, answer] { writeResponse(socket, answer); });
        });
    runRoute(backend, Method::Get, {},
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &) {
            boost::json::object answer {{"run", lab.runJson(run)},
                {"trading_plan", sampleStrategyPlanState(run, lab.now())}};
            // The finish time is the confirm time plus the queue seconds plus one second per work
            // item, the same moment at which statusAt turns to succeeded. Both must use the same
            // sum.
            if (succeeded(lab, run))
                answer["report"] = sampleStrategyReport(run,
                    run.confirmedAt->addSecs(
                        SampleStrategyLab::kQueuedSeconds + SampleStrategyLab::kWorkItems));
            return HttpResponse::json(answer);
        });
    commandRoute(backend, QStringLiteral("/confirm"),
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &userId) {
            if (run.status != u"awaiting_confirmation")
                return HttpResponse::error(409,
                    QStringLiteral("This run is not awaiting confirmation."),
                    QStringLiteral("not_awaiting_confirmation"));
            // One run may be active per user. The check has to come before the status change
            // below, or this run would count as the conflict.
            if (lab.hasActiveRun(userId))
                return activeRunConflict();
            // Both fields belong together: statusAt counts from confirmedAt, and without it the
            // elapsed time would stay 0.
            run.status = QStringLiteral("queued");
            run.confirmedAt = lab.now();
            return runAnswer(lab, run);
        });
    commandRoute(backend, QStringLiteral("/cancel"),
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &) {
            // The derived status is needed because a completed run still stores "queued" and would
            // otherwise look cancellable.
            const QString status = lab.statusAt(run);
            if (status != u"awaiting_confirmation" && status != u"queued" && status != u"running")
                return HttpResponse::error(409, QStringLiteral("This run has already finished."),
                    QStringLiteral("run_finished"));
            // Any stored status other than "queued" is returned as it is, so this stops the
            // clock-driven progress for good.
            run.status = QStringLiteral("cancelled");
            return runAnswer(lab, run);
        });
    commandRoute(backend, QStringLiteral("/run-closest"),
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &userId) {
            if (run.status != u"refused")
                return HttpResponse::error(409,
                    QStringLiteral("Only a refused run has a closest spec."),
                    QStringLiteral("not_refused"));
            if (lab.hasActiveRun(userId))
                return activeRunConflict();
            // The run does not keep the suggested prompt, so compiling its own prompt again
            // recovers it. The result is a new run awaiting confirmation, and the refused one
            // stays in the list.
            return compiled(lab, userId, sampleStrategyCompile(run.prompt).closestPrompt);
        });
    runRoute(backend, Method::Get, QStringLiteral("/trades.csv"),
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &) {
            if (!succeeded(lab, run))
                return notFinished();
            HttpResponse answer {200, sampleStrategyTrades(), "text/csv", {}};
            // Without a name of its own, run sl-0007 downloads as strategy-lab-sl-0007-trades.csv.
            const QString name = run.tradesFileName.isEmpty()
                ? QStringLiteral("strategy-lab-%1-trades.csv").arg(run.id)
                : run.tradesFileName;
            answer.headers.append({"Content-Disposition",
                QStringLiteral("attachment; filename=\"%1\"").arg(name).toUtf8()});
            return answer;
        });
    runRoute(backend, Method::Get, QStringLiteral("/trading-plan"),
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &) {
            // Any run may be asked, whatever its status; one without a plan request answers
            // "not_requested".
            return HttpResponse::json(sampleStrategyPlanState(run, lab.now()));
        });
    commandRoute(backend, QStringLiteral("/trading-plan"),
        [](SampleStrategyLab &lab, SampleStrategyRun &run, const QString &) {
            if (!succeeded(lab, run))
                return notFinished();
            // A request after a failure that may be retried starts over.
            const bool retry = run.planRequestedAt && run.planFailureRetryable == true
                && sampleStrategyPlanState(run, lab.now()).at("status") == "failed";
            // A plan that is generating, has succeeded or has failed for good is left alone, so
            // repeated posts do not restart its wait. For the seeded run, the first post keeps its
            // stored failure; a post after that failure shows takes the lab's current setting, and
            // an empty setting lets the new plan succeed.
            if (!run.planRequestedAt || retry) {
                // A run seeded to fail keeps its first failure; later plans follow the switch.
                if (run.planRequestedAt || !run.planFailureRetryable)
                    run.planFailureRetryable = lab.planFailure();
                run.planRequestedAt = lab.now();
            }
            return HttpResponse::json(sampleStrategyPlanState(run, lab.now()));
        });
}

} // namespace orvex::sample
