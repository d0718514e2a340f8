#pragma once

#include "app/app_export.h"
#include "app/windows/detail_window_registry.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvex {

class OrvexApi;

namespace engine {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
} // namespace engine

// Where the list of open windows is kept between runs ("detail_windows").
struct DetailWindowStore {
    std::function<boost::json::array()> load;
    std::function<void(boost::json::array)> save;
};

// True unless the stock is an ETF, a fund or a commodity.
ORVEX_APP_EXPORT bool detailWindowsFollowPage(const Stock &stock);

// The main engine's detail windows: keeps the registry, saves it after every change, asks the
// host to open, update and close the native windows, and answers the host's reports.
class ORVEX_APP_EXPORT DetailWindowController : public QObject {
    Q_OBJECT
public:
    // Opens a symbol in the main window; true when it did.
    using SelectStock = std::function<bool(const QString &symbol)>;

    // Talks to the host on this engine's "orvextolvin/detail_windows"; the owner installs
    // handleHostCall as the channel's handler.
    DetailWindowController(OrvexApi &api, SelectStock selectStock, DetailWindowStore store,
        engine::BinaryMessenger &messenger, const Clock &clock, QObject *parent = nullptr);
    ~DetailWindowController() override;

    engine::MethodChannel &channel() const { return *_channel; }

    const DetailWindowRegistry &registry() const { return _registry; }
    bool restored() const { return _restored; }
    const std::optional<Stock> &pageStock() const { return _pageStock; }

    // True when the host opened or brought up a window.
    QCoro::Task<bool> open(DetailCardKind kind, Stock stock);
    QCoro::Task<bool> openMarket(DetailCardKind kind);
    void follow(const Stock &stock);
    QCoro::Task<> restore();
    QCoro::Task<> signedOut();
    QCoro::Task<QVariant> handleHostCall(engine::MethodCall call);

Q_SIGNALS:
    void changed();

private:
    bool signedIn() const;
    // Signed in, with the saved windows restored first; false once this controller is gone.
    QCoro::Task<bool> readyToOpen();
    void save();
    void sendUpdate(const DetailWindowSpec &spec);
    QCoro::Task<bool> show(DetailWindowSpec spec);

    QPointer<OrvexApi> _api;
    SelectStock _selectStock;
    DetailWindowStore _store;
    std::unique_ptr<engine::MethodChannel> _channel;
    DetailWindowRegistry _registry;
    bool _restored = false;
    std::optional<Stock> _pageStock;
};

} // namespace orvex
