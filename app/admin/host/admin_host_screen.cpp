/*
 * Shows the host metrics page and rebuilds its body from the controller's state instead of
 * patching widgets. refresh() drives it all, first from the constructor and then as the callback
 * given to attach(): it updates the window dropdown, the busy state and the body. The body's
 * content comes from a builder callback, and building also records which stale label is on screen,
 * which the controller needs to judge whether later data differs.
 */
#include "app/admin/host/admin_host_screen.h"

#include "app/admin/host/host_metrics_chart.h"
#include "app/admin/ops/admin_ops_columns.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/metric_tile.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

// The controller is a child of this page and is deleted with it, so the plain pointer carries no
// ownership.
AdminHostScreen::AdminHostScreen(
    OrvexApi &api, Clock &clock, Millis refreshEvery, bool poll, QWidget *parent)
    : AdminOpsPage(
        QStringLiteral("Host metrics"), QStringLiteral("Refreshes every 30 seconds."), parent),
      _controller(new AdminHostController(api, clock, refreshEvery, poll, this))
{
    auto *selector = new QWidget;
    _hoursRow = new QHBoxLayout(selector);
    _hoursRow->setContentsMargins(0, 0, 12, 0);
    _hoursRow->setSpacing(8);
    _hoursRow->addWidget(new StyledText(QStringLiteral("Window"), {12, 400}, &muted));
    addAction(selector);
    // The hours row and the refresh button must both exist before the first refresh(), which uses
    // them without a check.
    _refresh = attach(_controller, [this] { refresh(); });
    refresh();
}

void AdminHostScreen::showHours()
{
    // An unchanged window keeps its dropdown, so a quiet refresh does not replace one the user is
    // working with. The first call always builds, as _hours is still null.
    if (_hours && _shownHours == _controller->hours())
        return;
    _shownHours = _controller->hours();
    QList<CompactDropdownItem> windows;
    for (const qint64 hours : {1, 6, 24, 72, 168})
        windows.append(
            {QStringLiteral("host-hours-%1").arg(hours), adminHostWindowText(hours), hours});
    AdminHostController *host = _controller;
    auto *dropdown = new CompactDropdown(windows, _shownHours,
        [host](const QVariant &value) { host->chooseHours(value.toLongLong()); },
        {.style = TextStyle {13, 400}});
    dropdown->setObjectName(QStringLiteral("host-hours"));
    // replaceWidget() returns only the old layout item, so the item and the old dropdown are
    // deleted separately. The new dropdown takes over the same place in the row.
    if (_hours) {
        delete _hoursRow->replaceWidget(_hours, dropdown);
        delete _hours;
    } else {
        _hoursRow->addWidget(dropdown);
    }
    _hours = dropdown;
}

void AdminHostScreen::refresh()
{
    showHours();
    _refresh->setBusyState(_controller->loading());
    // The builder dereferences data(), so it may run only when the has_value() passed here was
    // true.
    setBody(adminLoadedBody(
        _controller->error(), _controller->data().has_value(), [this] { _controller->reload(); },
        QStringLiteral("admin-host-loading"),
        [this] { return buildContent(*_controller->data()); }));
}

QWidget *AdminHostScreen::buildContent(const AdminHostMetrics &metrics)
{
    ++_builds;
    // Taken once per build and used for the badge below, so the label the controller remembers is
    // the one on screen. With no label, the badge stays null and the card gets no trailing widget.
    const std::optional<QString> stale = _controller->takeStaleLabel();
    QVBoxLayout *column = nullptr;
    QWidget *scroll = adminScrollColumn(QStringLiteral("admin-host-body"), &column);
    QWidget *badge = nullptr;
    if (stale) {
        badge = new AdminStaleBadge(*stale);
        badge->setObjectName(QStringLiteral("host-stale-badge"));
    }
    const std::optional<AdminHostLatest> &latest = metrics.latest;
    column->addWidget(
        new SectionCard(QStringLiteral("Latest sample"), adminHostLatestContent(latest),
            {.subtitle = latest ? adminHostSubtitle(*latest) : QString(),
                .trailing = badge,
                .padding = {10, 10, 10, 10}}));

    QWidget *history = nullptr;
    // An empty series is a valid answer for a window without samples, so it gets a message in
    // place of the chart while the latest sample above is still shown.
    if (metrics.series.isEmpty()) {
        auto *none = new QWidget;
        none->setObjectName(QStringLiteral("host-no-samples"));
        auto *centred = new QVBoxLayout(none);
        centred->setContentsMargins(0, 12, 0, 12);
        centred->addWidget(
            label(QStringLiteral("No samples in the last %1 h.").arg(_controller->hours())), 0,
            Qt::AlignCenter);
        history = none;
    } else {
        history = hostMetricsChart(metrics.series, latest);
    }
    QWidget *refreshing = nullptr;
    // The ring appears only in content built while a load is running.
    if (_controller->loading()) {
        refreshing = new ProgressRing(16, 2, &accent);
        refreshing->setObjectName(QStringLiteral("host-refreshing"));
    }
    auto *usage = new SectionCard(QStringLiteral("Usage history"), history,
        {.subtitle = QStringLiteral("CPU, memory and root disk, last ")
                + adminHostWindowText(_controller->hours()) + QStringLiteral(". Times are UTC."),
            .trailing = refreshing,
            .padding = {10, 10, 10, 10}});
    usage->setObjectName(QStringLiteral("host-usage"));
    column->addWidget(usage);
    // Takes the spare height so that the cards stay together at the top.
    column->addStretch(1);
    return scroll;
}

} // namespace orvex

#include "moc_admin_host_screen.cpp"
