/*
 * Connects the shell to the detail windows: creates their controller over the host's messenger,
 * opens cards on request and keeps the windows in step with the account and the stock shown. Until
 * attachDetailWindows has run, the other two methods do nothing. The sync remembers the signed-in
 * state and symbol it last acted on, so repeating it without a change starts no new work.
 */
#include "app/shell/desktop_shell.h"

#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "app/windows/detail_window_controller.h"
#include "base/task_runner.h"
#include "engine/method_channel.h"

#include <QTimer>

namespace orvex {

namespace {

void reportFailure(std::exception_ptr failure)
{
    qWarning("A detail window call failed: %s", qPrintable(failureText(failure)));
}

} // namespace

void DesktopShell::attachDetailWindows(engine::BinaryMessenger &messenger)
{
    // A second call keeps the first controller and ignores the new messenger.
    if (_detailWindows)
        return;
    QPointer<DesktopShell> self(this);
    const auto selectStock = [self](const QString &symbol) {
        if (!self || !self->signedIn())
            return false;
        // Only the symbol is known here, so it also fills the name.
        self->openStock(Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
        return true;
    };
    DetailWindowStore store {[this] { return _preferences.getDetailWindows(); },
        [this](boost::json::array windows) { _preferences.setDetailWindows(std::move(windows)); }};
    _detailWindows = new DetailWindowController(
        _api, selectStock, std::move(store), messenger, _api.clock(), this);
    // In place before anything is sent to the host.
    QPointer<DetailWindowController> controller(_detailWindows);
    _detailWindows->channel().setMethodCallHandler(
        [controller](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (!controller)
                co_return QVariant();
            co_return co_await controller->handleHostCall(std::move(call));
        });
    // An account already signed in gets its windows restored now, without waiting for the next
    // account change.
    syncDetailWindows();
}

void DesktopShell::openDetailWindow(DetailCardKind kind)
{
    // Market-wide cards need no stock, so they are handled before the check below that would drop
    // them.
    if (_detailWindows && isMarketWide(kind)) {
        spawn(
            this,
            [](QPointer<DetailWindowController> controller, DetailCardKind kind) -> QCoro::Task<> {
                if (controller)
                    co_await controller->openMarket(kind);
            }(_detailWindows, kind),
            reportFailure);
        return;
    }
    const std::shared_ptr<const Stock> &stock = _navigation.stock();
    if (!_detailWindows || !stock)
        return;
    // The lambda captures nothing: captures would die with the temporary closure, while parameters
    // live in the coroutine frame. The stock is copied, so later navigation cannot change which
    // one opens.
    spawn(
        this,
        [](QPointer<DetailWindowController> controller, DetailCardKind kind,
            Stock stock) -> QCoro::Task<> {
            if (controller)
                co_await controller->open(kind, std::move(stock));
        }(_detailWindows, kind, *stock),
        reportFailure);
}

void DesktopShell::syncDetailWindows()
{
    if (!_detailWindows)
        return;
    const bool signedIn = _api.authenticated();
    if (signedIn != _detailWindowsSignedIn) {
        _detailWindowsSignedIn = signedIn;
        // Forgetting the symbol makes the open stock count as new: with "ABC" open across a
        // sign-out and sign-in, "ABC" is considered for following again.
        _detailWindowsSymbol.clear();
        spawn(this, signedIn ? _detailWindows->restore() : _detailWindows->signedOut(),
            reportFailure);
    }
    const std::shared_ptr<const Stock> &stock = _navigation.stock();
    if (!signedIn || !stock || stock->symbol() == _detailWindowsSymbol)
        return;
    // Recorded before the follow test, so a stock that fails it is not tested again until the
    // symbol changes.
    _detailWindowsSymbol = stock->symbol();
    if (!detailWindowsFollowPage(*stock))
        return;
    // After the page has been drawn.
    QTimer::singleShot(0, _detailWindows,
        [controller = _detailWindows, shown = *stock] { controller->follow(shown); });
}

} // namespace orvex
