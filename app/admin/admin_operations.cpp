/*
 * Maps the decoded answers of the administration server to value records and formats their times,
 * counts and ages for display. Page and dashboard records build their rows through records(),
 * which calls the row type's own fromJson, so nested data follows the same lenient rules as the
 * top level. Most times stay text until display; a host point's bucket is parsed at once.
 * parseAdminTime is the shared path for buckets, displayed times and the staleness check, so they
 * agree on what a time without a zone means.
 */
#include "app/admin/admin_operations.h"

#include "app/models/reading_rules.h"

#include <QRegularExpression>

namespace orvex {

namespace {

using admin::integerOrNone;
using admin::integerOrZero;
using admin::objectList;
using admin::textOrNone;

const json::Value *at(const json::Object &object, std::string_view key)
{
    return json::find(object, key);
}

// For required text: missing and empty both become an empty string, so a caller cannot tell them
// apart. Use textOrNone where that difference from real text matters.
QString textOrEmpty(const json::Object &object, std::string_view key)
{
    return textOrNone(at(object, key)).value_or(QString());
}

std::optional<double> decimal(const json::Object &object, std::string_view key)
{
    return json::number(at(object, key));
}

// Record must offer a static fromJson taking a json::Object. Order is kept and elements that are
// not objects are skipped, so the list can be shorter than the array; a missing key gives an empty
// list.
template<typename Record>
QList<Record> records(const json::Object &object, std::string_view key)
{
    QList<Record> rows;
    for (const json::Object &row : objectList(at(object, key)))
        rows.append(Record::fromJson(row));
    return rows;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

AdminAuditEntry AdminAuditEntry::fromJson(const json::Object &object)
{
    AdminAuditEntry entry;
    entry.createdAt = textOrNone(at(object, "created_at"));
    entry.actorUserId = textOrEmpty(object, "actor_user_id");
    entry.actorEmail = textOrNone(at(object, "actor_email"));
    entry.actorDisplayName = textOrNone(at(object, "actor_display_name"));
    entry.action = textOrEmpty(object, "action");
    entry.targetType = textOrNone(at(object, "target_type"));
    entry.targetId = textOrNone(at(object, "target_id"));
    entry.ip = textOrNone(at(object, "ip"));
    // metadata keeps its JSON kind instead of being turned into text, because metadataText()
    // treats text, objects and null differently.
    if (const json::Value *metadata = at(object, "metadata"))
        entry.metadata = *metadata;
    return entry;
}

QString AdminAuditEntry::target() const
{
    // The trim removes the joining blank when one side is missing: type "user" without an id gives
    // "user", and neither gives an empty string.
    return (targetType.value_or(QString()) + u' ' + targetId.value_or(QString())).trimmed();
}

QString AdminAuditEntry::metadataText() const
{
    if (metadata.is_null())
        return {};
    // Serializing a string would add quotes and escapes, so text leaves before that step.
    if (metadata.is_string())
        return json::toQString(metadata.get_string());
    // The size is read only once the value is known to be an object. An empty array is not caught
    // here and shows as "[]".
    if (metadata.is_object() && metadata.get_object().empty())
        return {};
    return json::toQString(boost::json::serialize(metadata));
}

AdminAuditPage AdminAuditPage::fromJson(const json::Object &object)
{
    // These braces fill members by position, here and in the other records below. The order must
    // follow the struct declaration: several neighbours share a type, so a swap would still
    // compile.
    return {records<AdminAuditEntry>(object, "actions"), integerOrZero(at(object, "total")),
        integerOrZero(at(object, "limit")), integerOrZero(at(object, "offset"))};
}

AdminCacheStat AdminCacheStat::fromJson(const json::Object &object)
{
    return {textOrEmpty(object, "cache_type"), integerOrZero(at(object, "count")),
        integerOrZero(at(object, "active_count")), integerOrZero(at(object, "expired_count")),
        textOrNone(at(object, "oldest")), textOrNone(at(object, "newest"))};
}

AdminCacheSummary AdminCacheSummary::fromJson(const json::Object &object)
{
    return {
        integerOrZero(at(object, "cache_total")), records<AdminCacheStat>(object, "cache_stats")};
}

AdminCacheResult AdminCacheResult::fromJson(const json::Object &object)
{
    return {textOrEmpty(object, "mode"), integerOrZero(at(object, "deleted"))};
}

AdminMemClearResult AdminMemClearResult::fromJson(const json::Object &object)
{
    return {integerOrZero(at(object, "deleted")), integerOrNone(at(object, "worker_pid")),
        textOrNone(at(object, "warning"))};
}

AdminHostLatest AdminHostLatest::fromJson(const json::Object &object)
{
    // Measurements stay optional, so a metric the host did not report is not confused with a real
    // 0.
    return {textOrEmpty(object, "hostname"), textOrNone(at(object, "sampled_at")),
        decimal(object, "cpu_percent"), decimal(object, "mem_percent"),
        decimal(object, "swap_percent"), decimal(object, "disk_root_percent"),
        decimal(object, "load_1"), integerOrNone(at(object, "process_count")),
        integerOrNone(at(object, "uptime_seconds"))};
}

std::optional<AdminHostLatest> AdminHostLatest::maybe(const json::Value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    return fromJson(value->get_object());
}

bool AdminHostLatest::sameAs(const std::optional<AdminHostLatest> &other) const
{
    // Two absent metrics count as equal, while an absent one differs from 0. Decimals are compared
    // exactly, without a tolerance, and an absent `other` never matches.
    return other && hostname == other->hostname && sampledAt == other->sampledAt
        && cpuPercent == other->cpuPercent && memPercent == other->memPercent
        && swapPercent == other->swapPercent && diskRootPercent == other->diskRootPercent
        && load1 == other->load1 && processCount == other->processCount
        && uptimeSeconds == other->uptimeSeconds;
}

AdminHostPoint AdminHostPoint::fromJson(const json::Object &object)
{
    // A point whose bucket time cannot be read is still kept, with its metrics and no bucket.
    return {parseAdminTime(textOrNone(at(object, "bucket"))), decimal(object, "cpu_percent"),
        decimal(object, "mem_percent"), decimal(object, "swap_percent"),
        decimal(object, "disk_root_percent"), decimal(object, "load_1")};
}

bool AdminHostPoint::sameAs(const AdminHostPoint &other) const
{
    return bucket == other.bucket && cpuPercent == other.cpuPercent
        && memPercent == other.memPercent && swapPercent == other.swapPercent
        && diskRootPercent == other.diskRootPercent && load1 == other.load1;
}

AdminHostMetrics AdminHostMetrics::fromJson(const json::Object &object)
{
    return {AdminHostLatest::maybe(at(object, "latest")), records<AdminHostPoint>(object, "series"),
        textOrNone(at(object, "generated_at")), integerOrZero(at(object, "hours")),
        integerOrZero(at(object, "buckets"))};
}

bool AdminHostMetrics::sameData(const std::optional<AdminHostMetrics> &other) const
{
    // Equal sizes are established here, so the loop below can use one index for both lists.
    // Neither generatedAt nor buckets takes part in the comparison.
    if (!other || hours != other->hours || series.size() != other->series.size())
        return false;
    // Both sides without a latest sample pass; a sample on just one side makes the data differ.
    if (latest ? !latest->sameAs(other->latest) : other->latest.has_value())
        return false;
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (!series[i].sameAs(other->series[i]))
            return false;
    }
    return true;
}

AdminTokenUser AdminTokenUser::fromJson(const json::Object &object)
{
    return {textOrEmpty(object, "user_id"), textOrNone(at(object, "email")),
        textOrNone(at(object, "display_name")), integerOrZero(at(object, "total_input_tokens")),
        integerOrZero(at(object, "total_output_tokens")), integerOrZero(at(object, "total_tokens")),
        integerOrZero(at(object, "call_count")), textOrNone(at(object, "first_call_at")),
        textOrNone(at(object, "last_call_at"))};
}

AdminTokenBreakdown AdminTokenBreakdown::fromJson(const json::Object &object)
{
    return {textOrEmpty(object, "model"), textOrEmpty(object, "call_type"),
        integerOrZero(at(object, "input_tokens")), integerOrZero(at(object, "output_tokens")),
        integerOrZero(at(object, "total_tokens")), integerOrZero(at(object, "call_count"))};
}

AdminViewedTicker AdminViewedTicker::fromJson(const json::Object &object)
{
    return {textOrEmpty(object, "symbol"), integerOrZero(at(object, "view_count")),
        integerOrZero(at(object, "unique_viewers")), textOrNone(at(object, "last_view"))};
}

AdminTopTickers AdminTopTickers::fromJson(const json::Object &object)
{
    AdminTopTickers top;
    top.viewed = records<AdminViewedTicker>(object, "top_viewed");
    // AdminFavoritedTicker has no fromJson, so its rows are built in place under the same rules as
    // records().
    for (const json::Object &row : objectList(at(object, "top_favorited")))
        top.favorited.append({textOrEmpty(row, "symbol"), textOrNone(at(row, "name")),
            integerOrZero(at(row, "favorite_count"))});
    top.windowDays = integerOrZero(at(object, "window_days"));
    top.limit = integerOrZero(at(object, "limit"));
    return top;
}

AdminDashboard AdminDashboard::fromJson(const json::Object &object)
{
    return {integerOrZero(at(object, "total_users")), integerOrZero(at(object, "total_admins")),
        integerOrZero(at(object, "total_audit_entries")), integerOrZero(at(object, "cache_total")),
        records<AdminCacheStat>(object, "cache_stats"),
        records<AdminAuditEntry>(object, "recent_audit"),
        AdminHostLatest::maybe(at(object, "host_latest"))};
}

std::optional<QDateTime> parseAdminTime(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    QString text = raw->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only a zone at the very end counts, with or without a colon: "+02:00" and "+0200" both
    // match. "2025-03-07T09:05:42" has none and gets a "Z", which makes it UTC.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!zone.match(text).hasMatch())
        text += u'Z';
    const std::optional<QDateTime> parsed = parseDateTime(text);
    if (!parsed)
        return std::nullopt;
    // Converting here lets callers read date and clock directly as UTC: 09:05+02:00 becomes 07:05.
    return parsed->toUTC();
}

QString adminTime(const std::optional<QString> &raw, bool seconds)
{
    const std::optional<QDateTime> time = parseAdminTime(raw);
    // Text that cannot be parsed is returned untrimmed, exactly as it came, so the administrator
    // still sees what was sent. The dash stands for a missing or empty value.
    if (!time)
        return raw && !raw->isEmpty() ? *raw : QStringLiteral("—");
    const QDate date = time->date();
    const QTime clock = time->time();
    // The year fills %1 first; the four-string arg() then fills %2 to %5 in one pass. Month, day,
    // hour and minute are padded, so 9:05 shows as "09:05".
    QString text = QStringLiteral("%1-%2-%3 %4:%5")
                       .arg(date.year())
                       .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(clock.hour()),
                           twoDigits(clock.minute()));
    if (seconds)
        text += u':' + twoDigits(clock.second());
    return text + QStringLiteral(" UTC");
}

QString adminCount(qint64 value)
{
    // The sign is removed from the text rather than by negating the number, since the smallest
    // qint64 has no positive counterpart and negating it would overflow.
    const QString digits = QString::number(value).remove(u'-');
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains. For 1234567 that is before
        // index 1 and index 4; the i > 0 test prevents a leading comma in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return value < 0 ? u'-' + grouped : grouped;
}

QString adminAgeText(std::chrono::seconds age)
{
    using namespace std::chrono;
    // A negative age, as from a clock that runs behind, also ends up here.
    if (age < minutes(1))
        return QStringLiteral("under a minute");
    // The casts cut off the remainder: 119 seconds give "1 min" and 47 h 59 min give "47 h". Days
    // start at 48 hours, so the plural always fits, and 71 hours still read "2 days".
    if (age < minutes(60))
        return QStringLiteral("%1 min").arg(duration_cast<minutes>(age).count());
    if (age < hours(48))
        return QStringLiteral("%1 h").arg(duration_cast<hours>(age).count());
    return QStringLiteral("%1 days").arg(duration_cast<hours>(age).count() / 24);
}

bool adminHostSampleIsStale(const std::optional<QString> &sampledAt, const QDateTime &now)
{
    const std::optional<QDateTime> sampled = parseAdminTime(sampledAt);
    // Exactly 15 minutes is not yet stale, but one millisecond more is. A sample time later than
    // `now` gives a negative difference and counts as fresh.
    return sampled && sampled->msecsTo(now.toUTC()) > 15 * 60 * 1000;
}

} // namespace orvex
