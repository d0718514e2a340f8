/*
 * Drives addStockToPanel() from a bare view against a sample session, then checks which commands
 * reached the backend and what the notice says. The tests start the coroutine with add(); where
 * the dialog matters, they keep the task, poll until a destination button exists, click it and
 * only then await the task. Awaiting first would wait for a choice that nobody makes. The expected
 * operations come from the recipe functions themselves, so what is tested here is the routing, not
 * the contents of the recipes.
 */
#include "app/panels/templates/add_stock_to_panel.h"
#include "app/panels/templates/panel_recipes.h"
#include "app/ui/snack_bar.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;

namespace {

// The stock page's view over the sample user's loaded panels.
struct AddToPanelFixture : test::PanelsWorkspaceFixture {
    AddToPanelFixture()
    {
        load();
        view.resize(900, 700);
        view.show();
    }
    QCoro::Task<> add(AddStockOptions options = {})
    {
        return addStockToPanel(&view, *session.api, QStringLiteral("alpn"), *workspace, options);
    }
    // Null until the dialog has built its button, which is why the tests poll with until() before
    // clicking. The view has no parent, so window() is the view itself and the search covers its
    // descendants.
    QAbstractButton *destination(const QString &tabId) const
    {
        return view.window()->findChild<QAbstractButton *>(
            QStringLiteral("panel-destination-") + tabId);
    }
    QString notice() const
    {
        // The newest bar: a replaced one goes only at the next turn of the event loop.
        const QList<SnackBar *> bars = view.findChildren<SnackBar *>();
        return bars.isEmpty() ? QString() : bars.last()->text();
    }

    QWidget view;
};

} // namespace

class AddToPanelTest : public QObject {
    Q_OBJECT
private slots:
    void sectionsAreCheckedButChartsAreNot()
    {
        AddToPanelFixture f;
        const QString target = f.tabId(0);
        QCoro::Task<> adding = f.add({.section = QStringLiteral("chart")});
        QVERIFY(f.until([&] { return f.destination(target) != nullptr; }));
        f.destination(target)->click();
        test::await(std::move(adding));
        // A chart goes through without a capabilities request; the transcripts attempt further
        // down makes the first one.
        QCOMPARE(f.count(QStringLiteral("capabilities")), 0);
        const boost::json::object body = f.body(QStringLiteral("commands"), 0);
        QCOMPARE(QString::fromStdString(compactJson(body.at("operations"))),
            QString::fromStdString(compactJson(stockPanelRecipe("ALPN", false, "chart"))));
        QCOMPARE(f.notice(),
            QStringLiteral("Added to ") + f.workspace->state()->tabById(target)->title());

        // A section the account may not use opens no dialog and sends nothing.
        test::await(f.add({.section = QStringLiteral("transcripts")}));
        // Capabilities went from 0 to 1 while commands stayed at 1, so the section was looked up
        // and then refused.
        QCOMPARE(f.count(QStringLiteral("capabilities")), 1);
        QCOMPARE(f.count(QStringLiteral("commands")), 1);
        QCOMPARE(f.notice(), QStringLiteral("This section is not enabled."));
    }

    void comparingWithPeersAsksNoPanel()
    {
        AddToPanelFixture f;
        // Awaited at once with no click in between: a dialog here would leave the test waiting.
        test::await(f.add({.comparePeers = true}));
        QCOMPARE(QString::fromStdString(
                     compactJson(f.body(QStringLiteral("commands"), 0).at("operations"))),
            QString::fromStdString(compactJson(compareTemplate({"ALPN"}, QStringLiteral("ALPN")))));
        QCOMPARE(f.notice(), QStringLiteral("Added to ALPN vs peers"));
    }

    // Kept as asked: signing out while the dialog is open means nothing is sent at all.
    void aSignOutDuringTheDialogSendsNothing()
    {
        AddToPanelFixture f;
        const QString target = f.tabId(0);
        QCoro::Task<> adding = f.add();
        QVERIFY(f.until([&] { return f.destination(target) != nullptr; }));
        // The sign-out falls between the dialog opening and the choice. The user is cleared before
        // changed() is emitted by hand, so its listeners already see the signed-out state.
        f.session.api->connection().setUser(nullptr);
        emit f.session.api->changed();
        f.destination(target)->click();
        test::await(std::move(adding));
        QCOMPARE(f.count(QStringLiteral("commands")), 0);
        QCOMPARE(f.notice(), QString());
    }

    void anUndoOfAnOlderCommandDoesNothing()
    {
        AddToPanelFixture f;
        QCoro::Task<> adding = f.add();
        QVERIFY(f.until([&] { return f.destination(f.tabId(0)) != nullptr; }));
        f.view.window()
            ->findChild<QAbstractButton *>(QStringLiteral("panel-destination-new"))
            ->click();
        test::await(std::move(adding));
        QCOMPARE(f.workspace->activeTab()->title(), QStringLiteral("ALPN research"));
        auto *undo = f.view.findChild<QAbstractButton *>(QStringLiteral("snack-bar-action"));
        QVERIFY(undo);
        // The rename is a newer command than the one this bar's Undo belongs to, which makes the
        // click below a stale one.
        test::await(f.workspace->renameTab(f.tabId(0), QStringLiteral("Renamed")));
        undo->click();
        // A request sent by mistake could arrive late, so the event loop gets 50 ms before the
        // count is compared with 0.
        QTest::qWait(50);
        QCOMPARE(
            f.session.backend.requestCount(QStringLiteral("/api/v1/panels/commands/{id}/undo")), 0);
        QCOMPARE(f.workspace->activeTab()->title(), QStringLiteral("ALPN research"));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file has
// no header for moc to process.
ORVEX_TEST_MAIN(AddToPanelTest)
#include "tst_add_to_panel.moc"
