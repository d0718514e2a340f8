/*
 * Checks the admin wrappers one table row at a time against the sample backend: what each sends,
 * and what its answer says when told as text. toldBy, raw and done turn wrappers with different
 * result types into one WrapperCall type, so a single table can hold them all. runWrapperRow then
 * compares the text and, after it, the last request seen on the row's path. A failure becomes text
 * as well, so refused calls are ordinary rows. The expected figures come from the sample data, and
 * each row starts from a fresh backend on which the administrator has just confirmed.
 */
#include "tests/core/endpoints/admin_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::test::AdminFixture;
using orvex::test::adminJson;
using orvex::test::await;
using orvex::test::kAdminExportPath;
using orvex::test::toldBy;
using orvex::test::WrapperCall;

// Each admin wrapper against the sample backend: its method, path, body and what it returns.
namespace {

// Steps from object to object along the keys and gives the value reached as JSON text. With
// {"report", "total"} it enters "report" and gives its "total", for example 32. A string would
// keep its quotes.
QString member(const boost::json::object &object, std::initializer_list<const char *> path)
{
    const boost::json::value *value = nullptr;
    const boost::json::object *at = &object;
    for (const char *key : path) {
        value = at->if_contains(key);
        at = value && value->is_object() ? &value->get_object() : nullptr;
    }
    return value ? adminJson(*value) : QStringLiteral("missing");
}

// Adapts a wrapper that returns a plain JSON object: the result is the value at the end of the key
// path, as JSON text. That is why expected strings in these rows carry quotes and an empty value
// reads "null".
WrapperCall raw(std::function<QCoro::Task<boost::json::object>(OrvexApi &)> call,
    std::initializer_list<const char *> path)
{
    // The keys are copied because the array behind an initializer_list is gone once the row has
    // been added, while the lambda runs only when the row is executed. The copied pointers stay
    // valid because the callers pass string literals.
    std::vector<const char *> keys(path);
    return toldBy<boost::json::object>(call, [keys](const boost::json::object &answer) {
        // The path needs at least one key. at() throws when a key is absent, and since outcomeOf
        // catches only ApiFailure, an answer of the wrong shape fails the row instead of producing
        // a text.
        const boost::json::value *value = &answer.at(keys.front());
        for (std::size_t i = 1; i < keys.size(); ++i)
            value = &value->at(keys[i]);
        return adminJson(*value);
    });
}

// For wrappers that return nothing. The word "done" says only that no exception was thrown, so
// such a row rests mainly on the request it compares.
WrapperCall done(std::function<QCoro::Task<>(OrvexApi &)> call)
{
    // The coroutine reads `call` from the lambda object and not from its own frame, so the
    // WrapperCall has to outlive the task. runWrapperRow keeps it in a local until the await is
    // over.
    return [call](OrvexApi &api) -> QCoro::Task<QString> {
        QCoro::Task<> running = call(api);
        co_await std::move(running);
        co_return QStringLiteral("done");
    };
}

// The job that a narration regeneration made, once it has failed for the first time.
QCoro::Task<qint64> failedNarrationJob(OrvexApi &api)
{
    QCoro::Task<qint64> enqueueing
        = endpoints::regenerateBlogAudio(api, QStringLiteral("weekly-wrap"));
    const qint64 job = co_await std::move(enqueueing);
    // Two status reads carry the sample job to its first failure, so the next read reports it as
    // failed. A different number of reads would leave callers with a job in another state.
    for (int read = 0; read < 2; ++read) {
        QCoro::Task<BlogJobStatus> reading = endpoints::blogJobStatus(api, job);
        co_await std::move(reading);
    }
    co_return job;
}

} // namespace

