/*
 * Loads host metrics for the chosen window through its AdminOpsLoad base, which gets one callback
 * to ask for data and one to compare a fresh answer with the shown one. The comparison includes
 * the stale badge's text, so the view must fetch that text through takeStaleLabel() whenever it
 * builds.
 */
#include "app/admin/host/admin_host_controller.h"

#include "app/admin/ops/admin_ops_view.h"
#include "app/core/endpoints/admin_endpoints.h"

namespace orvex {

// The callbacks read members that are initialised after the base, so the base constructor must not
// call them.
AdminHostController::AdminHostController(
    OrvexApi &api, Clock &clock, Millis refreshEvery, bool poll, QObject *parent)
    : AdminOpsLoad<AdminHostMetrics>([this] { return endpoints::adminHostMetrics(_api, _hours); },
        [this](const AdminHostMetrics &shown, const AdminHostMetrics &fresh) {
            return sameData(shown, fresh);
        },
        parent),
      _api(api),
      _clock(clock)
{
    if (poll)
        _timer = clock.repeating(refreshEvery, this, [this] { reload(true); });
}

bool AdminHostController::sameData(
    const AdminHostMetrics &shown, const AdminHostMetrics &fresh) const
{
    // The badge's age counts as data, so that it catches up with the next quiet refresh.
    return fresh.sameData(shown)
        && adminHostStaleLabel(fresh.latest, _clock.now()) == _shownStaleLabel;
}

void AdminHostController::chooseHours(qint64 hours)
{
    if (hours == _hours)
        return;
    // Set before reload(), because the request callback reads _hours.
    _hours = hours;
    reload();
}

std::optional<QString> AdminHostController::takeStaleLabel()
{
    _shownStaleLabel = data() ? adminHostStaleLabel(data()->latest, _clock.now()) : std::nullopt;
    return _shownStaleLabel;
}

} // namespace orvex

#include "moc_admin_host_controller.cpp"
