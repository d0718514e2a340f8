/*
 * Handles the records that carry state across an update restart: the place to reopen, the build
 * seen last and the notes of a staged build. rememberStagedNotes() stores the notes while an
 * update is ready to install, and stagedNotesFor() returns them once the running build is the one
 * they were kept for. takeUpdatedVersion() moves the stored build along as it compares, so asking
 * again in the same run yields none.
 */
#include "app/shell/update_records.h"
#include "app/shell/page_table.h"

#include "app/core/json_read.h"
#include "app/shared/ui_preferences.h"
#include "app/update/update_controller.h"

namespace orvex {

boost::json::object UpdateResume::toJson() const
{
    boost::json::object record;
    record["page"] = pageInfo(page).value;
    if (stock) {
        record["symbol"] = json::toStdString(stock->first);
        record["name"] = json::toStdString(stock->second);
    }
    record["favorite"] = favorite;
    return record;
}

UpdateResume::Reopen UpdateResume::read(const boost::json::object &record)
{
    // Each member is checked for its type separately, so a malformed one costs only its own field
    // and the rest are still restored.
    Reopen reopen;
    const auto *page = record.if_contains("page");
    if (page && page->is_string())
        reopen.page = pageFromValue(json::toQString(page->get_string()));
    const auto *symbol = record.if_contains("symbol");
    if (symbol && symbol->is_string() && !symbol->get_string().empty()) {
        const QString text = json::toQString(symbol->get_string());
        const auto *name = record.if_contains("name");
        reopen.stock
            = {text, name && name->is_string() ? json::toQString(name->get_string()) : text};
    }
    const auto *favorite = record.if_contains("favorite");
    reopen.favorite = favorite && favorite->is_bool() && favorite->get_bool();
    return reopen;
}

std::optional<QString> takeUpdatedVersion(
    const UpdateController &controller, UiPreferences &preferences)
{
    if (!controller.enabled())
        return std::nullopt;
    const qint64 running = controller.currentBuild();
    const std::optional<qint64> seen = preferences.getUpdateLastSeenBuild();
    if (seen == running)
        return std::nullopt;
    // Stored before the test below, so a first start and a step back are remembered without being
    // announced. With 40 seen, running 42 is announced; running 39 is stored silently, and a later
    // 40 is announced again.
    preferences.setUpdateLastSeenBuild(running);
    if (!seen || *seen > running)
        return std::nullopt;
    return controller.build().version;
}

void rememberStagedNotes(const UpdateController &controller, UiPreferences &preferences)
{
    const auto *ready = std::get_if<UpdateReadyToInstall>(&controller.state());
    if (!ready)
        return;
    const auto stored = preferences.getUpdateStagedNotes();
    const auto *build = stored ? stored->if_contains("build") : nullptr;
    // Notes already kept for this build stay as they are, even if the candidate's text has changed
    // since.
    if (build && build->is_int64() && build->get_int64() == ready->candidate.build)
        return;
    preferences.setUpdateStagedNotes(
        ready->candidate.build, ready->candidate.notes, ready->candidate.version);
}

std::optional<QString> stagedNotesFor(
    const UpdateController &controller, const UiPreferences &preferences)
{
    const auto stored = preferences.getUpdateStagedNotes();
    if (!stored)
        return std::nullopt;
    const auto *build = stored->if_contains("build");
    const auto *notes = stored->if_contains("notes");
    if (!build || !notes || !notes->is_string())
        return std::nullopt;
    // The stored build may be a number or text; both are compared as text, 42 as "42".
    const QString buildText = build->is_int64() ? QString::number(build->get_int64())
        : build->is_string()                    ? json::toQString(build->get_string())
                                                : QString();
    const QString text = json::toQString(notes->get_string());
    if (buildText != controller.build().build || text.trimmed().isEmpty())
        return std::nullopt;
    // Trimming only decides whether the notes are blank; they are returned with their own spacing.
    return text;
}

} // namespace orvex
