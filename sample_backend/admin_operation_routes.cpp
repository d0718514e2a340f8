/*
 * Answers the administrator's dashboard, cache, audit log, host metrics, token usage and top
 * ticker requests with generated figures. Installing the routes first fills the shared state with
 * past audit entries, three cache types and two memory keys per sample company. The cache routes
 * change those figures and add audit entries, which the dashboard and the audit log read back.
 * Host, spend and ticker figures are not stored but computed per request from a position and the
 * clock, so the token usage list and its detail agree because both use the same functions. Backend
 * properties, read on each request, switch on the stale host and the absent memory clear.
 */
#include "sample_backend/admin_state.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_universe.h"

#include <cmath>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;

// Counts expired rows too; the seeded types give 240 + 60 + 180 = 480. as_int64 throws on any
// other kind of number, so whoever writes "count" must store a signed integer.
qint64 cacheTotal(const AdminState &state)
{
    qint64 total = 0;
    for (const boost::json::value &row : state.cacheStats)
        total += row.at("count").as_int64();
    return total;
}

// The curve depends on the index alone; the time only labels the bucket. CPU moves between 15 and
// 55 percent, memory between 57 and 65, and one full wave takes about 75 samples.
boost::json::object hostSample(const QDateTime &at, int index)
{
    // A day-shaped load curve, the same on every run.
    const double phase = index / 12.0;
    // Scaling by 10 or 100 around the rounding keeps one or two decimals. Index 0 gives 35.0 for
    // CPU, 65.0 for memory and 1.2 for load.
    return {{"cpu_percent", std::round((35.0 + 20.0 * std::sin(phase)) * 10.0) / 10.0},
        {"mem_percent", std::round((61.0 + 4.0 * std::cos(phase)) * 10.0) / 10.0},
        {"swap_percent", 2.5}, {"disk_root_percent", 47.2},
        {"load_1", std::round((1.2 + 0.8 * std::sin(phase)) * 100.0) / 100.0}, {"bucket", utc(at)}};
}

// `now` floored to a whole multiple of `step` seconds, so that answers within one step agree.
QDateTime flooredTo(const QDateTime &now, qint64 step)
{
    // Integer division drops the remainder: 1000 seconds with a step of 300 give 3 * 300 = 900.
    // The step must not be zero.
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / step * step, Qt::UTC);
}

// The sampler runs every five minutes; with `stale` it stopped twenty minutes ago.
boost::json::object latestSample(bool stale)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Index 0 is fixed, so the latest load figures are the same on every call. The bucket time is
    // removed because this record carries "sampled_at" in its place.
    boost::json::object latest = hostSample(now, 0);
    latest.erase("bucket");
    latest["hostname"] = "sample-backend";
    // A live sampler's time holds still for five minutes: at 12:07:10 it is 12:05:00 less 30
    // seconds, 12:04:30. The age thus stays between 30 seconds and five and a half minutes, while
    // a stale sample is twenty minutes old whenever it is asked for.
    latest["sampled_at"] = utc(stale ? now.addSecs(-20 * 60) : flooredTo(now, 300).addSecs(-30));
    latest["load_5"] = 1.1;
    latest["load_15"] = 0.9;
    latest["process_count"] = 212;
    latest["uptime_seconds"] = 864000;
    latest["mem_total_bytes"] = 17179869184LL;
    latest["mem_used_bytes"] = 10479720202LL;
    latest["disk_root_free_bytes"] = 270582939648LL;
    return latest;
}

