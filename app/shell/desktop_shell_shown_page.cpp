#include "app/shell/desktop_shell.h"

#include "app/shared/page_host.h"
#include "app/shared/page_navigator.h"
#include "app/stock/page/stock_page.h"

namespace orvex {

namespace {

const QString kNavigatorName = QStringLiteral("stock-screen-navigator");

} // namespace

QWidget *DesktopShell::makeStockPage(const Stock &stock)
{
    // The screens of the shell's stock openings go through one navigator over the shell, which
    // outlives their deferred calls.
    class ShellNavigator final : public QObject, public PageNavigator {
    public:
        explicit ShellNavigator(DesktopShell &shell) : QObject(&shell), _shell(shell)
        {
            setObjectName(kNavigatorName);
        }

        bool navigate(AppPage page) override { return _shell.navigate(page); }
        void openStock(Stock stock, bool fromFavorites) override
        {
            _shell.openStock(std::move(stock), fromFavorites);
        }
        void stockIsCommodity(const QString &symbol) override
        {
            _shell._navigation.commodityDetected(symbol);
            _shell.refresh();
        }
        QCoro::Task<bool> openLink(QString link, std::optional<QString> webUrl) override
        {
            return _shell.openLink(std::move(link), std::move(webUrl));
        }
        QCoro::Task<bool> openExternal(QString address) override
        {
            return _shell.openExternal(std::move(address));
        }
        void openDetailWindow(DetailCardKind kind) override { _shell.openDetailWindow(kind); }
        void showMessage(const QString &text) override { _shell.showMessage(text); }

    private:
        DesktopShell &_shell;
    };

    auto *navigator = dynamic_cast<ShellNavigator *>(
        findChild<QObject *>(kNavigatorName, Qt::FindDirectChildrenOnly));
    if (!navigator)
        navigator = new ShellNavigator(*this);
    const PageVisit visit {std::make_shared<const Stock>(stock), _navigation.stockOpenCount(),
        _navigation.stockFromFavorites(), _navigation.focusRequest()};
    return makeStockScreen({_api, *navigator, _preferences, *navigator}, visit);
}

} // namespace orvex