class AdminEndpointWrappersTest : public QObject {
    Q_OBJECT
private slots:
    // The query is written without a question mark, with its parts in the order they are sent.
    // Bodies are compared byte for byte, so the order of JSON members matters. An empty body is
    // written QByteArray(), because a plain "" would be stored as a QString and not match the
    // column's type.
    void wrappers_data()
    {
        test::addWrapperColumns();
        const QString admin = QStringLiteral("/api/v1/admin/");
        const QString blog = QStringLiteral("/api/v1/admin/orvexblog/");
        // Taken from the sample data rather than written out, because the memory cache row expects
        // one deleted quote for each company.
        const qsizetype companies = SampleUniverse::instance().companies().size();

        // The recent entries are only a short excerpt, 5 of the 603 audited. The host reading is
        // used without a check, so the sample dashboard has to include one.
        QTest::newRow("dashboard")
            << toldBy<AdminDashboard>(endpoints::adminDashboard,
                   [](const AdminDashboard &d) {
                       return QStringLiteral(
                           "%1 users, %2 admins, %3 audited, %4 cached in %5, %6 recent, %7")
                           .arg(d.totalUsers)
                           .arg(d.totalAdmins)
                           .arg(d.totalAuditEntries)
                           .arg(d.cacheTotal)
                           .arg(d.cacheStats.size())
                           .arg(d.recentAudit.size())
                           .arg(d.hostLatest->hostname);
                   })
            << "GET" << admin + "dashboard"
            << "" << QByteArray()
            << "2 users, 1 admins, 603 audited, 480 cached in 3, 5 recent, sample-backend";
        // This address gives the cache part alone, and its total of 480 has to agree with the
        // dashboard row. first() needs at least one type in the list.
        QTest::newRow("cache summary") << toldBy<AdminCacheSummary>(endpoints::adminCacheSummary,
            [](const AdminCacheSummary &c) {
                return QStringLiteral("%1: %2 %3")
                    .arg(c.cacheTotal)
                    .arg(c.stats.first().cacheType)
                    .arg(c.stats.first().expiredCount);
            }) << "GET" << admin + "dashboard/cache"
                                       << "" << QByteArray() << "480: quote 31";
        // For the mode "all" no value is given and the body has no "value" member. The number
        // deleted is the whole cache, the same 480 as in the summary.
        QTest::newRow("expire all") << toldBy<AdminCacheResult>(
            [](OrvexApi &api) { return endpoints::adminExpireCache(api, QStringLiteral("all")); },
            [](const AdminCacheResult &r) { return r.mode + u' ' + QString::number(r.deleted); })
                                    << "POST" << admin + "cache/expire"
                                    << "" << QByteArray(R"({"mode":"all"})") << "all 480";
        // With a type named, only its entries go: 240 of the 480 are quotes.
        QTest::newRow("expire one type") << toldBy<AdminCacheResult>(
            [](OrvexApi &api) {
                return endpoints::adminExpireCache(
                    api, QStringLiteral("type"), QStringLiteral("quote"));
            },
            [](const AdminCacheResult &r) { return r.mode + u' ' + QString::number(r.deleted); })
                                         << "POST" << admin + "cache/expire"
                                         << "" << QByteArray(R"({"mode":"type","value":"quote"})")
                                         << "type 240";
        // The process number and the warning are optional in the result and are used here without
        // a check, so the sample answer must carry both.
        QTest::newRow("clear memory cache")
            << toldBy<AdminMemClearResult>(
                   [](OrvexApi &api) {
                       return endpoints::adminClearMemCache(api, QStringLiteral("quote:"));
                   },
                   [](const AdminMemClearResult &r) {
                       return QStringLiteral("%1 by %2: %3")
                           .arg(r.deleted)
                           .arg(*r.workerPid)
                           .arg(*r.warning);
                   })
            << "POST" << admin + "cache/mem/clear"
            << "" << QByteArray(R"({"prefix":"quote:"})")
            << QStringLiteral("%1 by 4242: Other server processes keep their own memory caches.")
                   .arg(companies);
        // The arguments are the limit and then the offset. The page skips one entry and holds two,
        // while the total of 603 counts the whole log whatever the page size.
        QTest::newRow("audit log")
            << toldBy<AdminAuditPage>(
                   [](OrvexApi &api) { return endpoints::adminAuditLog(api, 2, 1); },
                   [](const AdminAuditPage &p) {
                       QStringList rows;
                       for (const AdminAuditEntry &e : p.entries)
                           rows.append(e.action + u' ' + e.target());
                       return rows.join(QStringLiteral(" | "))
                           + QStringLiteral(" of %1 from %2").arg(p.total).arg(p.offset);
                   })
            << "GET" << admin + "dashboard/audit-log"
            << "limit=2&offset=1" << QByteArray()
            << "cache.expire cache quote | user.login user u-9001 of 603 from 1";
        // Only the hours are passed; the 120 buckets are added by the wrapper, and the series has
        // one point for each bucket.
        QTest::newRow("host metrics") << toldBy<AdminHostMetrics>(
            [](OrvexApi &api) { return endpoints::adminHostMetrics(api, 6); },
            [](const AdminHostMetrics &m) {
                return QStringLiteral("%1 points over %2 h, %3")
                    .arg(m.series.size())
                    .arg(m.hours)
                    .arg(m.latest->processCount.value_or(0));
            }) << "GET" << admin + "host/metrics"
                                      << "hours=6&buckets=120" << QByteArray()
                                      << "120 points over 6 h, 212";
        // The argument is the offset, and the limit of 50 comes from the wrapper. So "50 users" is
        // the size of a full page, not the number of all users. Only the first two are listed, to
        // keep the text short.
        QTest::newRow("model spend") << toldBy<QList<AdminTokenUser>>(
            [](OrvexApi &api) { return endpoints::adminTokenUsage(api, 0); },
            [](const QList<AdminTokenUser> &users) {
                QStringList rows;
                for (const AdminTokenUser &u : users.mid(0, 2))
                    rows.append(u.userId + u' ' + QString::number(u.totalTokens));
                return QStringLiteral("%1 users: ").arg(users.size())
                    + rows.join(QStringLiteral(", "));
            }) << "GET" << admin + "token-usage"
                                     << "limit=50&offset=0" << QByteArray()
                                     << "50 users: u-9001 1500000, u-1001 750000";
        // There is one entry for each pair of model and call type, so both are needed to tell the
        // entries apart.
        QTest::newRow("one user's model spend") << toldBy<QList<AdminTokenBreakdown>>(
            [](OrvexApi &api) {
                return endpoints::adminTokenUsageForUser(api, QStringLiteral("u-1001"));
            },
            [](const QList<AdminTokenBreakdown> &rows) {
                QStringList models;
                for (const AdminTokenBreakdown &row : rows)
                    models.append(
                        row.model + u' ' + row.callType + u' ' + QString::number(row.callCount));
                return models.join(QStringLiteral(", "));
            }) << "GET" << admin + "token-usage/u-1001"
                                                << "" << QByteArray()
                                                << "orvex-large research 40, orvex-small ask 47";
        // The arguments are the limit and then the number of days, but the query names the days
        // first. The limit applies to each list separately, so 3 gives three viewed and three
        // favorited tickers.
        QTest::newRow("top tickers") << toldBy<AdminTopTickers>(
            [](OrvexApi &api) { return endpoints::adminTopTickers(api, 3, 30); },
            [](const AdminTopTickers &t) {
                return QStringLiteral("%1 viewed, %2 favorited, %3 days")
                    .arg(t.viewed.size())
                    .arg(t.favorited.size())
                    .arg(t.windowDays);
            }) << "GET" << admin + "dashboard/top-tickers"
                                     << "window_days=30&limit=3" << QByteArray()
                                     << "3 viewed, 3 favorited, 30 days";
        // The offset is not passed and goes out as 0. The total counts the matches of the search,
        // here one.
        QTest::newRow("users search") << raw(
            [](OrvexApi &api) { return endpoints::adminUsersPage(api, QStringLiteral("ada"), 10); },
            {"total"}) << "GET" << admin + "dashboard/users"
                                      << "q=ada&limit=10&offset=0" << QByteArray() << "1";
        // An empty search leaves "q" out of the query altogether. The total stays at 240 although
        // the page holds at most 25 users.
        QTest::newRow("users page without search")
            << raw([](OrvexApi &api) { return endpoints::adminUsersPage(api, QString(), 25, 25); },
                   {"total"})
            << "GET" << admin + "dashboard/users"
            << "limit=25&offset=25" << QByteArray() << "240";
        QTest::newRow("user detail") << raw(
            [](OrvexApi &api) { return endpoints::adminUserDetail(api, QStringLiteral("u-1001")); },
            {"user", "email"}) << "GET"
                                     << admin + "dashboard/users/u-1001"
                                     << "" << QByteArray() << R"("ada@example.com")";
        // The last argument chooses the address, /disable for true and /enable for false; nothing
        // is sent in the body.
        QTest::newRow("disable user") << raw(
            [](OrvexApi &api) {
                return endpoints::adminSetUserDisabled(api, QStringLiteral("u-1001"), true);
            },
            {"user", "email"}) << "POST"
                                      << admin + "users/u-1001/disable"
                                      << "" << QByteArray() << R"("ada@example.com")";
        // An enabled user has "disabled_at" present but null, which raw tells as "null".
        QTest::newRow("enable user") << raw(
            [](OrvexApi &api) {
                return endpoints::adminSetUserDisabled(api, QStringLiteral("u-1001"), false);
            },
            {"user", "disabled_at"}) << "POST"
                                     << admin + "users/u-1001/enable"
                                     << "" << QByteArray() << "null";
        // No wanted state is sent, so the outcome depends on the state before the call: u-1001
        // starts without admin rights and ends with them.
        QTest::newRow("toggle admin") << raw(
            [](OrvexApi &api) {
                return endpoints::adminToggleUserAdmin(api, QStringLiteral("u-1001"));
            },
            {"user", "is_admin"}) << "POST"
                                      << admin + "users/u-1001/toggle-admin"
                                      << "" << QByteArray() << "true";
        // Unlike the toggle above, this call sends the wanted state, so sending it again would ask
        // for the same thing.
        QTest::newRow("AI features off") << raw(
            [](OrvexApi &api) {
                return endpoints::adminSetUserLlmEnabled(api, QStringLiteral("u-1001"), false);
            },
            {"user", "llm_features_enabled"})
                                         << "PUT" << admin + "users/u-1001/llm-enabled"
                                         << "" << QByteArray(R"({"enabled":false})") << "false";
        // The key is serialized as JSON, so it appears with its quotes inside the text.
        QTest::newRow("client flags") << toldBy<boost::json::object>(endpoints::adminClientFlags,
            [](const boost::json::object &a) {
                return QStringLiteral("%1 flags, first %2")
                    .arg(a.at("flags").as_array().size())
                    .arg(adminJson(a.at("flags").at(0).at("key")));
            }) << "GET" << admin + "client-flags"
                                      << "" << QByteArray()
                                      << R"(15 flags, first "feature_panels")";
        // The arguments come as key, default, description, owner and date, while the body puts the
        // description and owner before the default. Three neighbouring arguments are strings, so a
        // swap would still compile, and the distinct values here would reveal it.
        QTest::newRow("new flag with a retire date")
            << raw(
                   [](OrvexApi &api) {
                       return endpoints::adminCreateClientFlag(api, QStringLiteral("new_overview"),
                           true, QStringLiteral("The new overview"), QStringLiteral("desktop"),
                           QStringLiteral("2027-01-31"));
                   },
                   {"flag", "target_retire_on"})
            << "POST" << admin + "client-flags"
            << ""
            << QByteArray(
                   R"({"key":"new_overview","description":"The new overview","owner":"desktop","default_enabled":true,"target_retire_on":"2027-01-31"})")
            << R"("2027-01-31")";
        // Without a date the body has no "target_retire_on" at all, rather than a null. The new
        // flag is active straight away.
        QTest::newRow("new flag without a retire date")
            << raw(
                   [](OrvexApi &api) {
                       return endpoints::adminCreateClientFlag(api, QStringLiteral("new_overview"),
                           false, QStringLiteral("d"), QStringLiteral("o"));
                   },
                   {"flag", "status"})
            << "POST" << admin + "client-flags"
            << ""
            << QByteArray(
                   R"({"key":"new_overview","description":"d","owner":"o","default_enabled":false})")
            << R"("active")";
        // The sample data already has this key, so the server answers 409. The wrapper throws, raw
        // never looks for "flag", and outcomeOf supplies the text. The request is still compared,
        // because it did reach the backend.
        QTest::newRow("new flag whose key exists")
            << raw(
                   [](OrvexApi &api) {
                       return endpoints::adminCreateClientFlag(api, QStringLiteral("feature_ask"),
                           false, QStringLiteral("d"), QStringLiteral("o"));
                   },
                   {"flag"})
            << "POST" << admin + "client-flags"
            << ""
            << QByteArray(
                   R"({"key":"feature_ask","description":"d","owner":"o","default_enabled":false})")
            << "failed: flag_exists (409)";
        // Fields that are not set in the update are left out of the body, so changing the status
        // cannot overwrite the description or the owner.
        QTest::newRow("update flag") << raw(
            [](OrvexApi &api) {
                return endpoints::adminUpdateClientFlag(
                    api, QStringLiteral("feature_ask"), {.status = QStringLiteral("deprecated")});
            },
            {"flag", "usages"}) << "PATCH"
                                     << admin + "client-flags/feature_ask"
                                     << "" << QByteArray(R"({"status":"deprecated"})")
                                     << R"(["app/core/feature_ask.cpp"])";
        // Retiring has its own address and needs no body; the answer carries the flag with its new
        // status.
        QTest::newRow("retire flag") << raw(
            [](OrvexApi &api) {
                return endpoints::adminRetireClientFlag(api, QStringLiteral("feature_vaun"));
            },
            {"flag", "status"}) << "POST"
                                     << admin + "client-flags/feature_vaun/retire"
                                     << "" << QByteArray() << R"("retired")";
        // A fresh sample backend holds no overrides for this flag, so the list is empty rather
        // than absent.
        QTest::newRow("flag overrides") << raw(
            [](OrvexApi &api) {
                return endpoints::adminClientFlagOverrides(api, QStringLiteral("feature_ask"));
            },
            {"overrides"}) << "GET" << admin + "client-flags/feature_ask/users"
                                        << "" << QByteArray() << "[]";
        // The blank and the slash in the key must be encoded, or the slash would split the path
        // into another route. The flag does not exist, but the 404 still lets the row compare the
        // encoded path.
        QTest::newRow("overrides of an unknown flag") << raw(
            [](OrvexApi &api) {
                return endpoints::adminClientFlagOverrides(api, QStringLiteral("a b/c"));
            },
            {"overrides"}) << "GET" << admin + "client-flags/a%20b%2Fc/users"
                                                      << "" << QByteArray()
                                                      << "failed: flag_not_found (404)";
        // "set_by" names the administrator who made the override, not u-1001, to whom it applies.
        QTest::newRow("set override") << raw(
            [](OrvexApi &api) {
                return endpoints::adminSetClientFlagOverride(
                    api, QStringLiteral("feature_ask"), QStringLiteral("u-1001"), false);
            },
            {"override", "set_by"}) << "PUT"
                                      << admin + "client-flags/feature_ask/users/u-1001"
                                      << "" << QByteArray(R"({"enabled":false})") << R"("u-9001")";
        // The override set in the row above vanished with that row's backend, so there is nothing
        // to clear. The server reports this as false and not as an error.
        QTest::newRow("clear override") << raw(
            [](OrvexApi &api) {
                return endpoints::adminClearClientFlagOverride(
                    api, QStringLiteral("feature_ask"), QStringLiteral("u-1001"));
            },
            {"cleared"}) << "DELETE" << admin + "client-flags/feature_ask/users/u-1001"
                                        << "" << QByteArray() << "false";
        // An empty reason leaves "category" out of the query, so the report covers all reasons.
        QTest::newRow("prompt gaps") << toldBy<boost::json::object>(
            [](OrvexApi &api) {
                return endpoints::adminPromptGaps(api, QString(), 30, 0, QStringLiteral("open"));
            },
            [](const boost::json::object &a) {
                return QStringLiteral("%1 requests by %2 users")
                    .arg(member(a, {"report", "total"}), member(a, {"report", "users"}));
            }) << "GET" << admin + "dashboard/prompt-gaps"
                                     << "days=30&offset=0&status=open" << QByteArray()
                                     << "32 requests by 5 users";
        // The offset of 50 lies beyond the 5 matching requests. The page is therefore empty, while
        // the total still counts every match.
        QTest::newRow("prompt gaps of one reason")
            << toldBy<boost::json::object>(
                   [](OrvexApi &api) {
                       return endpoints::adminPromptGaps(
                           api, QStringLiteral("missing_data"), 7, 50, QStringLiteral("all"));
                   },
                   [](const boost::json::object &a) {
                       return QStringLiteral("%1 requests, %2 shown")
                           .arg(member(a, {"report", "total"}))
                           .arg(a.at("report").at("requests").as_array().size());
                   })
            << "GET" << admin + "dashboard/prompt-gaps"
            << "category=missing_data&days=7&offset=50&status=all" << QByteArray()
            << "5 requests, 0 shown";
        // The capability is passed before the category, but the body names the category first.
        // Both are strings, so only the body shows whether they were swapped.
        QTest::newRow("prompt gap done")
            << raw(
                   [](OrvexApi &api) {
                       return endpoints::adminSetPromptGapDone(api, QStringLiteral("place_order"),
                           QStringLiteral("unsupported_action"), true);
                   },
                   {"ok"})
            << "POST" << admin + "prompt-gaps/done"
            << ""
            << QByteArray(
                   R"({"category":"unsupported_action","capability":"place_order","done":true})")
            << "true";
        // The row does not fix the exact number returned: anything above the bound reads as
        // "confirmed", and a smaller one is printed so that a failing row shows it. The fixture
        // has already confirmed once on this path, so the request compared is the second.
        QTest::newRow("reauth") << toldBy<qint64>(endpoints::adminReauth,
            [](const qint64 &at) {
                return at > 1700000000 ? QStringLiteral("confirmed") : QString::number(at);
            }) << "POST" << admin + "reauth"
                                << "" << QByteArray() << "confirmed";
        // The wrapper gives the number of the job that was started, not an article. A fresh sample
        // backend numbers its first job 17, so the other rows that start a job expect 17 too.
        QTest::newRow("generate article") << toldBy<qint64>(
            [](OrvexApi &api) { return endpoints::generateBlogArticle(api, true); },
            [](const qint64 &job) { return QString::number(job); })
                                          << "POST" << blog + "generate"
                                          << "" << QByteArray(R"({"skip_digest":true})") << "17";
        // The four booleans are given by position: picture, narration, send digest, skip digest.
        // Here true, false, false, true must land on those members in that order. The tickers go
        // out as one unsplit string, and the empty title hint is sent as "" rather than left out.
        QTest::newRow("generate custom article")
            << toldBy<qint64>(
                   [](OrvexApi &api) {
                       return endpoints::generateCustomBlogArticle(api,
                           QStringLiteral("Chip orders"), QStringLiteral("BLUF, ALPN"),
                           QStringLiteral("short"), QString(), true, false, false, true);
                   },
                   [](const qint64 &job) { return QString::number(job); })
            << "POST" << blog + "generate-custom"
            << ""
            << QByteArray(
                   R"({"prompt":"Chip orders","tickers":"BLUF, ALPN","length":"short","title_hint":"","generate_image":true,"generate_audio":false,"send_digest":false,"skip_digest":true})")
            << "17";
        // The article's name is a single path segment, so its slash has to go out as %2F and its
        // blank as %20.
        QTest::newRow("regenerate narration")
            << toldBy<qint64>(
                   [](OrvexApi &api) {
                       return endpoints::regenerateBlogAudio(api, QStringLiteral("weekly wrap/1"));
                   },
                   [](const qint64 &job) { return QString::number(job); })
            << "POST" << blog + "articles/weekly%20wrap%2F1/regenerate-audio"
            << "" << QByteArray() << "17";
        QTest::newRow("regenerate picture")
            << toldBy<qint64>(
                   [](OrvexApi &api) {
                       return endpoints::regenerateBlogImage(api, QStringLiteral("weekly-wrap"));
                   },
                   [](const qint64 &job) { return QString::number(job); })
            << "POST" << blog + "articles/weekly-wrap/regenerate-image"
            << "" << QByteArray() << "17";
        // The answer holds nothing to tell, so this row checks that the call succeeds and which
        // address it uses.
        QTest::newRow("unpublish") << done([](OrvexApi &api) {
            return endpoints::unpublishBlogArticle(api, QStringLiteral("weekly-wrap"));
        }) << "POST" << blog + "articles/weekly-wrap/unpublish"
                                   << "" << QByteArray() << "done";
        // The job has to exist and have failed before it can be read, so this call is a coroutine
        // of several steps. They are one POST to start the job, two reads inside
        // failedNarrationJob and the read whose result is told. All three reads use the same path,
        // and the last of them is the one compared.
        QTest::newRow("job status")
            << toldBy<BlogJobStatus>(
                   [](OrvexApi &api) -> QCoro::Task<BlogJobStatus> {
                       const qint64 job = co_await failedNarrationJob(api);
                       QCoro::Task<BlogJobStatus> reading = endpoints::blogJobStatus(api, job);
                       co_return co_await std::move(reading);
                   },
                   [](const BlogJobStatus &s) {
                       // One failed attempt out of three does not settle the job, since it can
                       // still be tried again, hence "open". The error is optional and would read
                       // as empty text if there were none.
                       return QStringLiteral("%1 %2 %3 of %4, %5: %6")
                           .arg(s.kind(), s.status())
                           .arg(s.attempts())
                           .arg(s.maxAttempts())
                           .arg(s.isSettled() ? QStringLiteral("settled") : QStringLiteral("open"))
                           .arg(s.lastError().value_or(QString()));
                   })
            << "GET" << blog + "jobs/17/status"
            << "" << QByteArray() << "audio failed 1 of 3, open: The narration service timed out.";
        // The job is first brought to a failed state, so that there is something to retry. The
        // retry has an address of its own, which keeps it apart from the status reads made on the
        // way.
        QTest::newRow("retry job") << done([](OrvexApi &api) -> QCoro::Task<> {
            const qint64 job = co_await failedNarrationJob(api);
            QCoro::Task<> retrying = endpoints::retryBlogJob(api, job);
            co_await std::move(retrying);
        }) << "POST" << blog + "jobs/17/retry"
                                   << "" << QByteArray() << "done";
    }

    void wrappers()
    {
        // Because the backend is new for each row, rows can rely on its starting state, such as
        // u-1001 not being an administrator, and can run alone or in another order.
        AdminFixture f;
        // The confirmation comes before the row's call, so the sample server already has it when
        // the admin request arrives.
        f.confirm();
        // If the result text differs, runWrapperRow returns at once and the request is not
        // compared, so a row with both wrong reports the text first.
        test::runWrapperRow(f.backend, *f.api);
    }
};

ORVEX_TEST_MAIN(AdminEndpointWrappersTest)
#include "tst_admin_endpoint_wrappers.moc"
