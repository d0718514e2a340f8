/*
 * Builds the stock screen and ties its callbacks to the shell. Callbacks that would replace the
 * screen are queued to run after it returns, link and address openings run as detached tasks, and
 * the others call the shell or its preferences directly. A commodity gets a placeholder instead of
 * a screen.
 */
#include "app/shell/desktop_shell.h"

#include "app/shared/ui_preferences.h"
#include "app/stock/page/detail_screen.h"
#include "app/ui/notice.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace orvex {

namespace {

QString segment(const QString &text)
{
    // Keeps the symbol a single query value: ^GSPC becomes %5EGSPC, while the dot in BRK.B stays.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QWidget *DesktopShell::makeStockPage(const Stock &stock)
{
    if (stock.kind() == StockKind::commodity)
        return new EmptyState(0xE8E5, stock.symbol(),
            QStringLiteral("The commodity page is not in this version yet."));

    QPointer<DesktopShell> self(this);
    const auto later = [self](std::function<void(DesktopShell &)> step) {
        // The page asking is replaced by the step: it runs after the page's call.
        QTimer::singleShot(0, self, [self, step] {
            if (self)
                step(*self);
        });
    };
    // Link and address openings report their own failures; the page needs no answer.
    const auto detach = [self](QCoro::Task<bool> opening) {
        // The inner coroutine has no captures: the task comes in as a parameter and so lives in
        // the coroutine's frame until it ends. It also drops the bool, leaving a task without a
        // result.
        spawn(
            self,
            [](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(opening)),
            [](std::exception_ptr) {});
    };
    const QString symbol = stock.symbol();

    DetailScreenInputs inputs {stock, _navigation.stockFromFavorites()};
    // The stock is captured by value because the queued step can run after the caller's reference
    // has ended.
    inputs.onKindResolved = [later, stock](StockKind kind) {
        later([stock, kind](
                  DesktopShell &shell) { shell.openStock(stock.copyWith({.kind = kind}), false); });
    };
    inputs.onCommodityDetected = [later, symbol](const boost::json::object &) {
        later([symbol](DesktopShell &shell) {
            shell._navigation.commodityDetected(symbol);
            shell.refresh();
        });
    };

    DetailScreenActions actions;
    actions.onRunChecklist = [self, detach, symbol] {
        if (self)
            detach(self->openLink("/checklists?symbol=" + segment(symbol)));
    };
    actions.onRunResearch = [self, detach, symbol] {
        // Upper case here, unlike the checklist link: aapl gives symbol=AAPL.
        if (self)
            detach(self->openLink("/orvexresearch/new?symbol=" + segment(symbol.toUpper())));
    };
    actions.openWebsite = [self, detach](const QString &address) {
        if (self)
            detach(self->openExternal(address));
    };
    actions.onOpenStock = [later](const QString &peer) {
        later([peer](DesktopShell &shell) {
            shell.openStock(Stock(Stock::Fields {.symbol = peer, .name = peer}), false);
        });
    };
    actions.onOpenWindow = [self](DetailCardKind kind) {
        if (self)
            self->openDetailWindow(kind);
    };
    // These closures use the shell itself rather than a guarded pointer, so they may be called
    // only while the shell lives.
    actions.chartRanges = {
        [this](const QString &s) { return _preferences.getTickerChartRange(s); },
        [this] { return _preferences.getGlobalChartRange(); },
        [this](const QString &s, const QString &r) { _preferences.setTickerChartRange(s, r); },
    };
    actions.financialHistory = {
        [this] { return _preferences.getFinancialHistoryRange(); },
        [this](const QString &range) { _preferences.setFinancialHistoryRange(range); },
        [this] { return _preferences.getFinancialHistoryChart(); },
        [this](const QString &style) { _preferences.setFinancialHistoryChart(style); },
        [this] { return _preferences.getFinancialHistoryFlipped(); },
        [this](bool flipped) { _preferences.setFinancialHistoryFlipped(flipped); },
    };

    // Stays empty when no section was asked for. The serial goes along with the section, so that
    // one request can be told from the next.
    std::optional<StockSectionFocus> pageFocus;
    if (const auto &focus = _navigation.focusRequest())
        pageFocus = StockSectionFocus {focus->serial, focus->section};
    return new DetailScreen(_api, std::move(inputs), std::move(actions), pageFocus);
}

} // namespace orvex
