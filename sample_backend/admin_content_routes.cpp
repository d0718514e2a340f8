/*
 * Gives administrators a report on prompts that could not be served and a simulated queue of blog
 * jobs, both kept in the shared AdminState. Seeding builds the request rows first and derives the
 * groups from them; report, check-off and export then work on these lists, and report and export
 * share one filter. Blog requests create jobs through enqueued, and nothing here runs in the
 * background: a job moves on when its status is read. Check-offs, new jobs, retries and
 * unpublishing are recorded with the administrator who asked.
 */
#include "sample_backend/admin_state.h"
#include "sample_backend/sample_accounts.h"

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;

// Sent along with the report as labels. The filter does not check a category against this list, so
// an unknown one is no error and just matches no row.
const boost::json::object categories {{"missing_data", "Missing data"},
    {"unsupported_action", "Unsupported action"}, {"out_of_scope", "Out of scope"}};

// 120 requests over the last 90 days, newest first, spoken and typed, in six groups: one checked
// off after its last request (done), one checked off before newer requests came (open again),
// the rest never checked off.
void seedPromptGaps(AdminState &state)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Gap {
        const char *category;
        const char *capability;
        const char *prompt;
    };
    // Each capability appears once. Rows are matched to their group by capability alone, here and
    // in the done route, and rely on that.
    const Gap gaps[] = {
        {"missing_data", "options_chain", "Show me the options chain for ALPN"},
        {"missing_data", "short_interest", "What is the short interest in KSTL right now?"},
        {"unsupported_action", "place_order", "Buy ten shares of BLUF at the open"},
        {"unsupported_action", "set_price_alert", "Tell me when BLUF drops under 40"},
        {"out_of_scope", "weather", "Will it rain in Chicago tomorrow?"},
        {"missing_data", "insider_trades", "Which insiders sold ALPN stock this quarter?"},
    };
    const char *const users[] = {SampleAccounts::kOrdinaryUserId, SampleAccounts::kAdministratorId,
        "u-1003", "u-1017", "u-1042"};
    for (int i = 0; i < 120; ++i) {
        // Spreads the requests evenly: 5 shares no factor with 6, so each block of 12 requests
        // uses each gap twice, and i / 12 shifts the order by one per block. Request 0 takes gap
        // 0, request 1 gap 5 and request 12 gap 1. Each gap ends up with 20 requests.
        const Gap &gap = gaps[(i * 5 + i / 12) % 6];
        const bool voice = i % 4 == 1;
        // Requests lie 18 hours apart (90 days / 120), moved back by one hour plus up to 50
        // minutes. That shift is smaller than the step, so the rows stay newest first. The oldest,
        // i = 119, is 89 days, 7 hours and 45 minutes old and still within the 90 days.
        const QDateTime at = now.addSecs(-qint64(i) * 90 * 86400 / 120 - 3600 - (i % 11) * 300);
        state.gapRequests.push_back({{"id", "cmd-" + std::to_string(5000 - i)},
            {"created_at", utc(at)}, {"user_id", users[i % 5]},
            {"tab_id",
                voice ? boost::json::value(nullptr)
                      : boost::json::value("tab-" + std::to_string(1 + i % 3))},
            {"prompt", gap.prompt}, {"message", "No tool can provide this yet."},
            {"source", voice ? "voice" : "text"}, {"category", gap.category},
            {"capability", gap.capability},
            {"detail",
                i % 3 == 0 ? boost::json::value(nullptr)
                           : boost::json::value(
                               std::string("Needs a ") + gap.capability + " capability.")},
            {"done", false}});
    }
    // The group totals are counted from the rows just made, so the two lists agree.
    for (const Gap &gap : gaps) {
        qint64 requests = 0;
        QSet<std::string> asked;
        boost::json::value lastSeen = nullptr;
        for (const boost::json::object &row : state.gapRequests) {
            if (row.at("capability") != gap.capability)
                continue;
            ++requests;
            asked.insert(std::string(row.at("user_id").as_string()));
            // Times are compared as text, here and in the filters below, so utc has to give text
            // that sorts by time.
            if (lastSeen.is_null() || lastSeen.as_string() < row.at("created_at").as_string())
                lastSeen = row.at("created_at");
        }
        state.gapGroups.push_back(
            {{"capability", gap.capability}, {"category", gap.category}, {"requests", requests},
                {"users", asked.size()}, {"last_seen", lastSeen}, {"done_at", nullptr}});
    }
    // Marks the requests made up to and including `at`; later ones stay open.
    const auto checkOff = [&state](const char *capability, const std::string &at) {
        for (boost::json::object &group : state.gapGroups) {
            if (group.at("capability") == capability)
                group["done_at"] = at;
        }
        for (boost::json::object &row : state.gapRequests) {
            if (row.at("capability") == capability && row.at("created_at").as_string() <= at)
                row["done"] = true;
        }
    };
    checkOff("weather", utc(now));
    // The newest place_order request, i = 4, is a little over three days old and thus later than
    // this check-off. groupDone therefore reports the group as open, while its requests from
    // before the check-off are done.
    checkOff("place_order", utc(now.addDays(-20)));
}

