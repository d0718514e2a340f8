#pragma once

#include "app/admin/admin_client_flags.h"
#include "app/app_export.h"
#include "app/core/endpoints/admin_endpoints.h"

#include <QString>

#include <exception>
#include <optional>

namespace orvex {

// The refusal of a new flag's key, or none when it is lowercase snake_case of 3-64 characters
// starting with a letter. The whole text must match: a trailing line break is refused too.
ORVEX_APP_EXPORT std::optional<QString> adminFlagKeyProblem(const QString &key);
// The refusal of a retire-by date that is not empty and not shaped YYYY-MM-DD.
ORVEX_APP_EXPORT std::optional<QString> adminFlagDateProblem(const QString &date);
// The text for a failed flag request.
ORVEX_APP_EXPORT QString adminClientFlagMessage(std::exception_ptr failure);

// What "Save changes" sends for the typed (trimmed) fields; none when nothing changed.
ORVEX_APP_EXPORT std::optional<endpoints::ClientFlagUpdate> adminFlagSavePlan(
    const AdminClientFlag &flag, const QString &description, const QString &owner,
    const QString &retireOn);

struct AdminFlagDialog {
    QString title;
    QString message;
    QString confirmLabel;
    QString success;
};
// Turning the default on or off for everyone without an override.
ORVEX_APP_EXPORT AdminFlagDialog adminFlagDefaultDialog(const AdminClientFlag &flag, bool on);
// Moving the flag to "deprecated" or back to "active".
ORVEX_APP_EXPORT AdminFlagDialog adminFlagStatusDialog(
    const AdminClientFlag &flag, const QString &status);
ORVEX_APP_EXPORT AdminFlagDialog adminFlagRetireDialog(const AdminClientFlag &flag);

// The second line of a current override: name, update date and who set it ("you" for the
// signed-in administrator, else the first 8 characters of their id).
ORVEX_APP_EXPORT QString adminOverrideDetail(
    const AdminClientFlagOverride &entry, const QString &administratorId);
ORVEX_APP_EXPORT QString adminOverrideCleared(
    const QString &label, bool hadOverride, bool defaultEnabled);

} // namespace orvex
