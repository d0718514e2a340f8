#pragma once

#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_backend.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <boost/json.hpp>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace orvex::sample {

class SampleAccounts;

// What the administration routes change and remember, shared by their handlers.
struct AdminState {
    explicit AdminState(SampleAccounts &accounts);

    SampleAccounts &accounts;
    QHash<QString, QDateTime> confirmedAt; // administrator -> last confirmation
    QHash<QString, boost::json::object> userChanges; // user -> changed fields of the user row
    std::vector<boost::json::object> audit; // oldest first
    boost::json::array cacheStats;
    std::vector<QString> memoryKeys;
    std::vector<boost::json::object> flags; // in registration order
    std::map<QString, std::map<QString, boost::json::object>> overrides; // flag -> user -> override
    std::vector<boost::json::object> gapGroups;
    std::vector<boost::json::object> gapRequests;
    std::map<qint64, boost::json::object> jobs;
    qint64 nextJob = 17;

    // The accounts that can sign in.
    static QStringList userIds();
    // Every account of the user list: those that can sign in, then the generated directory.
    static QStringList directoryIds();
    // The user list row: "id", "email", "display_name", dates, "is_admin", "disabled_at".
    std::optional<boost::json::object> userRow(const QString &id) const;
    // A start of paid work already answered, by its "Idempotency-Key": the job it started.
    std::map<QString, qint64> startedJobs;
    bool isAdmin(const QString &id) const;
    void record(const QString &actor, const char *action, const char *targetType,
        const QString &targetId, boost::json::object metadata = {});
};

using AdminHandler
    = std::function<HttpResponse(const HttpRequest &request, const QString &administrator)>;

// A route open to the signed-in administrator only; writes need a recent confirmation.
void adminRoute(SampleBackend &backend, const std::shared_ptr<AdminState> &state,
    SampleBackend::Method method, const QString &relativePath, AdminHandler handler);

// Helpers of the handlers.
// True when `value` is the JSON string `text`.
bool isText(const boost::json::value &value, const QString &text);
std::string utc(const QDateTime &time);
// The JSON body when it is an object, else an empty object.
boost::json::object bodyObject(const HttpRequest &request);
QString queryText(const HttpRequest &request, const char *key, const QString &fallback = {});
HttpResponse invalid(const QString &sentence);
boost::json::array page(const boost::json::array &rows, qint64 limit, qint64 offset);
// The largest offset paging takes: one past the rows gives an empty page.
constexpr qint64 kAnyOffset = std::numeric_limits<qint64>::max();
// A list's "limit" (1..maxLimit, `defaultLimit` when absent) and "offset" query, out-of-range
// values clamped; or, in `refusal`, the answer to one that is no whole number.
struct PageAsked {
    qint64 limit = 0;
    qint64 offset = 0;
    std::optional<HttpResponse> refusal;
};
PageAsked pageAsked(const HttpRequest &request, qint64 defaultLimit, qint64 maxLimit);

// Backend properties that switch the operations routes: the host sampler stopped twenty minutes
// ago; the in-memory clear is unknown (404).
inline constexpr char kAdminHostStale[] = "adminHostStale";
inline constexpr char kAdminNoMemClear[] = "adminNoMemClear";

void installAdminOperationRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state);
void installAdminUserRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state);
void installAdminFlagRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state);
void installAdminPromptGapRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state);
void installAdminBlogRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state);

} // namespace orvex::sample
