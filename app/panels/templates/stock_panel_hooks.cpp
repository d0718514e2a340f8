/*
 * Supplies the stock page with two callbacks that start background tasks: one adds the stock to a
 * panel, the other opens its thesis and then switches to the Panels page. Both run on behalf of
 * the view that asked, and both do nothing once the workspace is gone.
 */
#include "app/panels/templates/stock_panel_hooks.h"

#include "app/panels/panels_workspace_controller.h"
#include "app/panels/templates/add_stock_to_panel.h"
#include "app/panels/thesis/thesis_opener.h"
#include "app/shared/page_context.h"
#include "app/shared/page_navigator.h"
#include "app/ui/snack_bar.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

namespace {

// Opens the thesis and shows Panels; a failure is said on the page that asked.
QCoro::Task<> openThesisFromStock(QPointer<QWidget> view, OrvexApi &api,
    QPointer<PanelsWorkspaceController> workspace, PageNavigator &navigator, QString symbol)
{
    QCoro::Task<std::optional<QString>> opening = openThesisPanel(
        api, *workspace, std::move(symbol), [view] { return view && view->isVisible(); });
    const std::optional<QString> opened = co_await std::move(opening);
    // Either may have been destroyed during the wait. Without the view there is no navigation,
    // even if the thesis did open.
    if (!view || !workspace)
        co_return;
    if (opened)
        navigator.navigate(AppPage::panels);
    else
        SnackBar::show(view,
            workspace->errorMessage().value_or(QStringLiteral("Thesis could not open.")),
            api.clock());
}

} // namespace

StockPanelHooks stockPanelHooks(const PageContext &context)
{
    if (!context.panels)
        return {};
    // The callbacks keep these plain pointers instead of the context, so the API and the navigator
    // must outlive them; the workspace is tracked by a QPointer.
    OrvexApi *api = &context.api;
    PageNavigator *navigator = &context.navigator;
    QPointer<PanelsWorkspaceController> workspace(context.panels);
    return {
        .addToPanel =
            [api, workspace](
                QWidget *view, const QString &symbol, std::optional<QString> section, bool peers) {
                // Checked at each call, since the workspace may have gone after the hooks were
                // made.
                if (workspace)
                    spawn(view,
                        addStockToPanel(view, *api, symbol, *workspace,
                            {.comparePeers = peers, .section = std::move(section)}),
                        ignoreFailure);
            },
        .openThesis =
            [api, workspace, navigator](QWidget *view, const QString &symbol) {
                if (workspace)
                    spawn(view, openThesisFromStock(view, *api, workspace, *navigator, symbol),
                        ignoreFailure);
            },
    };
}

} // namespace orvex
