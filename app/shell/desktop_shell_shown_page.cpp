/*
 * Finds the page on screen as a page host, and builds stock pages that act on the shell through a
 * navigator. shownPage goes from the page stack to the first widget of the current slot and wraps
 * a plain stock screen that is not a host itself. The wrapper and the navigator are each made on
 * first need, parented to the object they serve and found again by name, so repeated calls reuse
 * them.
 */
#include "app/shell/desktop_shell_shown_page.h"

#include "app/shared/page_host.h"
#include "app/shared/page_navigator.h"
#include "app/shell/desktop_shell.h"
#include "app/stock/page/detail_screen.h"
#include "app/stock/page/stock_page.h"

#include <QLayout>
#include <QStackedWidget>

namespace orvex {

namespace {

const QString kNavigatorName = QStringLiteral("stock-screen-navigator");
const QString kScreenPageName = QStringLiteral("stock-screen-page");

// A stock screen that a slot holds itself, seen as a page host.
class ScreenPage final : public QObject, public PageHost {
public:
    // Parented to the screen, so the wrapper is deleted along with the screen it refers to.
    explicit ScreenPage(DetailScreen &screen) : QObject(&screen), _screen(screen)
    {
        setObjectName(kScreenPageName);
    }

    QWidget *widget() override { return &_screen; }
    QList<PagePaletteRow> paletteRows() const override { return _screen.paletteRows(); }

private:
    DetailScreen &_screen;
};

} // namespace

PageHost *shownPage(const DesktopShell &shell)
{
    const auto *pages = shell.findChild<QStackedWidget *>(QStringLiteral("page-stack"));
    const QWidget *slot = pages ? pages->currentWidget() : nullptr;
    // No current slot, a slot without a layout and an empty layout all end as a null page, which
    // both casts below turn into no host.
    QLayoutItem *item = slot && slot->layout() ? slot->layout()->itemAt(0) : nullptr;
    QWidget *page = item ? item->widget() : nullptr;
    if (auto *host = dynamic_cast<PageHost *>(page))
        return host;
    auto *screen = qobject_cast<DetailScreen *>(page);
    if (!screen)
        return nullptr;
    // ScreenPage declares no Q_OBJECT, so it is reached with dynamic_cast, which crosses from
    // QObject to PageHost and gives null when no child was found.
    auto *held = dynamic_cast<PageHost *>(
        screen->findChild<QObject *>(kScreenPageName, Qt::FindDirectChildrenOnly));
    return held ? held : new ScreenPage(*screen);
}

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
            // A class local to a member function has that function's access, so it can work on the
            // shell's navigation directly. The refresh must follow the change.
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
    // The stock is copied into shared ownership, so the visit does not depend on the caller's
    // reference.
    const PageVisit visit {std::make_shared<const Stock>(stock), _navigation.stockOpenCount(),
        _navigation.stockFromFavorites(), _navigation.focusRequest()};
    return makeStockScreen({_api, *navigator, _preferences, *navigator}, visit);
}

} // namespace orvex