struct GapFilter {
    QString category;
    qint64 days = 30;
    QString status;
};

// Nothing when the status is not one of the three or the days are not a whole number.
std::optional<GapFilter> gapFilter(const HttpRequest &request)
{
    const std::optional<qint64> days
        = queryNumber(request, QStringLiteral("days"), 30, 1, 3650, OutOfRange::Clamp);
    // The 0 just fills the field when the days could not be read; the check below then returns
    // nothing, so that filter is not used.
    GapFilter filter {queryText(request, "category"), days.value_or(0),
        queryText(request, "status", QStringLiteral("open"))};
    if (!days || (filter.status != u"open" && filter.status != u"done" && filter.status != u"all"))
        return std::nullopt;
    return filter;
}

// Worked out on demand instead of stored, so a last_seen later than the check-off makes the group
// open again by itself. A check-off at the very time of the last request counts as done, and a
// group with a null done_at is open.
bool groupDone(const boost::json::object &group)
{
    return group.at("done_at").is_string() && group.at("last_seen").is_string()
        && group.at("done_at").as_string() >= group.at("last_seen").as_string();
}

bool selected(const GapFilter &filter, const boost::json::object &row, bool done)
{
    if (!filter.category.isEmpty() && !isText(row.at("category"), filter.category))
        return false;
    // For "open" the comparison with "done" is false, so rows that are not done match; for "done"
    // it is true and the done rows match.
    return filter.status == u"all" || (filter.status == u"done") == done;
}

boost::json::array selectedRequests(const AdminState &state, const GapFilter &filter)
{
    // The cutoff moves with the clock at each call and is inclusive. Rows keep the order of
    // gapRequests.
    const std::string since = utc(QDateTime::currentDateTimeUtc().addDays(-filter.days));
    boost::json::array rows;
    for (const boost::json::object &request : state.gapRequests) {
        // A request counts as done by its own flag, not by its group's state, so an open group can
        // hold done requests.
        if (request.at("created_at").as_string() >= since
            && selected(filter, request, request.at("done") == true))
            rows.push_back(request);
    }
    return rows;
}

// Values other than text, such as null, become an empty field. A text with a comma, quote or line
// feed is wrapped in quotes and its own quotes are doubled: say "hi" becomes "say ""hi""".
QByteArray csvField(const boost::json::value &value)
{
    QByteArray text = value.is_string() ? QByteArray::fromStdString(std::string(value.get_string()))
                                        : QByteArray();
    if (text.contains(',') || text.contains('"') || text.contains('\n'))
        text = '"' + text.replace("\"", "\"\"") + '"';
    return text;
}

// Shared answer for a malformed and an unknown job id, since findJob returns end() for both.
HttpResponse unknownJob()
{
    return HttpResponse::error(404, QStringLiteral("not_found"), QStringLiteral("not_found"));
}

// The job of the path's "{job_id}"; none for an id that is not a whole number.
std::map<qint64, boost::json::object>::iterator findJob(
    AdminState &state, const HttpRequest &request)
{
    const std::optional<qint64> id
        = pathNumber(request, QStringLiteral("job_id"), 0, std::numeric_limits<qint64>::max());
    return id ? state.jobs.find(*id) : state.jobs.end();
}

