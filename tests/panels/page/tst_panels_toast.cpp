/*
 * The tests drive the page in a real window against the sample backend and read back the toast
 * that follows a workspace command. Each slot builds its own fixture and calls open() first, so
 * the panels are loaded and nothing carries over from another slot. Commands start from a menu or
 * from the workspace controller, and the requests that reach the backend are counted there. Toast
 * life and send timeouts run on the manual clock, so a test moves that clock and then lets the
 * event loop turn.
 */
#include "app/panels/page/panel_widget_frame.h"
#include "app/panels/page/panels_screen.h"
#include "app/panels/templates/panel_recipes.h"
#include "app/ui/modal_overlay.h"
#include "tests/panels/panels_screen_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QMenu>

using namespace orvex;
using test::PanelsScreenFixture;

class PanelsToastTest : public QObject {
    Q_OBJECT
private slots:
    // A removal asks first; confirmed, it goes through the workspace and its outcome shows in
    // the toast until the toast's time is up.
    void removingAWidgetReportsTheOutcome()
    {
        PanelsScreenFixture f;
        f.open();
        const PanelTabRef compare = f.workspace->activeTab();
        const QString widgetId = compare->document().widgets().first().id();
        auto *frame = f.part<PanelWidgetFrame>(QStringLiteral("panels-widget-") + widgetId);
        QMenu *menu = frame->actionsMenu();
        menu->findChild<QAction *>("panels-menu-remove")->trigger();
        auto *overlay = f.window.findChild<ModalOverlay *>();
        QVERIFY(overlay);
        // Finishing with 0 declines: after settling, no command has reached the server. Finishing
        // with 1 below confirms.
        overlay->finish(0);
        PanelsScreenFixture::settle();
        QCOMPARE(f.count("commands"), 0);

        frame->actionsMenu()->findChild<QAction *>("panels-menu-remove")->trigger();
        f.window.findChild<ModalOverlay *>()->finish(1);
        // The toast is awaited before the request is read, because body() takes element 0 of the
        // seen requests and that must exist.
        QVERIFY(f.until([&f] { return f.screen->toast().has_value(); }));
        const auto body = f.body("commands", 0);
        QCOMPARE(body.at("operations").as_array().at(0).as_object().at("op").as_string(),
            "remove_widget");
        PanelsScreenFixture::settle();
        QVERIFY(f.part("panels-toast"));
        QVERIFY(!f.workspace->activeTab()->document().widgetById(widgetId));
        // Advancing by exactly kToastDuration is enough to end the toast; settle() then lets the
        // page act on it.
        f.clock.advance(PanelsScreen::kToastDuration);
        PanelsScreenFixture::settle();
        QVERIFY(!f.screen->toast());
        // Command-Shift-Z is not undo; Command-Z is.
        QTest::keyClick(f.screen, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        PanelsScreenFixture::settle();
        QCOMPARE(f.count("commands/{id}/undo"), 0);
        QTest::keyClick(f.screen, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(f.until([&f] { return f.count("commands/{id}/undo") == 1; }));
        // The server seeing the undo is not the end of it: the widget returns to the document
        // later, hence a second wait.
        QVERIFY(f.until([&f, &widgetId] {
            return f.workspace->activeTab()->document().widgetById(widgetId) != nullptr;
        }));
    }

    // A command whose sends all failed offers Retry, which sends it again.
    void aFailedSendOffersRetry()
    {
        PanelsScreenFixture f;
        f.open();
        f.session.backend.injectFault(
            "/api/v1/panels/commands", {.kind = sample::Fault::Kind::Stall});
        const QString id = f.workspace->activeTab()->id();
        auto *more = f.part<QAbstractButton>(QStringLiteral("panels-list-more-") + id);
        more->click();
        more->findChildren<QMenu *>()
            .last()
            ->findChild<QAction *>("panels-action-archive")
            ->trigger();
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        // The command is sent three times: once from the menu and once more in each of these
        // calls. The final 90 s step times out the third send, and the toast appears instead of a
        // fourth.
        QVERIFY(f.timeOutAndResend());
        QVERIFY(f.timeOutAndResend());
        f.clock.advance(Millis(90'000));
        QVERIFY(f.until([&f] { return f.screen->toast().has_value(); }));
        PanelsScreenFixture::settle();
        QCOMPARE(f.screen->toast()->message,
            QStringLiteral("The Go API took too long to respond. Try again."));
        auto *retry = f.part<QAbstractButton>("panels-toast-retry");
        QVERIFY(retry && retry->isEnabled());
        // The fault has to go before the click, or the retried send would stall like the others.
        f.session.backend.clearFaults();
        retry->click();
        QVERIFY(f.until(
            [&f, &id] { return f.workspace->state()->tabById(id)->document().archived(); }));
    }

    // A template that opens a new panel shows its toast centred 20 px above the bottom of the
    // new canvas, once the page has laid that canvas out.
    void theToastSitsAtTheFootOfTheCanvas()
    {
        PanelsScreenFixture f;
        f.open();
        test::await(f.workspace->runOperations(
            compareTemplate({"ALPN", "KSTL"}), {.source = PanelClientSource::template_}));
        PanelsScreenFixture::settle();
        QWidget *toast = f.part("panels-toast");
        QVERIFY(toast && toast->isVisible());
        const QWidget *canvas = f.part("panels-canvas-area");
        QVERIFY(canvas);
        // Both corners are mapped to the screen and subtracted, which gives the toast's position
        // within the canvas whatever their parents are. With a canvas 700 high and a toast 40
        // high, the top must be at 640.
        const QPoint at
            = toast->mapTo(f.screen, QPoint(0, 0)) - canvas->mapTo(f.screen, QPoint(0, 0));
        QCOMPARE(at.y() + toast->height(), canvas->height() - 20);
        QCOMPARE(at.x(), (canvas->width() - toast->width()) / 2);
    }
};

ORVEX_TEST_MAIN(PanelsToastTest)
#include "tst_panels_toast.moc"
