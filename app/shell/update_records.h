#pragma once

#include "app/app_export.h"
#include "app/shared/app_page.h"

#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

class UiPreferences;
class UpdateController;
struct UpdateCandidate;

// Where the shell was just before an update restart, reopened once at the next start.
struct ORVEX_APP_EXPORT UpdateResume {
    AppPage page = AppPage::dashboard;
    // The open stock's symbol and name.
    std::optional<std::pair<QString, QString>> stock;
    bool favorite = false;

    // {"page", "symbol" and "name" while a stock is open, "favorite"}.
    boost::json::object toJson() const;
    // Unknown pages are left out; a stock needs a non-empty symbol and takes it as its name
    // when the record has none.
    struct Reopen {
        std::optional<AppPage> page;
        std::optional<std::pair<QString, QString>> stock;
        bool favorite = false;
    };
    static Reopen read(const boost::json::object &record);
};

// The running version to announce once after an update: only when the running build is higher
// than the one seen last; the running build is remembered either way.
ORVEX_APP_EXPORT std::optional<QString> takeUpdatedVersion(
    const UpdateController &controller, UiPreferences &preferences);
// Keeps the notes of a newly staged build for its "What's new" after the restart.
ORVEX_APP_EXPORT void rememberStagedNotes(
    const UpdateController &controller, UiPreferences &preferences);
// The kept notes when they belong to the running build and are not blank.
ORVEX_APP_EXPORT std::optional<QString> stagedNotesFor(
    const UpdateController &controller, const UiPreferences &preferences);

} // namespace orvex
