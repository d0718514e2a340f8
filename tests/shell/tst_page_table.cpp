#include "app/core/orvex_api.h"
#include "app/shared/page_host.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/page_table.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

using namespace orvex;

// Every page of the table, made through its row for the sample administrator at the window's
// smallest size, then resized to a large window and back; pages an account may not open are
// passed over.
class PageTableTest : public QObject {
    Q_OBJECT
private slots:
    void everyPageIsMadeByItsRowAndSurvivesTheWindowSizes()
    {
        ManualClock clock;
        test::SampleSession session {clock};
        const auto api
            = test::signedInApi(session.backend, clock, sample::SampleAccounts::kAdministratorId);
        QTemporaryDir dir;
        UiPreferences preferences {dir.filePath("ui_preferences.json")};
        DesktopShell shell(*api, preferences);
        shell.resize(940, 680);
        shell.show();
        QTRY_VERIFY(shell.signedIn());
        for (const AppPageInfo &info : appPages()) {
            if (info.page == AppPage::detail)
                shell.openStock(Stock(Stock::Fields {.symbol = "ALPN", .name = "ALPN"}), false);
            else if (!shell.navigate(info.page))
                continue; // a gate this account does not pass
            PageHost *page = shell.shownPage();
            QVERIFY2(page || !info.make, info.value);
            QWidget *shown = page ? page->widget()
                                  : shell.findChild<QWidget *>(
                                      QStringLiteral("%1-0").arg(QLatin1String(info.sidebarId)));
            QVERIFY2(shown && shown->isVisible(), info.value);
            for (const QSize size : {QSize(1600, 1000), QSize(940, 680)}) {
                shell.resize(size);
                QCoreApplication::processEvents();
                QVERIFY2(shown->isVisible(), info.value);
            }
        }
    }
};

ORVEX_TEST_MAIN(PageTableTest)
#include "tst_page_table.moc"