// The users with model spend, heaviest first: the accounts that sign in, then the directory,
// 120 in all.
QStringList spenders()
{
    // The position in this list decides a user's spend and which user is the purged one, so the
    // order must be the same on every call. Reversing puts the last of the accounts first.
    QStringList ids = AdminState::userIds();
    std::reverse(ids.begin(), ids.end());
    for (const QString &id : AdminState::directoryIds()) {
        if (ids.size() >= 120)
            break;
        // An id present in both sources is taken once; a second copy would be listed with its own
        // spend, while the detail route finds only the first position.
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// One spender's calls were purged: the list still counts them, the detail is gone.
constexpr qsizetype kPurgedSpender = 7;

// How heavily the spender at `index` uses the models: the signed-in accounts most.
double spendWeight(qsizetype index)
{
    // With two accounts the weights run 2, 1, 0.9, 0.893 and so on down to 0.081 at index 119.
    // They fall at every step, so the list is already heaviest first. The line would drop below
    // zero after about 128 directory users, which the cap of 120 spenders prevents.
    const qsizetype signedIn = AdminState::userIds().size();
    if (index < signedIn)
        return double(signedIn - index);
    return 0.9 - 0.007 * double(index - signedIn);
}

// Spend of one user on one model, from the user's weight.
boost::json::object spend(qsizetype index, int modelIndex)
{
    // For weight 2 and model 0 the input is 120000 * 2 * 2 = 480000, the output a quarter of that,
    // 120000, the total 600000, and there are 80 calls. Model 1 gives 720000, 180000, 900000 and
    // 87.
    const double weight = spendWeight(index);
    const qint64 input = std::llround(120000 * weight * (modelIndex + 2));
    const qint64 output = input / 4;
    return {{"input_tokens", input}, {"output_tokens", output}, {"total_tokens", input + output},
        {"call_count", std::llround(40 * weight) + 7 * modelIndex}};
}

// Model name and call type; the position is the modelIndex given to spend(). The loop in
// breakdown() and the two spend() calls of the token usage list both count on two rows, so a new
// row needs changes there.
const char *const models[][2] = {{"orvex-large", "research"}, {"orvex-small", "ask"}};

// One row per model, from the same spend() figures that the list adds up. For weight 2 the rows
// total 600000 and 900000, and the list shows 1500000.
boost::json::array breakdown(qsizetype index)
{
    boost::json::array rows;
    for (int m = 0; m < 2; ++m) {
        boost::json::object row = spend(index, m);
        row["model"] = models[m][0];
        row["call_type"] = models[m][1];
        rows.push_back(row);
    }
    return rows;
}

// Read at the time of the request, so the property can be switched while the backend runs. An
// unset property reads as false, which means a live sampler.
bool hostStale(const SampleBackend &backend)
{
    return backend.property(kAdminHostStale).toBool();
}

// A refusal the app matches by its text.
HttpResponse refusal(const char *code)
{
    // Code and message are the same text, so a match on either one works.
    const QString text = QString::fromLatin1(code);
    return HttpResponse::error(400, text, text);
}

// Rows of the shared cache under a key prefix: a type's keys are "<type>:<key>".
bool typeUnderPrefix(const boost::json::object &stat, const QString &prefix)
{
    // Matches in both directions. For type "quote" the keys start with "quote:", so the wider
    // prefix "quo" and the narrower "quote:AB" both match, while "quotes" does not. Only counts
    // per type are kept, so a narrower prefix stands for the whole type.
    const QString keys
        = QString::fromStdString(std::string(stat.at("cache_type").as_string())) + u':';
    return keys.startsWith(prefix) || prefix.startsWith(keys);
}

// Six hundred earlier administrator actions, before those already recorded.
void seedAudit(AdminState &state)
{
    std::vector<boost::json::object> earlier;
    // Six hundred entries 8600 seconds apart span about 59.6 days, so the last falls some nine
    // hours before now. A higher count or a wider spacing could push entries into the future.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
    const char *const actions[][2] = {{"user.disable", "user"}, {"cache.expire", "cache"},
        {"client_flag.update", "client_flag"}, {"user.toggle_admin", "user"},
        {"prompt_gap.done", "prompt_gap"}, {"orvexblog.generate", "blog_job"}};
    for (int i = 0; i < 600; ++i) {
        // The six actions repeat in turn, each with its target type.
        const auto &[action, target] = actions[i % 6];
        boost::json::object metadata;
        if (i % 3 == 0)
            metadata = {{"reason", "routine review"}, {"step", i}};
        // The remainders leave gaps that a reader of the log has to cope with: entry 7 has no
        // email but a name, entry 14 has neither, and every fifth has no address. The last part of
        // an address runs from 1 to 249, because multiples of 250 are also multiples of 5 and get
        // null.
        earlier.push_back({{"created_at", utc(start.addSecs(i * 8600))},
            {"actor_user_id", SampleAccounts::kAdministratorId},
            {"actor_email",
                i % 7 == 0 ? boost::json::value(nullptr)
                           : boost::json::value("admin@orvex.example")},
            {"actor_display_name",
                i % 14 == 0 ? boost::json::value(nullptr) : boost::json::value("Sample Admin")},
            {"action", action}, {"target_type", target},
            {"target_id", "t-" + std::to_string(1000 + i)},
            {"ip",
                i % 5 == 0 ? boost::json::value(nullptr)
                           : boost::json::value("10.0.0." + std::to_string(i % 250))},
            {"metadata", std::move(metadata)}});
    }
    // The log is kept oldest first, so the earlier entries go to the front.
    state.audit.insert(state.audit.begin(), earlier.begin(), earlier.end());
    // Entries recorded before this moved back by 600 places, so all ids are written again from the
    // position: the first seeded entry gets 1 and the first one recorded before gets 601.
    for (std::size_t i = 0; i < state.audit.size(); ++i)
        state.audit[i]["id"] = i + 1;
}

} // namespace

void installAdminOperationRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state)
{
    // Taken once, so the oldest and newest cache times stay put while the backend runs.
    const QDateTime seeded = QDateTime::currentDateTimeUtc();
    seedAudit(*state);
    // The active count is derived, so active and expired always add up to the count here: 209 +
    // 31, 56 + 4 and 115 + 65.
    for (const auto &[type, count, expired] : {std::tuple {"quote", 240, 31},
             std::tuple {"profile", 60, 4}, std::tuple {"news", 180, 65}})
        state->cacheStats.push_back({{"cache_type", type}, {"count", count},
            {"active_count", count - expired}, {"expired_count", expired},
            {"oldest", utc(seeded.addDays(-3))}, {"newest", utc(seeded.addSecs(-45))}});
    // These keys are separate from the cache counts above: the memory clear removes keys and
    // leaves the counts alone, and the expire route does the reverse.
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        state->memoryKeys.push_back(QStringLiteral("quote:") + company.symbol);
        state->memoryKeys.push_back(QStringLiteral("profile:") + company.symbol);
    }

    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard"),
        [state, &backend](const HttpRequest &, const QString &) {
            boost::json::array recent;
            // Walks the log from its end to put the newest entry first, and stops at five or at
            // the start of a shorter log.
            for (auto entry = state->audit.rbegin();
                 entry != state->audit.rend() && recent.size() < 5; ++entry)
                recent.push_back(*entry);
            // Only the accounts that sign in are counted as users and administrators, not the
            // directory.
            const QStringList users = AdminState::userIds();
            return HttpResponse::json(boost::json::object {{"total_users", users.size()},
                {"total_admins",
                    std::count_if(users.begin(), users.end(),
                        [&](const QString &id) { return state->isAdmin(id); })},
                {"total_audit_entries", state->audit.size()}, {"cache_total", cacheTotal(*state)},
                {"cache_stats", state->cacheStats}, {"recent_audit", std::move(recent)},
                {"host_latest", latestSample(hostStale(backend))}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard/cache"),
        [state](const HttpRequest &, const QString &) {
            // Uses the same sum and rows as the dashboard, so the cache figures can be refreshed
            // alone and still agree with it.
            return HttpResponse::json(boost::json::object {
                {"cache_total", cacheTotal(*state)}, {"cache_stats", state->cacheStats}});
        });
    adminRoute(backend, state, Method::Post, QStringLiteral("cache/expire"),
        [state](const HttpRequest &request, const QString &administrator) {
            const boost::json::object body = bodyObject(request);
            const boost::json::value *mode = body.if_contains("mode");
            const boost::json::value *value = body.if_contains("value");
            if (!mode || !mode->is_string())
                return refusal("invalid_mode");
            // This is a view into the request body and not a copy, so the body has to outlive its
            // last use below.
            const std::string_view chosen = mode->get_string();
            if (chosen != "all" && chosen != "expired" && chosen != "type" && chosen != "prefix")
                return refusal("invalid_mode");
            const bool valued = chosen == "type" || chosen == "prefix";
            // An empty value is refused because every key starts with an empty prefix. For "all"
            // and "expired" the value plays no part in choosing rows.
            if (valued && (!value || !value->is_string() || value->get_string().empty()))
                return refusal("missing_value");
            const QString asked
                = valued ? QString::fromStdString(std::string(value->get_string())) : QString();
            qint64 deleted = 0;
            for (boost::json::value &row : state->cacheStats) {
                boost::json::object &stat = row.as_object();
                // An unknown type matches no row; the request still succeeds, with 0 deleted, and
                // is recorded.
                if (chosen == "type" && stat.at("cache_type") != value->get_string())
                    continue;
                if (chosen == "prefix" && !typeUnderPrefix(stat, asked))
                    continue;
                // Has to be read before the counts change. For the seeded quotes "expired" takes
                // 31 and leaves 209 active; "type" takes all 240 and leaves zeros.
                const qint64 gone
                    = stat.at(chosen == "expired" ? "expired_count" : "count").as_int64();
                deleted += gone;
                stat["count"] = stat.at("count").as_int64() - gone;
                // The minimum keeps the expired count from going below zero when the whole type is
                // removed: 31 - min(240, 31) = 0.
                stat["expired_count"] = chosen == "expired" ? 0
                                                            : stat.at("expired_count").as_int64()
                        - std::min<qint64>(gone, stat.at("expired_count").as_int64());
                // Computed last, from the two counts just updated, so that active plus expired
                // equals the count again.
                stat["active_count"]
                    = stat.at("count").as_int64() - stat.at("expired_count").as_int64();
            }
            // The audit target is the value when text was sent, else the mode itself.
            state->record(administrator, "cache.expire", "cache",
                value && value->is_string()
                    ? QString::fromStdString(std::string(value->get_string()))
                    : QString::fromStdString(std::string(chosen)),
                {{"mode", chosen}, {"deleted", deleted}});
            return HttpResponse::json(boost::json::object {{"mode", chosen}, {"deleted", deleted}});
        });
    adminRoute(backend, state, Method::Post, QStringLiteral("cache/mem/clear"),
        [state, &backend](const HttpRequest &request, const QString &administrator) {
            // A server started without the in-memory clear does not know the route.
            if (backend.property(kAdminNoMemClear).toBool())
                return HttpResponse::error(
                    404, QStringLiteral("not_found"), QStringLiteral("Not found"));
            const boost::json::object body = bodyObject(request);
            const boost::json::value *prefix = body.if_contains("prefix");
            // An empty prefix would match every key and clear the whole cache, so it is refused
            // like a missing one.
            if (!prefix || !prefix->is_string() || prefix->get_string().empty())
                return refusal("missing_prefix");
            const QString start = QString::fromStdString(std::string(prefix->get_string()));
            // remove_if only moves the kept keys to the front and returns where they end; the keys
            // are dropped by the erase below. The prefix "quote:" removes one key per company and
            // keeps the "profile:" keys.
            const auto kept = std::remove_if(state->memoryKeys.begin(), state->memoryKeys.end(),
                [&](const QString &key) { return key.startsWith(start); });
            // The leftover tail is the number of deleted keys. It has to be counted before the
            // erase, which shortens the list and invalidates this position.
            const qint64 deleted = std::distance(kept, state->memoryKeys.end());
            state->memoryKeys.erase(kept, state->memoryKeys.end());
            // Recorded even when no key matched, with 0 deleted.
            state->record(administrator, "cache.mem_clear", "cache", start, {{"deleted", deleted}});
            return HttpResponse::json(
                boost::json::object {{"deleted", deleted}, {"worker_pid", 4242},
                    {"warning", "Other server processes keep their own memory caches."}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard/audit-log"),
        [state](const HttpRequest &request, const QString &) {
            // A bad paging query comes back as a finished response, which has to be returned
            // before the limit and offset are used.
            const PageAsked asked = pageAsked(request, 50, 500);
            if (asked.refusal)
                return *asked.refusal;
            // The log is stored oldest first, so it is copied in reverse before paging. Offsets
            // count from the newest entry, so an action recorded between two requests shifts the
            // later pages by one row.
            boost::json::array newestFirst(state->audit.rbegin(), state->audit.rend());
            return HttpResponse::json(boost::json::object {
                {"actions", page(newestFirst, asked.limit, asked.offset)},
                {"total", state->audit.size()}, {"limit", asked.limit}, {"offset", asked.offset}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("host/metrics"),
        [&backend](const HttpRequest &request, const QString &) {
            // Values outside 1 to 720 hours, thirty days, are clamped and not refused; an empty
            // result is answered as a bad query.
            const auto hoursAsked
                = queryNumber(request, QStringLiteral("hours"), 24, 1, 24 * 30, OutOfRange::Clamp);
            if (!hoursAsked)
                return badQuery(QStringLiteral("hours"));
            const auto bucketsAsked
                = queryNumber(request, QStringLiteral("buckets"), 120, 1, 500, OutOfRange::Clamp);
            if (!bucketsAsked)
                return badQuery(QStringLiteral("buckets"));
            const qint64 hours = *hoursAsked;
            const qint64 buckets = *bucketsAsked;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // For 24 hours in 120 buckets a step is 86400 / 120 = 720 seconds. Division drops
            // fractions, so 1 hour in 500 buckets gives 7 seconds and covers 3500 of the 3600. The
            // lower bound of 1 guards the division in flooredTo.
            const qint64 step = std::max<qint64>(1, hours * 3600 / buckets);
            // Flooring keeps the bucket times unchanged for requests within the same step, so a
            // refreshed chart does not shift.
            const QDateTime last = flooredTo(now, step);
            boost::json::array series;
            for (qint64 i = 0; i < buckets; ++i) {
                // Points run oldest first and end exactly at the floored time: with 120 buckets
                // the first lies 119 steps back. The point at a third of the series, 40 of 120,
                // keeps its time but has null figures, which shows as a gap; a series of one
                // bucket has only that point.
                boost::json::object point
                    = hostSample(last.addSecs(-step * (buckets - 1 - i)), int(i));
                // The sampler missed one bucket.
                if (i == buckets / 3)
                    for (const char *key : {"cpu_percent", "mem_percent", "swap_percent",
                             "disk_root_percent", "load_1"})
                        point[key] = nullptr;
                series.push_back(std::move(point));
            }
            // Hours and buckets are returned after clamping, so the caller sees the values that
            // were used.
            return HttpResponse::json(boost::json::object {
                {"latest", latestSample(hostStale(backend))}, {"series", std::move(series)},
                {"generated_at", utc(now)}, {"hours", hours}, {"buckets", buckets}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("token-usage"),
        [state](const HttpRequest &request, const QString &) {
            const PageAsked asked = pageAsked(request, 50, 200);
            if (asked.refusal)
                return *asked.refusal;
            // All spenders are built before the page is cut, so "total" counts the whole list. No
            // sorting is needed, as spenders() already gives the heaviest first.
            boost::json::array users;
            const QStringList ids = spenders();
            for (qsizetype u = 0; u < ids.size(); ++u) {
                // Each id from spenders() must have a user row, because the result is dereferenced
                // without a test.
                const boost::json::object row = *state->userRow(ids[u]);
                const boost::json::object a = spend(u, 0);
                const boost::json::object b = spend(u, 1);
                // Adds the figures of both models, the same ones that the detail route shows as
                // separate rows.
                const auto sum
                    = [&](const char *key) { return a.at(key).as_int64() + b.at(key).as_int64(); };
                // The last call lies 15 minutes further back with each position: 15 minutes for
                // the first user, two hours for the eighth.
                users.push_back({{"user_id", row.at("id")}, {"email", row.at("email")},
                    {"display_name", row.at("display_name")},
                    {"total_input_tokens", sum("input_tokens")},
                    {"total_output_tokens", sum("output_tokens")},
                    {"total_tokens", sum("total_tokens")}, {"call_count", sum("call_count")},
                    {"first_call_at", "2025-07-01T08:00:00Z"},
                    {"last_call_at",
                        utc(QDateTime::currentDateTimeUtc().addSecs(-900 * (u + 1)))}});
            }
            return HttpResponse::json(boost::json::object {
                {"users", page(users, asked.limit, asked.offset)}, {"total", users.size()}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("token-usage/{user_id}"),
        [](const HttpRequest &request, const QString &) {
            const QString userId = request.params.value(QStringLiteral("user_id"));
            // The position is the one the list used, which makes the detail match the list's
            // totals.
            const qsizetype index = spenders().indexOf(userId);
            // A user who exists but is not among the spenders gets the same 404 as the purged one.
            if (index < 0 || index == kPurgedSpender)
                return HttpResponse::error(
                    404, QStringLiteral("user_not_found"), QStringLiteral("user_not_found"));
            return HttpResponse::json(boost::json::object {
                {"user_id", userId.toStdString()}, {"breakdown", breakdown(index)}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard/top-tickers"),
        [](const HttpRequest &request, const QString &) {
            // As with the window below, a number out of range is clamped; only an empty result is
            // refused.
            const auto limitAsked
                = queryNumber(request, QStringLiteral("limit"), 10, 1, 200, OutOfRange::Clamp);
            if (!limitAsked)
                return badQuery(QStringLiteral("limit"));
            const auto windowAsked
                = queryNumber(request, QStringLiteral("window_days"), 7, 1, 365, OutOfRange::Clamp);
            if (!windowAsked)
                return badQuery(QStringLiteral("window_days"));
            const qint64 limit = *limitAsked;
            const qint64 windowDays = *windowAsked;
            boost::json::array viewed;
            boost::json::array favorited;
            const auto &companies = SampleUniverse::instance().companies();
            for (std::size_t i = 0; i < companies.size(); ++i) {
                // A revenue of 7e10 gives 700 views a week, so 710 with the base of 10 for 7 days
                // and 3010 for 30. Multiplying by the days before dividing by 7 matters, since a
                // window of one day would otherwise come to zero.
                const SampleCompany &company = companies[i];
                // Larger companies draw more readers.
                const qint64 views = qint64(company.revenue / 1e8) * windowDays / 7 + 10;
                // The last view follows the company's place in the universe and not its rank: the
                // third company was seen six minutes ago.
                viewed.push_back({{"symbol", company.symbol.toStdString()}, {"view_count", views},
                    {"unique_viewers", views / 3 + 1},
                    {"last_view",
                        utc(QDateTime::currentDateTimeUtc().addSecs(-120 * qint64(i + 1)))}});
                // Favorites are derived from the views, so they grow with the window too: 710
                // views give 710 / 5 + 1 = 143.
                favorited.push_back({{"symbol", company.symbol.toStdString()},
                    {"name", company.name.toStdString()}, {"favorite_count", views / 5 + 1}});
            }
            // Makes a descending comparison for the given field, so that both lists share it. It
            // has to stay a strict comparison, as sorting requires.
            const auto byCount = [](const char *key) {
                return [key](const boost::json::value &a, const boost::json::value &b) {
                    return a.at(key).as_int64() > b.at(key).as_int64();
                };
            };
            // The stable sort leaves companies with equal counts in universe order, so repeated
            // requests agree. Ties are likely among favorites, where 710 and 714 views both give
            // 143.
            std::stable_sort(viewed.begin(), viewed.end(), byCount("view_count"));
            std::stable_sort(favorited.begin(), favorited.end(), byCount("favorite_count"));
            // The lists are cut to the limit only after sorting, so they hold the top companies
            // and not the first ones in the universe.
            return HttpResponse::json(boost::json::object {{"top_viewed", page(viewed, limit, 0)},
                {"top_favorited", page(favorited, limit, 0)}, {"window_days", windowDays},
                {"limit", limit}});
        });
}

} // namespace orvex::sample
