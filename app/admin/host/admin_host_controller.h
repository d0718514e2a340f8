#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/app_export.h"

#include "base/clock.h"

#include <memory>

namespace orvex {

class OrvexApi;

// The host metrics section: the newest sample and the usage history over a window of hours,
// refreshed quietly while the page is up.
class ORVEX_APP_EXPORT AdminHostController : public AdminOpsLoad<AdminHostMetrics> {
    Q_OBJECT
public:
    static constexpr Millis kRefreshEvery {30000};

    // `poll` starts the quiet refresh every `refreshEvery` on `clock`.
    AdminHostController(
        OrvexApi &api, Clock &clock, Millis refreshEvery, bool poll, QObject *parent = nullptr);

    qint64 hours() const { return _hours; }
    void chooseHours(qint64 hours);
    // The badge's text now, remembered as the one shown.
    std::optional<QString> takeStaleLabel();

private:
    bool sameData(const AdminHostMetrics &shown, const AdminHostMetrics &fresh) const;

    OrvexApi &_api;
    Clock &_clock;
    qint64 _hours = 6;
    std::optional<QString> _shownStaleLabel;
    std::unique_ptr<ClockTimer> _timer;
};

} // namespace orvex
