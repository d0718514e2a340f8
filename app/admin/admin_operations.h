#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What the operations sections of the admin console read from the administration answers:
// dashboard, audit log, shared cache, host metrics, model spend and top tickers.
namespace orvex {

// One administrator action of the audit log.
struct ORVEX_APP_EXPORT AdminAuditEntry {
    std::optional<QString> createdAt;
    QString actorUserId;
    std::optional<QString> actorEmail;
    std::optional<QString> actorDisplayName;
    QString action;
    std::optional<QString> targetType;
    std::optional<QString> targetId;
    std::optional<QString> ip;
    json::Value metadata; // as it came; null when absent

    static AdminAuditEntry fromJson(const json::Object &object);
    // Type and id, those present, joined with one blank.
    QString target() const;
    // The metadata for display: text as it is, an empty object as nothing, else compact JSON.
    QString metadataText() const;
};

// One page of the audit log.
struct ORVEX_APP_EXPORT AdminAuditPage {
    QList<AdminAuditEntry> entries;
    qint64 total = 0;
    qint64 limit = 0;
    qint64 offset = 0;

    static AdminAuditPage fromJson(const json::Object &object);
};

// The rows of one type in the shared cache.
struct ORVEX_APP_EXPORT AdminCacheStat {
    QString cacheType;
    qint64 count = 0;
    qint64 activeCount = 0;
    qint64 expiredCount = 0;
    std::optional<QString> oldest;
    std::optional<QString> newest;

    static AdminCacheStat fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT AdminCacheSummary {
    qint64 cacheTotal = 0;
    QList<AdminCacheStat> stats;

    static AdminCacheSummary fromJson(const json::Object &object);
};

// The answer of a cache expiry.
struct ORVEX_APP_EXPORT AdminCacheResult {
    QString mode;
    qint64 deleted = 0;

    static AdminCacheResult fromJson(const json::Object &object);
};

// The answer of clearing one server process's in-memory cache.
struct ORVEX_APP_EXPORT AdminMemClearResult {
    qint64 deleted = 0;
    std::optional<qint64> workerPid;
    std::optional<QString> warning;

    static AdminMemClearResult fromJson(const json::Object &object);
};

// The newest host sample.
struct ORVEX_APP_EXPORT AdminHostLatest {
    QString hostname;
    std::optional<QString> sampledAt;
    std::optional<double> cpuPercent;
    std::optional<double> memPercent;
    std::optional<double> swapPercent;
    std::optional<double> diskRootPercent;
    std::optional<double> load1;
    std::optional<qint64> processCount;
    std::optional<qint64> uptimeSeconds;

    static AdminHostLatest fromJson(const json::Object &object);
    // The sample of an object; nothing for any other value.
    static std::optional<AdminHostLatest> maybe(const json::Value *value);
    bool sameAs(const std::optional<AdminHostLatest> &other) const;
};

// One bucket of the host metrics series.
struct ORVEX_APP_EXPORT AdminHostPoint {
    std::optional<QDateTime> bucket;
    std::optional<double> cpuPercent;
    std::optional<double> memPercent;
    std::optional<double> swapPercent;
    std::optional<double> diskRootPercent;
    std::optional<double> load1;

    static AdminHostPoint fromJson(const json::Object &object);
    bool sameAs(const AdminHostPoint &other) const;
};

struct ORVEX_APP_EXPORT AdminHostMetrics {
    std::optional<AdminHostLatest> latest;
    QList<AdminHostPoint> series;
    std::optional<QString> generatedAt;
    qint64 hours = 0;
    qint64 buckets = 0;

    static AdminHostMetrics fromJson(const json::Object &object);
    // Same samples in the same order; the generation time does not count.
    bool sameData(const std::optional<AdminHostMetrics> &other) const;
};

// One user's model spend.
struct ORVEX_APP_EXPORT AdminTokenUser {
    QString userId;
    std::optional<QString> email;
    std::optional<QString> displayName;
    qint64 totalInputTokens = 0;
    qint64 totalOutputTokens = 0;
    qint64 totalTokens = 0;
    qint64 callCount = 0;
    std::optional<QString> firstCallAt;
    std::optional<QString> lastCallAt;

    static AdminTokenUser fromJson(const json::Object &object);
};

// One user's spend on one model and call type.
struct ORVEX_APP_EXPORT AdminTokenBreakdown {
    QString model;
    QString callType;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 totalTokens = 0;
    qint64 callCount = 0;

    static AdminTokenBreakdown fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT AdminViewedTicker {
    QString symbol;
    qint64 viewCount = 0;
    qint64 uniqueViewers = 0;
    std::optional<QString> lastView;

    static AdminViewedTicker fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT AdminFavoritedTicker {
    QString symbol;
    std::optional<QString> name;
    qint64 favoriteCount = 0;
};

struct ORVEX_APP_EXPORT AdminTopTickers {
    QList<AdminViewedTicker> viewed;
    QList<AdminFavoritedTicker> favorited;
    qint64 windowDays = 0;
    qint64 limit = 0;

    static AdminTopTickers fromJson(const json::Object &object);
};

// The dashboard summary.
struct ORVEX_APP_EXPORT AdminDashboard {
    qint64 totalUsers = 0;
    qint64 totalAdmins = 0;
    qint64 totalAuditEntries = 0;
    qint64 cacheTotal = 0;
    QList<AdminCacheStat> cacheStats;
    QList<AdminAuditEntry> recentAudit;
    std::optional<AdminHostLatest> hostLatest;

    static AdminDashboard fromJson(const json::Object &object);
};

// A server time; one without a zone is UTC.
ORVEX_APP_EXPORT std::optional<QDateTime> parseAdminTime(const std::optional<QString> &raw);
// "2025-03-07 09:05 UTC" (with seconds "09:05:42"); unreadable text as it is, nothing as "—".
ORVEX_APP_EXPORT QString adminTime(const std::optional<QString> &raw, bool seconds = false);
// Digits in groups of three: 1,234,567.
ORVEX_APP_EXPORT QString adminCount(qint64 value);
// "under a minute", "5 min", "47 h", "2 days".
ORVEX_APP_EXPORT QString adminAgeText(std::chrono::seconds age);
// More than 15 minutes old at `now`; a sample without a readable time is never stale.
ORVEX_APP_EXPORT bool adminHostSampleIsStale(
    const std::optional<QString> &sampledAt, const QDateTime &now);

} // namespace orvex
