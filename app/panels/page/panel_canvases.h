#pragma once

#include "app/app_export.h"
#include "app/panels/page/panel_view.h"

#include <QList>
#include <QPointer>

namespace orvex {

// The canvases of the panels shown last. Going back to one shows it as it was left (its scroll
// place, its loaded bodies) instead of building it again; one kept aside is hidden and its bodies
// do not poll.
class ORVEX_APP_EXPORT PanelCanvases {
public:
    // Canvases kept besides the one shown.
    static constexpr int kKept = 3;

    // Kept canvases wait, hidden, as children of `keeper`.
    explicit PanelCanvases(QWidget *keeper) : _keeper(keeper) { }
    ~PanelCanvases();
    PanelCanvases(const PanelCanvases &) = delete;
    PanelCanvases &operator=(const PanelCanvases &) = delete;

    // The canvas of `inputs.tab` brought up to date, current: the kept one, else a new one.
    PanelView *take(PanelViewInputs inputs);
    // Keeps `canvas` aside, out of the body it was shown in; the oldest beyond the limit goes.
    void keep(PanelView *canvas);
    // Drops the canvases of panels no longer among `tabIds`.
    void keepOnly(const QStringList &tabIds);

private:
    QWidget *_keeper;
    // Most recently shown first.
    QList<QPointer<PanelView>> _kept;
};

} // namespace orvex