bool visibleAscii(const QByteArray &key)
{
    // The range leaves out the space (0x20) and control characters. Bytes above 0x7F fail whether
    // char is signed or not: as negative numbers they miss the lower bound, as positive ones the
    // upper.
    return !key.isEmpty() && key.size() <= 200
        && std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

// Starts a job of `kind` once per "Idempotency-Key": a repeat of the key answers the first job.
HttpResponse enqueued(AdminState &state, const HttpRequest &request, const QString &administrator,
    const char *kind, boost::json::value slug)
{
    // The key is checked before anything changes. An empty key turns the repeat check off, so each
    // such request starts a job of its own.
    const QByteArray key = request.header("idempotency-key");
    if (!key.isEmpty() && !visibleAscii(key))
        return invalid(QStringLiteral("Idempotency-Key must be 1..200 visible ASCII characters."));
    const QString keyText = QString::fromLatin1(key);
    if (!key.isEmpty()) {
        // Only the key is compared, not the kind or the slug. A repeat is answered with "pending"
        // whatever the job's present status, and it is not recorded again.
        if (const auto first = state.startedJobs.find(keyText); first != state.startedJobs.end())
            return HttpResponse::json(
                boost::json::object {{"job_id", first->second}, {"status", "pending"}}, 202);
    }
    const qint64 id = state.nextJob++;
    // attempts counts started runs. retried is an internal flag that advance reads and the status
    // route strips from its answer.
    state.jobs[id] = {{"job_id", id}, {"kind", kind}, {"status", "pending"}, {"attempts", 0},
        {"max_attempts", 3}, {"retryable", false}, {"last_error", nullptr},
        {"article_slug", std::move(slug)}, {"retried", false}};
    // Stored after the job itself, so the id a repeat gets back is one that findJob can resolve.
    if (!key.isEmpty())
        state.startedJobs[keyText] = id;
    state.record(administrator, kind, "blog_job", QString::number(id));
    return HttpResponse::json(boost::json::object {{"job_id", id}, {"status", "pending"}}, 202);
}

void fail(boost::json::object &job, bool retryable, const char *error)
{
    job["status"] = "failed";
    job["retryable"] = retryable;
    job["last_error"] = error;
}

// Jobs move one step each time their status is read. The daily article and a new image go
// pending, running, done. A custom article's first attempt fails and the worker retries it.
// A narration fails every attempt until the worker gives up; after an administrator's retry
// it succeeds.
void advance(boost::json::object &job)
{
    // Read five times, a custom job answers pending, running, failed, running and success, because
    // the status route copies its answer before it takes the step.
    const boost::json::value status = job.at("status");
    const boost::json::value kind = job.at("kind");
    const qint64 attempts = job.at("attempts").as_int64();
    if (status == "pending" || (status == "failed" && job.at("retryable") == true)) {
        // The attempt is counted as it starts, so attempts is 1 during the first run. last_error
        // stays until a success, so a second run still shows why the first one failed.
        job["status"] = "running";
        job["attempts"] = attempts + 1;
        return;
    }
    // Success and a failure that is not retryable stay as they are; only the retry route revives
    // such a failure.
    if (status != "running")
        return;
    if (kind == "custom" && attempts == 1)
        return fail(job, true, "The web search timed out; the worker will try again.");
    if (kind == "audio" && job.at("retried") != true) {
        // With max_attempts at 3, attempts 1 and 2 fail as retryable and attempt 3 fails for good.
        if (attempts < job.at("max_attempts").as_int64())
            return fail(job, true, "The narration service timed out.");
        return fail(job, false, "The narration service refused the text after 3 attempts.");
    }
    job["status"] = "success";
    job["last_error"] = nullptr;
    // Daily and custom jobs start without a slug and get one here, "markets-7" for job 7. Audio
    // and image jobs keep the slug they were started with.
    if (job.at("article_slug").is_null())
        job["article_slug"] = "markets-" + std::to_string(job.at("job_id").as_int64());
}

} // namespace

void installAdminPromptGapRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state)
{
    // Seeding appends to the state, so installing these routes twice on one state would double the
    // sample rows.
    seedPromptGaps(*state);
    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard/prompt-gaps"),
        [state](const HttpRequest &request, const QString &) {
            const std::optional<GapFilter> filter = gapFilter(request);
            if (!filter)
                return invalid(QStringLiteral(
                    "Give a status of open, done or all and a whole number of days."));
            const auto offset = queryNumber(
                request, QStringLiteral("offset"), 0, 0, kAnyOffset, OutOfRange::Clamp);
            if (!offset)
                return badQuery(QStringLiteral("offset"));
            // The total and the user count cover the whole selection; only the rows sent are cut
            // to a page, by 50 and the offset.
            const boost::json::array requests = selectedRequests(*state, *filter);
            QSet<std::string> users;
            for (const boost::json::value &row : requests)
                users.insert(std::string(row.at("user_id").as_string()));
            boost::json::array groups;
            // Groups follow the category and status but not the days. A group's own count covers
            // all of its requests, so over a short period it can exceed the report's total.
            for (const boost::json::object &group : state->gapGroups) {
                if (selected(*filter, group, groupDone(group)))
                    groups.push_back(group);
            }
            return HttpResponse::json(boost::json::object {{"report",
                {{"total", requests.size()}, {"users", users.size()}, {"groups", std::move(groups)},
                    {"requests", page(requests, 50, *offset)}, {"categories", categories}}}});
        });
    adminRoute(backend, state, Method::Post, QStringLiteral("prompt-gaps/done"),
        [state](const HttpRequest &request, const QString &administrator) {
            const boost::json::object body = bodyObject(request);
            const boost::json::value *category = body.if_contains("category");
            const boost::json::value *capability = body.if_contains("capability");
            const boost::json::value *done = body.if_contains("done");
            // Category and capability may be of any JSON type here: a value that is not text
            // equals no group and ends in the 404 below.
            if (!category || !capability || !done || !done->is_bool())
                return invalid(QStringLiteral("Name the group and say whether it is done."));
            for (boost::json::object &group : state->gapGroups) {
                if (group.at("category") != *category || group.at("capability") != *capability)
                    continue;
                // Undoing a check-off puts null back, which groupDone reads as open.
                group["done_at"] = done->get_bool()
                    ? boost::json::value(utc(QDateTime::currentDateTimeUtc()))
                    : nullptr;
                // The switch applies to all requests of the group, so undoing also reopens those
                // that an earlier check-off had marked.
                for (boost::json::object &row : state->gapRequests) {
                    if (row.at("capability") == group.at("capability"))
                        row["done"] = done->get_bool();
                }
                state->record(administrator, "prompt_gap.done", "prompt_gap",
                    QString::fromStdString(std::string(group.at("capability").as_string())), body);
                return HttpResponse::json(boost::json::object {{"ok", true}, {"group", group}});
            }
            return HttpResponse::error(
                404, QStringLiteral("gap_not_found"), QStringLiteral("gap_not_found"));
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("prompt-gaps/export"),
        [state](const HttpRequest &request, const QString &) {
            const std::optional<GapFilter> filter = gapFilter(request);
            if (!filter || queryText(request, "format") != u"csv")
                return invalid(QStringLiteral("Exports are CSV with a status of open, done or all "
                                              "and a whole number of days."));
            // The column order has to match the key list in the loop below.
            QByteArray csv = "created_at,user_id,category,capability,source,prompt\n";
            // Exports the whole selection; unlike the report it has no paging.
            for (const boost::json::value &row : selectedRequests(*state, *filter)) {
                QByteArrayList fields;
                for (const char *key :
                    {"created_at", "user_id", "category", "capability", "source", "prompt"})
                    fields.append(csvField(row.at(key)));
                csv += fields.join(',') + '\n';
            }
            HttpResponse response;
            response.body = csv;
            response.contentType = "text/csv; charset=utf-8";
            response.headers.append({"Content-Disposition",
                "attachment; filename=\"prompt gaps/" + filter->status.toUtf8() + " last "
                    + QByteArray::number(filter->days) + " days.csv\""});
            return response;
        });
}

void installAdminBlogRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state)
{
    adminRoute(backend, state, Method::Post, QStringLiteral("orvexblog/generate"),
        [state](const HttpRequest &request, const QString &administrator) {
            return enqueued(*state, request, administrator, "daily", nullptr);
        });
    adminRoute(backend, state, Method::Post, QStringLiteral("orvexblog/generate-custom"),
        [state](const HttpRequest &request, const QString &administrator) {
            const boost::json::object body = bodyObject(request);
            const boost::json::value *prompt = body.if_contains("prompt");
            const boost::json::value *tickers = body.if_contains("tickers");
            // Checked before enqueued runs, so a rejected body uses up neither a job id nor the
            // idempotency key. An empty tickers text passes, an empty prompt does not.
            if (!prompt || !prompt->is_string() || prompt->get_string().empty())
                return invalid(QStringLiteral("Write what the article should cover."));
            if (!tickers || !tickers->is_string())
                return invalid(QStringLiteral("Tickers are a text of symbols."));
            return enqueued(*state, request, administrator, "custom", nullptr);
        });
    // The kind serves as the route's ending, the job's kind and the recorded action. Both are
    // string literals, so the captured pointer stays valid as long as the handler does.
    for (const char *kind : {"audio", "image"}) {
        adminRoute(backend, state, Method::Post,
            QStringLiteral("orvexblog/articles/{slug}/regenerate-") + QLatin1String(kind),
            [state, kind](const HttpRequest &request, const QString &administrator) {
                // The slug is copied into enqueued's JSON parameter as the call is made, while the
                // temporary string behind c_str() still exists.
                return enqueued(*state, request, administrator, kind,
                    request.params.value(QStringLiteral("slug")).toStdString().c_str());
            });
    }
    adminRoute(backend, state, Method::Post, QStringLiteral("orvexblog/articles/{slug}/unpublish"),
        [state](const HttpRequest &request, const QString &administrator) {
            const QString slug = request.params.value(QStringLiteral("slug"));
            // The slug is recorded and echoed back without a lookup; this handler changes no
            // article or job.
            state->record(administrator, "blog.unpublish", "blog_article", slug);
            return HttpResponse::json(
                boost::json::object {{"ok", true}, {"slug", slug.toStdString()}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("orvexblog/jobs/{job_id}/status"),
        [state](const HttpRequest &request, const QString &) {
            const auto job = findJob(*state, request);
            if (job == state->jobs.end())
                return unknownJob();
            // Copied before advance, so the caller sees the state before this step: the first read
            // of a new job answers "pending" while the stored job is already running.
            boost::json::object answer = job->second;
            answer.erase("retried");
            advance(job->second);
            return HttpResponse::json(answer);
        });
    adminRoute(backend, state, Method::Post, QStringLiteral("orvexblog/jobs/{job_id}/retry"),
        [state](const HttpRequest &request, const QString &administrator) {
            const auto job = findJob(*state, request);
            if (job == state->jobs.end())
                return unknownJob();
            const boost::json::value status = job->second.at("status");
            if (status == "running")
                return HttpResponse::error(
                    409, QStringLiteral("job_running"), QStringLiteral("job_running"));
            // Pending and succeeded jobs are refused. A failed job is accepted even while it is
            // still retryable and the next status read would restart it.
            if (status != "failed")
                return HttpResponse::error(
                    409, QStringLiteral("job_not_failed"), QStringLiteral("job_not_failed"));
            job->second["status"] = "pending";
            job->second["retryable"] = false;
            // This flag lets a narration succeed on its next run. With attempts back at 0, a
            // custom article fails its first run again before it succeeds.
            job->second["retried"] = true;
            job->second["attempts"] = 0;
            state->record(administrator, "blog.retry", "blog_job", QString::number(job->first));
            return HttpResponse::json(boost::json::object {{"ok", true}, {"job_id", job->first}});
        });
}

} // namespace orvex::sample
