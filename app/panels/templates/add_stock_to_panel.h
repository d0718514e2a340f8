#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"

#include <QObject>
#include <QPointer>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvex {

class ModalOverlay;
class OrvexApi;
class PanelsWorkspaceController;

// Watches the caller's client and the workspace's: it breaks for good once either signs out,
// changes account or loses Panels, so that a long action never acts for another account.
class ORVEX_APP_EXPORT StockPanelAccountFence : public QObject {
    Q_OBJECT
public:
    StockPanelAccountFence(OrvexApi &caller, OrvexApi &workspace, QObject *parent = nullptr);

    bool current();
    void close();

private:
    struct Watched {
        QPointer<OrvexApi> api;
        std::shared_ptr<const boost::json::object> user;
        std::optional<QString> id;
    };
    void check();

    Watched _caller;
    Watched _workspace;
    bool _broken = false;
};

struct AddStockOptions {
    // The action that started this is still wanted (the palette's opening).
    std::function<bool()> actionCurrent;
    bool comparePeers = false;
    // "chart", a stock-page section, or none for the company itself.
    std::optional<QString> section;
};

// The dialog that asks which panel takes the stock: a panel's id, "new", or none.
ORVEX_APP_EXPORT ModalOverlay *openPanelDestinationSheet(
    QWidget *context, const QList<PanelTabRef> &panels, std::function<void(QString)> chosen);
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> showPanelDestinationSheet(
    QWidget *context, QList<PanelTabRef> panels);

// Adds the stock (its chart, one section or the company) to a panel the user picks, or starts a
// compare-with-peers panel, and reports the outcome in a notice with Undo. A stale step stops
// quietly.
ORVEX_APP_EXPORT QCoro::Task<> addStockToPanel(QWidget *context, OrvexApi &api, QString symbol,
    PanelsWorkspaceController &workspace, AddStockOptions options = {});

} // namespace orvex
