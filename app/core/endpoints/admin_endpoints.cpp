/*
 * Sends the admin calls and reads their answers. The dashboard, cache, user, flag and prompt-gap
 * calls build a path, query and body for adminRequest, and return the raw object or have
 * adminRecord or adminRows turn it into records. The blog calls go through blogRequest under their
 * own prefix; those that start work return a job id, which blogJobStatus and retryBlogJob take.
 * The CSV export is not JSON, so it drives the network reply itself and handles timeouts, cookies,
 * cut answers and an expired session on the way.
 */
#include "app/core/endpoints/admin_endpoints.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/endpoint_rules.h"
#include "app/core/http_exchange.h"
#include "app/core/json_read.h"
#include "app/core/reply_wait.h"
#include "app/core/streaming_call.h"
#include "app/models/reading_rules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

namespace orvex::endpoints {

namespace {

const QString kBlog = QStringLiteral("/api/v1/admin/orvexblog/");

std::string utf8(const QString &text)
{
    return json::toStdString(text);
}

QString number(qint64 value)
{
    return QString::number(value);
}

// Having a body is what makes this a POST; without one it is a GET. Record needs a static fromJson
// that takes the whole answer object.
template<typename Record>
QCoro::Task<Record> adminRecord(OrvexApi &api, QString relativePath, QueryItems query = {},
    std::optional<boost::json::value> body = std::nullopt)
{
    // The test of body holds whichever argument is built first, since a moved-from std::optional
    // still counts as having a value.
    QCoro::Task<boost::json::object> asking
        = adminRequest(api, body ? HttpMethod::Post : HttpMethod::Get, std::move(relativePath),
            std::move(body), std::move(query));
    const boost::json::object answer = co_await std::move(asking);
    co_return Record::fromJson(answer);
}

// Keeps just the list under listKey, in the order objectList gives; the rest of the answer is
// dropped.
template<typename Record>
QCoro::Task<QList<Record>> adminRows(
    OrvexApi &api, QString relativePath, QueryItems query, std::string_view listKey)
{
    QCoro::Task<boost::json::object> asking = adminRequest(
        api, HttpMethod::Get, std::move(relativePath), std::nullopt, std::move(query));
    const boost::json::object answer = co_await std::move(asking);
    QList<Record> rows;
    for (const json::Object &row : admin::objectList(json::find(answer, listKey)))
        rows.append(Record::fromJson(row));
    co_return rows;
}

QString flagPath(const QString &key)
{
    return apiPath(u"client-flags/{}", {key});
}

// Has no slash at either end, so adminUserDetail can put "dashboard/" in front and other calls can
// append an action.
QString userPath(const QString &userId)
{
    return apiPath(u"users/{}", {userId});
}

QCoro::Task<boost::json::object> blogRequest(HttpMethod method, OrvexApi &api, QString tail,
    std::optional<boost::json::value> body = std::nullopt, QString idempotencyKey = {})
{
    RequestOptions options {.body = std::move(body)};
    // An empty key means that the caller gave none, and the option then keeps its default instead
    // of carrying an empty text.
    if (!idempotencyKey.isEmpty())
        options.idempotencyKey = idempotencyKey;
    QCoro::Task<boost::json::object> asking = api.request(method, kBlog + tail, std::move(options));
    co_return co_await std::move(asking);
}

// The id of the job that a generate or regenerate call enqueued.
qint64 _enqueuedJobId(const boost::json::object &answer)
{
    const boost::json::value *jobId = answer.if_contains("job_id");
    // An answer without a numeric id counts as a failure, because the caller could not follow the
    // job. The request itself went through, so the job may exist all the same.
    if (!jobId || !jobId->is_number())
        throw ApiFailure(QStringLiteral("The server did not return a job id."));
    return *count(jobId);
}

// Posts to a blog route and reduces the answer to its job id. A caller that repeats a call after a
// lost answer should pass the same idempotency key, so that the server can recognise the repeat.
QCoro::Task<qint64> enqueue(OrvexApi &api, QString tail, QString idempotencyKey,
    std::optional<boost::json::value> body = std::nullopt)
{
    QCoro::Task<boost::json::object> asking = blogRequest(
        HttpMethod::Post, api, std::move(tail), std::move(body), std::move(idempotencyKey));
    const boost::json::object answer = co_await std::move(asking);
    co_return _enqueuedJobId(answer);
}

// jobPath(42, "retry") gives "jobs/42/retry", which blogRequest puts after the blog prefix.
QString jobPath(qint64 jobId, const char *action)
{
    return apiPath(u"jobs/{}/", {jobId}) + QLatin1String(action);
}

QString articlePath(const QString &slug, const char *action)
{
    return apiPath(u"articles/{}/", {slug}) + QLatin1String(action);
}

// Shared by the list and the export, so both select by category and days in the same way. An empty
// category is left out of the query.
QueryItems promptGapFilter(const QString &category, qint64 days)
{
    QueryItems query;
    addWhenNonEmpty(query, QStringLiteral("category"), category);
    query.append({QStringLiteral("days"), number(days)});
    return query;
}

} // namespace

QCoro::Task<boost::json::object> adminRequest(OrvexApi &api, HttpMethod method,
    QString relativePath, std::optional<boost::json::value> body, QueryItems query)
{
    // The prefix below already ends in a slash, so "/users/7" and "users/7" lead to the same
    // address. Only one leading slash is taken off.
    if (relativePath.startsWith(u'/'))
        relativePath.remove(0, 1);
    QCoro::Task<boost::json::object> asking
        = api.request(method, QStringLiteral("/api/v1/admin/") + relativePath,
            {.query = std::move(query), .body = std::move(body)});
    co_return co_await std::move(asking);
}

QCoro::Task<AdminDashboard> adminDashboard(OrvexApi &api)
{
    return adminRecord<AdminDashboard>(api, QStringLiteral("dashboard"));
}

QCoro::Task<AdminCacheSummary> adminCacheSummary(OrvexApi &api)
{
    return adminRecord<AdminCacheSummary>(api, QStringLiteral("dashboard/cache"));
}

QCoro::Task<AdminCacheResult> adminExpireCache(OrvexApi &api, QString mode, QString value)
{
    boost::json::object body {{"mode", utf8(mode)}};
    // An empty value is left out, so the server sees a mode alone.
    if (!value.isEmpty())
        body["value"] = utf8(value);
    return adminRecord<AdminCacheResult>(api, QStringLiteral("cache/expire"), {}, body);
}

QCoro::Task<AdminMemClearResult> adminClearMemCache(OrvexApi &api, QString prefix)
{
    // Unlike the value in adminExpireCache, an empty prefix is still sent. The empty braces are
    // the query; the object after them is the body that makes this a POST.
    return adminRecord<AdminMemClearResult>(
        api, QStringLiteral("cache/mem/clear"), {}, boost::json::object {{"prefix", utf8(prefix)}});
}

QCoro::Task<AdminAuditPage> adminAuditLog(OrvexApi &api, qint64 limit, qint64 offset)
{
    return adminRecord<AdminAuditPage>(api, QStringLiteral("dashboard/audit-log"),
        {{QStringLiteral("limit"), number(limit)}, {QStringLiteral("offset"), number(offset)}});
}

QCoro::Task<AdminHostMetrics> adminHostMetrics(OrvexApi &api, qint64 hours)
{
    // The number of buckets stays the same however many hours are asked for.
    return adminRecord<AdminHostMetrics>(api, QStringLiteral("host/metrics"),
        {{QStringLiteral("hours"), number(hours)},
            {QStringLiteral("buckets"), QStringLiteral("120")}});
}

QCoro::Task<QList<AdminTokenUser>> adminTokenUsage(OrvexApi &api, qint64 offset)
{
    // The page size is fixed, so offsets 0, 50 and 100 ask for successive pages.
    return adminRows<AdminTokenUser>(api, QStringLiteral("token-usage"),
        {{QStringLiteral("limit"), QStringLiteral("50")},
            {QStringLiteral("offset"), number(offset)}},
        "users");
}

QCoro::Task<QList<AdminTokenBreakdown>> adminTokenUsageForUser(OrvexApi &api, QString userId)
{
    return adminRows<AdminTokenBreakdown>(
        api, apiPath(u"token-usage/{}", {userId}), {}, "breakdown");
}

QCoro::Task<AdminTopTickers> adminTopTickers(OrvexApi &api, qint64 limit, qint64 windowDays)
{
    return adminRecord<AdminTopTickers>(api, QStringLiteral("dashboard/top-tickers"),
        {{QStringLiteral("window_days"), number(windowDays)},
            {QStringLiteral("limit"), number(limit)}});
}

QCoro::Task<boost::json::object> adminUsersPage(
    OrvexApi &api, QString search, qint64 limit, qint64 offset)
{
    QueryItems query;
    // An empty search sends no "q" at all, while limit and offset go with each request.
    addWhenNonEmpty(query, QStringLiteral("q"), search);
    query.append({QStringLiteral("limit"), number(limit)});
    query.append({QStringLiteral("offset"), number(offset)});
    return adminRequest(
        api, HttpMethod::Get, QStringLiteral("dashboard/users"), std::nullopt, query);
}

QCoro::Task<boost::json::object> adminUserDetail(OrvexApi &api, QString userId)
{
    // Details are read under "dashboard/users/", while the calls that change a user go to "users/"
    // directly.
    return adminRequest(api, HttpMethod::Get, QStringLiteral("dashboard/") + userPath(userId));
}

QCoro::Task<boost::json::object> adminSetUserDisabled(OrvexApi &api, QString userId, bool disabled)
{
    // The wanted state is in the address, not in a body: disabled true for user 7 posts to
    // "users/7/disable".
    return adminRequest(api, HttpMethod::Post,
        userPath(userId) + (disabled ? QStringLiteral("/disable") : QStringLiteral("/enable")));
}

QCoro::Task<boost::json::object> adminToggleUserAdmin(OrvexApi &api, QString userId)
{
    // Sends no wanted state, unlike adminSetUserDisabled, so a repeated call cannot be assumed to
    // have the effect of a single one.
    return adminRequest(api, HttpMethod::Post, userPath(userId) + QStringLiteral("/toggle-admin"));
}

QCoro::Task<boost::json::object> adminSetUserLlmEnabled(OrvexApi &api, QString userId, bool enabled)
{
    return adminRequest(api, HttpMethod::Put, userPath(userId) + QStringLiteral("/llm-enabled"),
        boost::json::object {{"enabled", enabled}});
}

// Puts in only the fields that the update sets, so the server can tell a field to change from one
// that was not mentioned. An update with nothing set gives an empty object.
boost::json::object adminClientFlagUpdateBody(const ClientFlagUpdate &update)
{
    boost::json::object body;
    if (update.description)
        body["description"] = utf8(*update.description);
    if (update.owner)
        body["owner"] = utf8(*update.owner);
    if (update.defaultEnabled)
        body["default_enabled"] = *update.defaultEnabled;
    if (update.status)
        body["status"] = utf8(*update.status);
    // Clearing wins over a date given in the same update. The explicit null asks for the date to
    // be removed, whereas leaving the key out says nothing about it.
    if (update.clearTargetRetireOn)
        body["target_retire_on"] = nullptr;
    else if (update.targetRetireOn)
        body["target_retire_on"] = utf8(*update.targetRetireOn);
    return body;
}

QCoro::Task<boost::json::object> adminClientFlags(OrvexApi &api)
{
    return adminRequest(api, HttpMethod::Get, QStringLiteral("client-flags"));
}

QCoro::Task<boost::json::object> adminCreateClientFlag(OrvexApi &api, QString key,
    bool defaultEnabled, QString description, QString owner, std::optional<QString> targetRetireOn)
{
    // A new flag sends these four fields even when the texts are empty; only the retire date
    // depends on being given.
    boost::json::object body {{"key", utf8(key)}, {"description", utf8(description)},
        {"owner", utf8(owner)}, {"default_enabled", defaultEnabled}};
    if (targetRetireOn)
        body["target_retire_on"] = utf8(*targetRetireOn);
    return adminRequest(api, HttpMethod::Post, QStringLiteral("client-flags"), body);
}

QCoro::Task<boost::json::object> adminUpdateClientFlag(
    OrvexApi &api, QString key, ClientFlagUpdate update)
{
    return adminRequest(api, HttpMethod::Patch, flagPath(key), adminClientFlagUpdateBody(update));
}

QCoro::Task<boost::json::object> adminRetireClientFlag(OrvexApi &api, QString key)
{
    return adminRequest(api, HttpMethod::Post, flagPath(key) + QStringLiteral("/retire"));
}

QCoro::Task<boost::json::object> adminClientFlagOverrides(OrvexApi &api, QString key)
{
    return adminRequest(api, HttpMethod::Get, flagPath(key) + QStringLiteral("/users"));
}

QCoro::Task<boost::json::object> adminSetClientFlagOverride(
    OrvexApi &api, QString key, QString userId, bool enabled)
{
    // Both path helpers are relative, so flag "beta" and user "7" join to
    // "client-flags/beta/users/7".
    return adminRequest(api, HttpMethod::Put, flagPath(key) + u'/' + userPath(userId),
        boost::json::object {{"enabled", enabled}});
}

QCoro::Task<boost::json::object> adminClearClientFlagOverride(
    OrvexApi &api, QString key, QString userId)
{
    // Deletes the user's entry, which is not the same as setting enabled to false: that would
    // still be an override.
    return adminRequest(api, HttpMethod::Delete, flagPath(key) + u'/' + userPath(userId));
}

QCoro::Task<boost::json::object> adminPromptGaps(
    OrvexApi &api, QString category, qint64 days, qint64 offset, QString status)
{
    QueryItems query = promptGapFilter(category, days);
    // No limit is sent, so the page size is the server's choice and callers cannot take it from
    // here.
    query.append({QStringLiteral("offset"), number(offset)});
    query.append({QStringLiteral("status"), status});
    return adminRequest(
        api, HttpMethod::Get, QStringLiteral("dashboard/prompt-gaps"), std::nullopt, query);
}

QCoro::Task<boost::json::object> adminSetPromptGapDone(
    OrvexApi &api, QString capability, QString category, bool done)
{
    // The gap is identified by its category and capability together; done can be false, which
    // takes the mark back.
    return adminRequest(api, HttpMethod::Post, QStringLiteral("prompt-gaps/done"),
        boost::json::object {
            {"category", utf8(category)}, {"capability", utf8(capability)}, {"done", done}});
}

QCoro::Task<AdminDownload> adminPromptGapsExport(
    OrvexApi &api, QString category, qint64 days, QString status)
{
    ApiConnection &connection = api.connection();
    // Comes before the request is built, so a client that has to upgrade sends nothing.
    connection.ensureNoUpgradeRequired();
    QueryItems query = promptGapFilter(category, days);
    query.append({QStringLiteral("status"), status});
    query.append({QStringLiteral("format"), QStringLiteral("csv")});

    const QNetworkRequest request
        = connection.prepareRequest(QStringLiteral("/api/v1/admin/prompt-gaps/export"), query);
    // Taken before sending, so that cookies and a 401 are handled with the session the request
    // belonged to, even if another one began during the wait.
    const quint64 epoch = connection.sessionEpoch();
    // The reply can be destroyed during a wait, and the QPointer then turns null instead of
    // dangling.
    QPointer<QNetworkReply> reply = connection.network().get(request);
    // Runs on each way out, throws included. It holds its own QPointer, so a reply that has
    // already gone is left alone.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // Must follow each wait before the reply is used again: for Gone it throws without touching
    // the reply, and for TimedOut it aborts the transfer first.
    const auto waited = [&connection, &reply](ReplyProgress progress) {
        if (progress == ReplyProgress::Gone)
            throw ApiConnection::closedFailure();
        if (progress == ReplyProgress::TimedOut) {
            reply->abort();
            throw connection.timeoutFailure();
        }
    };

    const ReplyProgress headers
        = co_await waitForHeaders(reply, connection.clock(), OrvexApi::kDefaultTimeout);
    waited(headers);
    // Cookies are taken as soon as the headers are in, so they are kept even if the body then
    // times out or is cut short. Without a status there was no HTTP answer to take them from.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        connection.absorbCookies(*reply, epoch);
    // This wait gets the full default timeout anew, so the headers and the body together may take
    // longer than one timeout.
    const ReplyProgress finished
        = co_await waitForFinished(reply, connection.clock(), OrvexApi::kDefaultTimeout);
    waited(finished);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that the exchange failed below HTTP, so the error comes from the transport
    // and not from a status code.
    if (!statusAttribute.isValid())
        throw connection.transportFailure(*reply);
    const int httpStatus = statusAttribute.toInt();
    const QByteArray body = reply->readAll();
    // A cut export is an unreachable server, never a shorter file.
    if (answerCutShort(*reply, body.size()))
        throw unreachableFailure(connection.originText());

    // Stands before the general error branch, which would otherwise take a 401 as an ordinary
    // failed export and leave the session in place.
    if (httpStatus == 401) {
        connection.refuseSession(epoch);
        throw SessionExpired();
    }
    // A redirect that gets this far counts as a failure too, since its body is not the export. A
    // JSON body with a text "error" supplies the message; a 502 with an HTML page gives "Export
    // failed (502).".
    if (httpStatus >= 300) {
        const std::optional<json::Value> parsed = json::parse(body.toStdString());
        const json::Object *answer = parsed ? parsed->if_object() : nullptr;
        const json::Value *error = answer ? json::find(*answer, "error") : nullptr;
        throw ApiFailure(error && error->is_string()
                ? json::toQString(error->get_string())
                : QStringLiteral("Export failed (%1).").arg(httpStatus),
            httpStatus);
    }
    co_return AdminDownload {
        AdminDownload::fileNameFrom(QString::fromUtf8(reply->rawHeader("content-disposition")),
            QStringLiteral("prompt-gaps.csv")),
        QString::fromUtf8(body)};
}

QCoro::Task<qint64> adminReauth(OrvexApi &api)
{
    QCoro::Task<boost::json::object> asking = api.post(QStringLiteral("/api/v1/admin/reauth"));
    const boost::json::object answer = co_await std::move(asking);
    const boost::json::value *ok = answer.if_contains("ok");
    // Only a JSON true confirms: a missing "ok", the number 1 or the text "true" all throw.
    if (!ok || !ok->is_bool() || !ok->get_bool())
        throw ApiFailure(QStringLiteral("The server did not confirm the re-authentication."));
    // A confirmed answer without a readable time gives 0, so 0 means an unknown time and not a
    // failure.
    co_return count(json::find(answer, "reauth_at")).value_or(0);
}

// Returning normally means that no gate denial was met, not that the request succeeded: other
// ApiFailures are swallowed, and exceptions of other types pass through.
QCoro::Task<> probeBlogAdminAccess(OrvexApi &api)
{
    try {
        QCoro::Task<boost::json::object> asking
            = blogRequest(HttpMethod::Get, api, jobPath(0, "status"));
        co_await std::move(asking);
    } catch (const ApiFailure &) {
        // Job 0 never exists: only the hidden routes' denial means no access.
        if (isAdminGateDenial(std::current_exception()))
            throw;
    }
}

QCoro::Task<qint64> generateBlogArticle(OrvexApi &api, bool skipDigest, QString idempotencyKey)
{
    return enqueue(api, QStringLiteral("generate"), std::move(idempotencyKey),
        boost::json::object {{"skip_digest", skipDigest}});
}

QCoro::Task<qint64> generateCustomBlogArticle(OrvexApi &api, QString prompt, QString tickers,
    QString length, QString titleHint, bool generateImage, bool generateAudio, bool sendDigest,
    bool skipDigest, QString idempotencyKey)
{
    // All eight fields are sent as given, empty texts included; send_digest and skip_digest are
    // not checked against each other.
    return enqueue(api, QStringLiteral("generate-custom"), std::move(idempotencyKey),
        boost::json::object {{"prompt", utf8(prompt)}, {"tickers", utf8(tickers)},
            {"length", utf8(length)}, {"title_hint", utf8(titleHint)},
            {"generate_image", generateImage}, {"generate_audio", generateAudio},
            {"send_digest", sendDigest}, {"skip_digest", skipDigest}});
}

QCoro::Task<qint64> regenerateBlogAudio(OrvexApi &api, QString slug, QString idempotencyKey)
{
    // There is no body here: the slug in the path alone tells the server which article is meant.
    return enqueue(api, articlePath(slug, "regenerate-audio"), std::move(idempotencyKey));
}

QCoro::Task<qint64> regenerateBlogImage(OrvexApi &api, QString slug, QString idempotencyKey)
{
    return enqueue(api, articlePath(slug, "regenerate-image"), std::move(idempotencyKey));
}

QCoro::Task<> unpublishBlogArticle(OrvexApi &api, QString slug)
{
    // Sent without an idempotency key, and the answer is dropped; the caller learns of a failure
    // only by the throw.
    QCoro::Task<boost::json::object> asking
        = blogRequest(HttpMethod::Post, api, articlePath(slug, "unpublish"));
    co_await std::move(asking);
}

QCoro::Task<BlogJobStatus> blogJobStatus(OrvexApi &api, qint64 jobId)
{
    QCoro::Task<boost::json::object> asking
        = blogRequest(HttpMethod::Get, api, jobPath(jobId, "status"));
    const boost::json::object answer = co_await std::move(asking);
    co_return BlogJobStatus::fromJson(answer);
}

QCoro::Task<> retryBlogJob(OrvexApi &api, qint64 jobId)
{
    // The answer is not read and no new id is returned, so how the retry goes has to be asked
    // through blogJobStatus.
    QCoro::Task<boost::json::object> asking
        = blogRequest(HttpMethod::Post, api, jobPath(jobId, "retry"));
    co_await std::move(asking);
}

} // namespace orvex::endpoints
