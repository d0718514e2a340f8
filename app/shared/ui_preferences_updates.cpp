// The software-update bookkeeping keys.
#include "app/core/json_read.h"
#include "app/shared/ui_preferences.h"

#include <algorithm>

namespace orvex {

namespace {

// Bounds what is written; the getter returns however many numbers the file holds.
constexpr qsizetype kFailedBuildLimit = 20;

} // namespace

std::optional<QString> UiPreferences::getUpdateChannel() const
{
    return storedString("update_channel");
}

void UiPreferences::setUpdateChannel(const QString &name)
{
    store("update_channel", boost::json::string(json::toStdString(name)));
}

// Only a stored false turns this off. An empty optional differs from false, so a missing or
// mistyped value reads as true.
bool UiPreferences::getUpdateAutoDownload() const
{
    return storedBool("update_auto_download") != false;
}

void UiPreferences::setUpdateAutoDownload(bool on)
{
    store("update_auto_download", on);
}

QList<qint64> UiPreferences::getUpdateFailedBuilds() const
{
    QList<qint64> builds;
    const auto value = stored("update_failed_builds");
    if (!value || !value->is_array())
        return builds;
    // Entries that are not whole numbers are dropped.
    for (const auto &entry : value->as_array()) {
        // JSON numbers may arrive signed or unsigned. An unsigned one above INT64_MAX would turn
        // negative in the cast, so it is dropped.
        if (entry.is_int64())
            builds.append(entry.as_int64());
        else if (entry.is_uint64() && entry.as_uint64() <= quint64(INT64_MAX))
            builds.append(qint64(entry.as_uint64()));
    }
    return builds;
}

void UiPreferences::addUpdateFailedBuild(qint64 build)
{
    QList<qint64> builds = getUpdateFailedBuilds();
    builds.append(build);
    // std::unique removes only equal neighbours, so the list must be sorted first. Descending
    // order also makes the cut below keep the highest numbers: 12, 10 plus another 10 becomes 12,
    // 10, 10 and is stored as 12, 10.
    std::sort(builds.begin(), builds.end(), std::greater<>());
    builds.erase(std::unique(builds.begin(), builds.end()), builds.end());
    boost::json::array stored;
    for (qint64 kept : builds.first(std::min(builds.size(), kFailedBuildLimit)))
        stored.emplace_back(kept);
    store("update_failed_builds", std::move(stored));
}

std::optional<qint64> UiPreferences::getUpdateLastSeenBuild() const
{
    const auto value = stored("update_last_seen_build");
    if (!value || !value->is_int64())
        return std::nullopt;
    return value->as_int64();
}

void UiPreferences::setUpdateLastSeenBuild(qint64 build)
{
    store("update_last_seen_build", build);
}

// Only the outer type is checked; the caller must check the fields and compare the build itself.
std::optional<boost::json::object> UiPreferences::getUpdateStagedNotes() const
{
    const auto value = stored("update_staged_notes");
    if (!value || !value->is_object())
        return std::nullopt;
    return value->as_object();
}

void UiPreferences::setUpdateStagedNotes(qint64 build, const QString &notes, const QString &version)
{
    // The three fields share one key, so the notes are replaced together with the build they
    // belong to.
    boost::json::object record;
    record["build"] = build;
    record["version"] = json::toStdString(version);
    record["notes"] = json::toStdString(notes);
    store("update_staged_notes", std::move(record));
}

// A null value clears the record, since stored() reads null as missing.
void UiPreferences::setUpdateResume(boost::json::value value)
{
    store("update_resume", std::move(value));
}

std::optional<boost::json::object> UiPreferences::takeUpdateResume()
{
    const auto value = stored("update_resume");
    if (!value)
        return std::nullopt;
    // The value was copied out above, so the key can be cleared before its type is checked. A
    // record that is not an object is thus cleared too, and the next call finds nothing.
    store("update_resume", nullptr);
    if (!value->is_object())
        return std::nullopt;
    return value->as_object();
}

} // namespace orvex
