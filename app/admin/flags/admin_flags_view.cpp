/*
 * Turns flag data and typed input into wording and update requests, with no widgets and no state
 * of its own. The two checks return the refusal to show, or none when the input passes, and
 * AdminFlagsController runs both before it sends a new flag. The remaining functions work out what
 * a save has to send and phrase failures, confirmation dialogs and override lines, adjusting the
 * grammar to the number of overrides.
 */
#include "app/admin/flags/admin_flags_view.h"

#include "app/admin/admin_reauth.h"
#include "app/core/api_failure.h"

#include <QRegularExpression>

namespace orvex {

namespace {

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

std::optional<QString> adminFlagKeyProblem(const QString &key)
{
    // The braces count the characters after the first letter, so 2 to 63 there means 3 to 64 in
    // all: "ab" is refused and "ab1" passes.
    static const QRegularExpression shape(QStringLiteral("\\A[a-z][a-z0-9_]{2,63}\\z"));
    if (shape.match(key).hasMatch())
        return std::nullopt;
    return QStringLiteral(
        "A flag key is lowercase snake_case, 3-64 characters, starting with a letter.");
}

std::optional<QString> adminFlagDateProblem(const QString &date)
{
    // Only the shape is tested, not whether the month and day exist. An empty date means none was
    // given and passes.
    static const QRegularExpression shape(QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}\\z"));
    if (date.isEmpty() || shape.match(date).hasMatch())
        return std::nullopt;
    return QStringLiteral("The retire-by date must be YYYY-MM-DD.");
}

QString adminClientFlagMessage(std::exception_ptr failure)
{
    // A failure without a message compares unequal to each code below and so reaches the general
    // wording at the end, as does an unlisted code.
    const std::optional<QString> message = apiFailureMessage(failure);
    if (message == QLatin1String("flag_exists"))
        return QStringLiteral("A flag with this key already exists.");
    if (message == QLatin1String("flag_not_found"))
        return QStringLiteral("This flag was retired or no longer exists. Go back and reload.");
    if (message == QLatin1String("user_not_found"))
        return QStringLiteral("This user no longer exists.");
    return adminFailureMessage(failure);
}

// Each field is set only when it differs from the given flag, so untouched fields stay unset in
// the update. The inputs must be trimmed already, or a stray space would count as a change.
std::optional<endpoints::ClientFlagUpdate> adminFlagSavePlan(const AdminClientFlag &flag,
    const QString &description, const QString &owner, const QString &retireOn)
{
    endpoints::ClientFlagUpdate update;
    if (description != flag.description)
        update.description = description;
    if (owner != flag.owner)
        update.owner = owner;
    // An emptied date asks for a clear only if the flag had one. A typed date also counts as a
    // change when the flag had none, and the two branches keep setting and clearing from going out
    // together.
    if (retireOn.isEmpty())
        update.clearTargetRetireOn = flag.targetRetireOn.has_value();
    else if (retireOn != flag.targetRetireOn)
        update.targetRetireOn = retireOn;
    if (!update.description && !update.owner && !update.targetRetireOn
        && !update.clearTargetRetireOn)
        return std::nullopt;
    return update;
}

AdminFlagDialog adminFlagDefaultDialog(const AdminClientFlag &flag, bool on)
{
    // One override needs its own phrase because the verb changes with it; 0 takes the plural, "0
    // users have".
    const QString holders = flag.overrideCount == 1
        ? QStringLiteral("1 user has")
        : QStringLiteral("%1 users have").arg(flag.overrideCount);
    return {QStringLiteral("Turn %1 %2 by default").arg(flag.key, onOff(on)),
        QStringLiteral("Every user without an override gets %1 %2 at their next refresh. %3 an "
                       "override and keep it.")
            .arg(flag.key, onOff(on), holders),
        on ? QStringLiteral("Turn on") : QStringLiteral("Turn off"),
        QStringLiteral("%1 is now %2 by default.").arg(flag.key, onOff(on))};
}

AdminFlagDialog adminFlagStatusDialog(const AdminClientFlag &flag, const QString &status)
{
    // Every status other than "deprecated" gets the reactivation text, so a further status would
    // need its own branch.
    if (status == QLatin1String("deprecated"))
        return {QStringLiteral("Deprecate %1").arg(flag.key),
            QStringLiteral("The flag keeps working for everyone. Deprecated marks it for removal "
                           "from the apps before it is retired."),
            QStringLiteral("Deprecate"), QStringLiteral("Deprecated %1.").arg(flag.key)};
    return {QStringLiteral("Reactivate %1").arg(flag.key),
        QStringLiteral("Mark %1 active again.").arg(flag.key), QStringLiteral("Reactivate"),
        QStringLiteral("Reactivated %1.").arg(flag.key)};
}

AdminFlagDialog adminFlagRetireDialog(const AdminClientFlag &flag)
{
    // The phrase has to fit between "its" and "deleted": "its override is deleted" for 1, "its 3
    // overrides are deleted" for 3.
    const QString deleted = flag.overrideCount == 1
        ? QStringLiteral("override is")
        : QStringLiteral("%1 overrides are").arg(flag.overrideCount);
    return {QStringLiteral("Retire %1").arg(flag.key),
        QStringLiteral("The flag leaves every app's flag set, so the apps fall back to its "
                       "compiled default, and its %1 deleted. This cannot be undone.")
            .arg(deleted),
        QStringLiteral("Retire"), QStringLiteral("Retired %1.").arg(flag.key)};
}

QString adminOverrideDetail(const AdminClientFlagOverride &entry, const QString &administratorId)
{
    QStringList parts;
    // The name is added only when there is an email too. Missing parts leave no stray separator,
    // because join() puts one only between the parts present.
    if (entry.name && entry.email)
        parts.append(*entry.name);
    if (entry.updatedAt)
        parts.append(QStringLiteral("Updated ") + entry.updatedAt->left(10));
    // The whole id is compared before any shortening, so an id that merely shares the first 8
    // characters is not shown as "you".
    if (entry.setBy)
        parts.append(QStringLiteral("by ")
            + (*entry.setBy == administratorId ? QStringLiteral("you") : entry.setBy->left(8)));
    return parts.join(QStringLiteral(" · "));
}

QString adminOverrideCleared(const QString &label, bool hadOverride, bool defaultEnabled)
{
    if (!hadOverride)
        return QStringLiteral("%1 had no override; they get the default (%2).")
            .arg(label, onOff(defaultEnabled));
    return QStringLiteral("%1 now gets the default (%2).").arg(label, onOff(defaultEnabled));
}

} // namespace orvex
