#pragma once

#include "app/admin/admin_download.h"
#include "app/admin/admin_operations.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/blog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

// The administration API under "/api/v1/admin/". The server hides it from other users behind
// 404 "Not found" and asks an administrator to confirm who they are ("reauth_required") from
// time to time; both failures reach the caller as the request core raises them.
namespace orvex::endpoints {

// `relativePath` (one leading "/" dropped) under "/api/v1/admin/".
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminRequest(OrvexApi &api, HttpMethod method,
    QString relativePath, std::optional<boost::json::value> body = std::nullopt,
    QueryItems query = {});

ORVEX_APP_EXPORT QCoro::Task<AdminDashboard> adminDashboard(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<AdminCacheSummary> adminCacheSummary(OrvexApi &api);
// Sends "value" only when it is not empty.
ORVEX_APP_EXPORT QCoro::Task<AdminCacheResult> adminExpireCache(
    OrvexApi &api, QString mode, QString value = {});
ORVEX_APP_EXPORT QCoro::Task<AdminMemClearResult> adminClearMemCache(OrvexApi &api, QString prefix);
ORVEX_APP_EXPORT QCoro::Task<AdminAuditPage> adminAuditLog(
    OrvexApi &api, qint64 limit, qint64 offset);
ORVEX_APP_EXPORT QCoro::Task<AdminHostMetrics> adminHostMetrics(OrvexApi &api, qint64 hours);
// One page of 50 users by model spend.
ORVEX_APP_EXPORT QCoro::Task<QList<AdminTokenUser>> adminTokenUsage(OrvexApi &api, qint64 offset);
ORVEX_APP_EXPORT QCoro::Task<QList<AdminTokenBreakdown>> adminTokenUsageForUser(
    OrvexApi &api, QString userId);
ORVEX_APP_EXPORT QCoro::Task<AdminTopTickers> adminTopTickers(
    OrvexApi &api, qint64 limit, qint64 windowDays);

// Users.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminUsersPage(
    OrvexApi &api, QString search, qint64 limit, qint64 offset = 0);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminUserDetail(OrvexApi &api, QString userId);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminSetUserDisabled(
    OrvexApi &api, QString userId, bool disabled);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminToggleUserAdmin(
    OrvexApi &api, QString userId);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminSetUserLlmEnabled(
    OrvexApi &api, QString userId, bool enabled);

// Client flags.
struct ClientFlagUpdate {
    // Removes the retire-by date; wins over `targetRetireOn`.
    bool clearTargetRetireOn = false;
    std::optional<bool> defaultEnabled;
    std::optional<QString> description;
    std::optional<QString> owner;
    std::optional<QString> status;
    std::optional<QString> targetRetireOn;
};
// The body of a flag update: only what is given, possibly nothing at all.
ORVEX_APP_EXPORT boost::json::object adminClientFlagUpdateBody(const ClientFlagUpdate &update);

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminClientFlags(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminCreateClientFlag(OrvexApi &api, QString key,
    bool defaultEnabled, QString description, QString owner,
    std::optional<QString> targetRetireOn = std::nullopt);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminUpdateClientFlag(
    OrvexApi &api, QString key, ClientFlagUpdate update);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminRetireClientFlag(OrvexApi &api, QString key);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminClientFlagOverrides(
    OrvexApi &api, QString key);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminSetClientFlagOverride(
    OrvexApi &api, QString key, QString userId, bool enabled);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminClearClientFlagOverride(
    OrvexApi &api, QString key, QString userId);

// Prompt gaps.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminPromptGaps(
    OrvexApi &api, QString category, qint64 days, qint64 offset, QString status);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> adminSetPromptGapDone(
    OrvexApi &api, QString capability, QString category, bool done);
// The selection as CSV, fetched outside the request core: no CSRF token, no response cache.
// The offered file name is a bare name, "prompt-gaps.csv" when the server names none.
ORVEX_APP_EXPORT QCoro::Task<AdminDownload> adminPromptGapsExport(
    OrvexApi &api, QString category, qint64 days, QString status);

// Confirms the administrator; the server's confirmation time.
ORVEX_APP_EXPORT QCoro::Task<qint64> adminReauth(OrvexApi &api);

// Blog administration.
// Fails only when the administration routes are hidden from this user.
ORVEX_APP_EXPORT QCoro::Task<> probeBlogAdminAccess(OrvexApi &api);
// The generate and regenerate calls answer the id of the job they enqueued. They start paid
// work: a non-empty `idempotencyKey` goes with the request, so that the server answers a repeat
// with the first job instead of starting another.
ORVEX_APP_EXPORT QCoro::Task<qint64> generateBlogArticle(
    OrvexApi &api, bool skipDigest, QString idempotencyKey = {});
// `tickers` is sent as typed ("AAPL, MSFT"); the server reads the symbols out of it.
ORVEX_APP_EXPORT QCoro::Task<qint64> generateCustomBlogArticle(OrvexApi &api, QString prompt,
    QString tickers, QString length, QString titleHint, bool generateImage, bool generateAudio,
    bool sendDigest, bool skipDigest, QString idempotencyKey = {});
ORVEX_APP_EXPORT QCoro::Task<qint64> regenerateBlogAudio(
    OrvexApi &api, QString slug, QString idempotencyKey = {});
ORVEX_APP_EXPORT QCoro::Task<qint64> regenerateBlogImage(
    OrvexApi &api, QString slug, QString idempotencyKey = {});
ORVEX_APP_EXPORT QCoro::Task<> unpublishBlogArticle(OrvexApi &api, QString slug);
ORVEX_APP_EXPORT QCoro::Task<BlogJobStatus> blogJobStatus(OrvexApi &api, qint64 jobId);
ORVEX_APP_EXPORT QCoro::Task<> retryBlogJob(OrvexApi &api, qint64 jobId);

} // namespace orvex::endpoints
