#include "app/research/evidence/orvex_research_source_opener.h"

#include "app/shared/external_url_dialog.h"
#include "app/shared/safe_checklist_url.h"

namespace orvex {

QCoro::Task<> openOrvexResearchSourceUrl(
    QWidget *context, UiPreferences &preferences, QString address)
{
    // A source address comes from a stored record: a mail, file or script address, or one that
    // hides a user name before the host, must never reach the system opener.
    const std::optional<QString> safe = safeChecklistUrl(address);
    if (!safe)
        co_return;
    const QString checked = *safe;
    co_await openExternalConfirmed(context, preferences, checked);
}

} // namespace orvex
