/*
 * Drives the whole panel screen in a window against the sample backend that the fixture holds.
 * Tests find widgets by object name, often a fixed prefix joined with a panel or widget id, act on
 * them by click, key or menu action, and wait for the workspace to change or the window to settle
 * before looking again. To tell whether a widget was kept or rebuilt, they compare the pointer
 * from before with the one found after. Fixtures are local to each test, so panel changes do not
 * carry over.
 */
#include "app/panels/page/panel_widget_frame.h"
#include "app/panels/page/panels_canvas_header.h"
#include "app/panels/page/panels_screen.h"
#include "app/ui/display_mode.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "engine/engine.h"
#include "tests/panels/panels_screen_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using test::PanelsScreenFixture;

namespace {

// Gives the top edge in window coordinates, so widgets with different parents can be compared; a
// smaller value is higher on the page.
int topOf(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

} // namespace

class PanelsScreenTest : public QObject {
    Q_OBJECT
private slots:
    // The sample panels under their kinds, the active compare shown; the archived one only
    // under Archive, after every other.
    void listsThePanelsByKind()
    {
        PanelsScreenFixture f;
        f.open();
        QCOMPARE(f.text("panels-title"), QStringLiteral("Compare ALPN vs BLUF vs CDRW vs DLTA"));
        QVERIFY(f.text("panels-subtitle").startsWith(QStringLiteral("Compare · 8 widgets")));
        QStringList headings;
        for (const char *group : {"screen", "compare", "thesis", "other", "archive"}) {
            QWidget *heading = f.part(QStringLiteral("panels-group-") + group);
            QVERIFY2(heading, group);
            headings << QString::number(topOf(heading));
        }
        const PanelTabRef archived = f.tab("Old ideas");
        QWidget *archivedItem = f.part(QStringLiteral("panels-list-item-") + archived->id());
        QVERIFY(topOf(archivedItem) > topOf(f.part("panels-group-archive")));
        for (const PanelTabRef &tab : f.workspace->state()->tabs()) {
            QWidget *item = f.part(QStringLiteral("panels-list-item-") + tab->id());
            QVERIFY(item);
            if (tab != archived)
                QVERIFY(topOf(item) < topOf(f.part("panels-group-archive")));
        }
        QVERIFY(f.part(QStringLiteral("panels-list-item-") + f.tab("Quality compounders")->id())
            != nullptr);
        QVERIFY(f.part<QAbstractButton>("panels-new")->isEnabled());
    }

    // A click shows the panel at once, with a framed body for every widget, and the server
    // learns of the selection after the pause.
    void selectingAPanelShowsItsFrames()
    {
        PanelsScreenFixture f;
        f.open();
        const PanelTabRef screenTab = f.tab("Quality compounders");
        f.click(QStringLiteral("panels-list-item-") + screenTab->id());
        QCOMPARE(f.text("panels-title"), QStringLiteral("Quality compounders"));
        QVERIFY(f.text("panels-subtitle").startsWith(QStringLiteral("Screen · 2 widgets")));
        QVERIFY(f.part(QStringLiteral("panel-view-") + screenTab->id()));
        for (const PanelWidget &widget : screenTab->document().widgets()) {
            auto *frame = f.part<PanelWidgetFrame>(QStringLiteral("panels-widget-") + widget.id());
            QVERIFY(frame);
            QCOMPARE(frame->title(), widget.title());
            // A widget that is not a table is taken to have a screen body. That holds for the two
            // widgets of this panel, not for widgets in general.
            const QString body = widget.isTable() ? QStringLiteral("panel-table-")
                                                  : QStringLiteral("panel-screen-");
            QVERIFY(f.part(body + widget.id())->isVisible());
        }
        QVERIFY(f.advanceUntil([&f] { return f.count("active-tab") == 1; }));
    }

    void showsLoadingThenTheLoadError()
    {
        PanelsScreenFixture f;
        // The fault has to be in place before the screen becomes active, because activation starts
        // the first read. Window and screen are brought up by hand instead of through open(), so
        // the loading state can be checked before the answer is waited for.
        f.session.backend.injectFault("/api/v1/panels/state",
            {.kind = sample::Fault::Kind::Fail, .status = 500, .sentence = "Try later."});
        f.window.show();
        f.screen->setActive(true);
        QVERIFY(f.part("panels-loading"));
        QVERIFY(f.until([&f] { return f.workspace->loadError().has_value(); }));
        PanelsScreenFixture::settle();
        QVERIFY(!f.part("panels-loading"));
        bool shown = false;
        // The error is searched for by its text among the visible labels; one that exists but is
        // hidden would not show the user anything.
        for (const StyledText *text : f.window.findChildren<StyledText *>())
            shown = shown || (text->isVisible() && text->text() == *f.workspace->loadError());
        QVERIFY(shown);
        // Cleared before the retry, or the second read would meet the same fault.
        f.session.backend.clearFaults();
        const auto buttons = f.window.findChildren<QAbstractButton *>();
        const auto retry = std::ranges::find_if(buttons,
            [](QAbstractButton *button) { return button->text() == QStringLiteral("Try again"); });
        QVERIFY(retry != buttons.end());
        (*retry)->click();
        QVERIFY(f.until([&f] { return f.part("panels-title") != nullptr; }));
    }

    // Shown, the page reads the workspace at once and every minute; hidden, it reads nothing.
    // The list's menu renames with a cleaned title (Save stays off for blanks) and archives.
    void listActionsGoThroughTheWorkspace()
    {
        PanelsScreenFixture f;
        f.open();
        const QString id = f.tab("Quality compounders")->id();
        // Runs one entry of the panel's menu. The button is looked up on each call because the
        // list may have been rebuilt since the last action, and last() takes the newest child menu
        // in case an earlier one is still attached.
        const auto choose = [&f, &id](const char *action) {
            auto *more = f.part<QAbstractButton>(QStringLiteral("panels-list-more-") + id);
            more->click();
            QMenu *menu = more->findChildren<QMenu *>().last();
            menu->findChild<QAction *>(action)->trigger();
            menu->close();
        };
        choose("panels-action-rename");
        auto *field = f.part<QLineEdit>("panels-rename-field");
        auto *save = f.part<QWidget>("panels-rename-save");
        QCOMPARE(field->text(), QStringLiteral("Quality compounders"));
        // Blanks alone clean to an empty title, so Save must go off. With letters it comes back
        // on, and Return submits "  Deep   value  " as "Deep value".
        field->setText(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        field->setText(QStringLiteral("  Deep   value  "));
        QVERIFY(save->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(f.until([&f] { return f.tab("Deep value") != nullptr; }));
        PanelsScreenFixture::settle();

        // The id still finds the panel after its title has changed. state() is read anew on each
        // poll because a change arrives as a new state.
        choose("panels-action-archive");
        QVERIFY(f.until(
            [&f, &id] { return f.workspace->state()->tabById(id)->document().archived(); }));
        PanelsScreenFixture::settle();
        QVERIFY(topOf(f.part(QStringLiteral("panels-list-item-") + id))
            > topOf(f.part("panels-group-archive")));
        // The archived panel was the only one of its kind, and an empty group shows no heading.
        QVERIFY(!f.part("panels-group-screen"));
        QVERIFY(f.screen->toast().has_value());
    }

    void refreshesOnlyWhileActive()
    {
        // Periodic timers run only outside the test binding.
        engine::Engine::setTestBinding(false);
        // The guard restores the binding even when a failed check returns early, so later tests
        // are not affected. Being declared before the fixture, it runs after the fixture is
        // destroyed, which therefore lives wholly with the binding off.
        const auto restore = qScopeGuard([] { engine::Engine::setTestBinding(true); });
        PanelsScreenFixture f;
        f.open();
        // open() has already read the state, so the checks count from here. One interval adds one
        // read, three intervals while hidden add none, and showing the page again adds one without
        // moving the clock.
        const int reads = f.count("state");
        f.clock.advance(PanelsScreen::kRefreshInterval);
        QVERIFY(f.until([&] { return f.count("state") == reads + 1; }));
        f.screen->setActive(false);
        f.clock.advance(PanelsScreen::kRefreshInterval * 3);
        PanelsScreenFixture::settle();
        QCOMPARE(f.count("state"), reads + 1);
        f.screen->setActive(true);
        QVERIFY(f.until([&] { return f.count("state") == reads + 2; }));
    }

    void widthDecidesBetweenListAndSwitcher_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The limit itself belongs to the wide layout: 1000 shows the list, one pixel less shows
        // the switcher.
        QTest::newRow("1000") << 1000 << true;
        QTest::newRow("999") << 999 << false;
    }
    void widthDecidesBetweenListAndSwitcher()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        PanelsScreenFixture f({width, 700});
        f.open();
        QCOMPARE(f.part("panels-list-view") != nullptr, wide);
        QCOMPARE(f.part("panels-switcher") != nullptr, !wide);
        QCOMPARE(f.part("panels-header-more") != nullptr, !wide);
        if (wide)
            return;
        QMenu *menu = f.part<PanelsCanvasHeader>("panels-canvas-header")->switcherMenu();
        const PanelTabRef thesis = f.tab("Thesis: ALPN");
        auto *item
            = menu->findChild<QAction *>(QStringLiteral("panels-switcher-item-") + thesis->id());
        QVERIFY(item);
        item->trigger();
        PanelsScreenFixture::settle();
        QCOMPARE(f.text("panels-title"), QStringLiteral("Thesis: ALPN"));
    }

    // Focus mode shows the one frame with a scrolling body; Escape brings the rows back.
    void focusModeShowsOneFrame()
    {
        PanelsScreenFixture f;
        f.open();
        const auto &widgets = f.workspace->activeTab()->document().widgets();
        const QString first = widgets.at(0).id();
        const QString second = widgets.at(1).id();
        f.part<QAbstractButton>(QStringLiteral("panels-focus-") + second)->click();
        PanelsScreenFixture::settle();
        QCOMPARE(f.screen->focusedWidgetId(), std::optional(second));
        QVERIFY(f.part(QStringLiteral("panels-scroll-") + second));
        QVERIFY(!f.part(QStringLiteral("panels-widget-") + first));
        QTest::keyClick(f.screen, Qt::Key_Escape);
        PanelsScreenFixture::settle();
        QVERIFY(!f.screen->focusedWidgetId());
        QVERIFY(f.part(QStringLiteral("panels-widget-") + first));
    }

    // A change to the shown panel builds its canvas again at the same place in the rows.
    void aChangeKeepsTheScrollPlace()
    {
        PanelsScreenFixture f({1240, 420});
        f.open();
        const PanelTabRef compare = f.workspace->activeTab();
        auto *rows = f.part<QScrollArea>(QStringLiteral("panels-rows-") + compare->id());
        // A scroll bar clamps its value to its maximum. The low window makes the rows overflow,
        // and this check makes sure that 120 can be reached; otherwise the final comparison would
        // be against a clamped value.
        QVERIFY(rows->verticalScrollBar()->maximum() > 120);
        rows->verticalScrollBar()->setValue(120);
        const QString first = compare->document().widgets().first().id();
        f.part<PanelWidgetFrame>(QStringLiteral("panels-widget-") + first)
            ->actionsMenu()
            ->findChild<QAction *>("panels-menu-moveDown")
            ->trigger();
        // The workspace hands out a different tab ref after a change, so this wait ends when the
        // move has landed. compare still holds the old tab, whose id stays good for the lookup.
        QVERIFY(f.until([&f, &compare] { return f.workspace->activeTab() != compare; }));
        PanelsScreenFixture::settle();
        // Looked up again, because the rebuilt canvas may bring a new scroll area and the earlier
        // pointer may no longer be valid.
        rows = f.part<QScrollArea>(QStringLiteral("panels-rows-") + compare->id());
        QCOMPARE(rows->verticalScrollBar()->value(), 120);
    }

    void hidingThePageDropsTheStockCards()
    {
        PanelsScreenFixture f;
        f.open();
        const auto cards = [&f] {
            QList<QWidget *> found;
            for (QWidget *each : f.window.findChildren<QWidget *>())
                if (each->objectName().startsWith("panels-section-card-") && each->isVisible())
                    found.append(each);
            return found;
        };
        const QList<QWidget *> shown = cards();
        QCOMPARE(shown.size(), 4);
        f.screen->setActive(false);
        // Checked without waiting: the cards have to go within the setActive(false) call itself.
        QVERIFY(cards().isEmpty());
        f.screen->setActive(true);
        f.settle();
        QCOMPARE(cards().size(), 4);
        // Cards are built afresh on return. The old pointer is compared as an address and not
        // followed, since its card may be gone.
        QVERIFY(!cards().contains(shown.first()));
    }

    // Going back to a panel shows its canvas as it was left; one put aside drops its stock
    // cards and polls nothing.
    void goingBackShowsTheCanvasAsLeft()
    {
        PanelsScreenFixture f({1240, 600});
        f.open();
        const PanelTabRef compare = f.workspace->activeTab();
        const QString frameKey = "panels-widget-" + compare->document().widgets().at(0).id();
        QWidget *frame = f.part(frameKey);
        f.rows()->verticalScrollBar()->setValue(120);
        // Counts the cards in the compare canvas whether visible or not. A canvas put aside is
        // hidden, so counting visible cards would give 0 in any case; this count reaches 0 when
        // the cards are really gone.
        const auto stockCards = [&f, &compare] {
            auto *canvas = f.part("panel-view-" + compare->id());
            int count = 0;
            for (const QWidget *each : canvas->findChildren<QWidget *>())
                count += each->objectName().startsWith("panels-section-card-");
            return count;
        };
        QCOMPARE(stockCards(), 4);

        f.select("EMBR research");
        // The canvas is still found, merely hidden. The same frame pointer on return shows that it
        // was kept and not built again.
        QVERIFY(!f.part("panel-view-" + compare->id())->isVisible());
        QCOMPARE(stockCards(), 0);

        f.select(compare->title());
        QCOMPARE(f.part(frameKey), frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(f.rows()->verticalScrollBar()->value(), 120);
        QCOMPARE(stockCards(), 4);
    }

    // Another device changes one widget: the refresh rebuilds its frame only; the others keep
    // their bodies, the scroll position and the focus.
    void aRefreshKeepsTheFramesThatDidNotChange()
    {
        PanelsScreenFixture f({1240, 600});
        f.open();
        const PanelTabRef compare = f.workspace->activeTab();
        const QList<PanelWidget> &widgets = compare->document().widgets();
        const QString table = widgets.at(0).id();
        const QString chart = widgets.at(1).id();
        QWidget *tableFrame = f.part("panels-widget-" + table);
        QWidget *chartFrame = f.part("panels-widget-" + chart);
        auto *rows = f.part<QScrollArea>("panels-rows-" + compare->id());
        rows->verticalScrollBar()->setValue(120);
        QWidget *focused = f.part("panels-widget-menu-" + table);
        focused->setFocus();

        // The edit goes straight into the server's JSON, past the workspace, so the client learns
        // of it through the refresh. Index 1 of the array is the chart taken above; the table at
        // index 0 stays as it was.
        sample::PanelsWorkspace &server = f.server();
        boost::json::object &tab = *server.tab(compare->id());
        boost::json::object &changed
            = tab["document"].as_object()["widgets"].as_array().at(1).as_object();
        changed["range"] = "5Y";
        server.touch(tab);
        ++server.revision;
        const PanelStateRef before = f.workspace->state();
        f.loadOrRefresh();
        QVERIFY(f.until([&] { return f.workspace->state() != before; }));
        f.settle();

        // The same pointer shows that the table frame was kept, a different one that the chart
        // frame was replaced. The focused button belongs to the table widget, so its focus depends
        // on that frame surviving.
        QCOMPARE(f.part("panels-widget-" + table), tableFrame);
        QVERIFY(f.part("panels-widget-" + chart) != chartFrame);
        QCOMPARE(rows->verticalScrollBar()->value(), 120);
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    // Ctrl+N opens the New panel sheet wherever the focus is in the window while the page shows,
    // and not again while the sheet is open.
    void newPanelKeyFromAnywhereInTheWindow()
    {
        PanelsScreenFixture f;
        auto *outside = new QLineEdit;
        // The field goes into the window's layout and not into the screen, so the key press starts
        // outside the page's own widgets.
        f.window.layout()->addWidget(outside);
        f.open();
        QApplication::setActiveWindow(&f.window);
        // Shortcuts and keyboard focus need an active window, so the test waits for it before
        // sending keys.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        outside->setFocus();
        QTest::keyClick(outside, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(f.until([&f] { return f.window.findChild<ModalOverlay *>() != nullptr; }));
        QTest::keyClick(outside, Qt::Key_N, Qt::ControlModifier);
        PanelsScreenFixture::settle();
        QCOMPARE(f.window.findChildren<ModalOverlay *>().size(), 1);
        f.window.findChild<ModalOverlay *>()->finish(ModalOverlay::dismissed);
    }

    void aPlaceholderIsRemovedWithoutAsking()
    {
        PanelsScreenFixture f;
        f.open();
        // The first widget of a kind still drawn as a placeholder.
        QString table;
        // Panels are selected in turn until one of them draws a placeholder. The outer loop stops
        // there and leaves that panel active, which the later check on activeTab() depends on. The
        // inner loop has no break; its emptiness test keeps the first match.
        for (const PanelTabRef &tab : f.workspace->state()->tabs()) {
            f.select(tab->title());
            for (const PanelWidget &widget : tab->document().widgets())
                if (table.isEmpty() && f.part("panels-placeholder-kind-" + widget.id()))
                    table = widget.id();
            if (!table.isEmpty())
                break;
        }
        QVERIFY(!table.isEmpty());
        f.click("panel-widget-remove-" + table);
        // Asked right after the click: a confirmation would appear as a ModalOverlay. None may
        // show, and the toast offers undo instead.
        QVERIFY(!f.window.findChild<ModalOverlay *>());
        QVERIFY(f.until(
            [&f, &table] { return !f.workspace->activeTab()->document().widgetById(table); }));
        QVERIFY(f.screen->toast()->undoable);
    }

    // Not a check: the compare panel with its sections, companies and chart, the research
    // panel's evidence, and one evidence widget in focus mode, in both palettes, for the eye.
    // Beside the application's sidebar the page is narrower than the window: every frame still
    // fits the canvas, its actions reachable.
    void framesFitBesideTheSidebar()
    {
        // 1240 - 183 leaves 1057, still at least 1000, so the list stays beside the canvas and
        // takes its share of the width too.
        PanelsScreenFixture f({1240 - 183, 860});
        f.open();
        for (const QString &title : {"Compare ALPN vs BLUF vs CDRW vs DLTA", "EMBR research"}) {
            f.select(title);
            f.waitUntilLoaded();
            const QWidget *viewport = f.rows()->viewport();
            for (const auto *frame : f.window.findChildren<PanelWidgetFrame *>()) {
                // Canvases put aside keep their hidden frames. Those lie outside the current
                // viewport's widget tree, and mapTo needs the viewport to be an ancestor of the
                // frame.
                if (!frame->isVisible())
                    continue;
                // The point at x = width is the first column past the frame, so a value equal to
                // the viewport's width still fits.
                const int right = frame->mapTo(viewport, QPoint(frame->width(), 0)).x();
                QVERIFY2(right <= viewport->width(), qPrintable(frame->objectName()));
            }
        }
    }

    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("panels-page")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // The mode is set before the fixture is built, so the widgets are created under it,
            // and it outlives them because locals are destroyed in reverse order.
            const test::PictureDisplayMode palette(mode);
            const QString name = displayModeName(mode);
            PanelsScreenFixture f({1240, 860});
            f.open();
            f.waitUntilLoaded();
            QVERIFY(f.window.grab().save(folder + QStringLiteral("compare-1240-%1.png").arg(name)));
            f.rows()->verticalScrollBar()->setValue(f.rows()->verticalScrollBar()->maximum());
            QVERIFY(f.window.grab().save(folder + QStringLiteral("compare-end-%1.png").arg(name)));

            f.select("EMBR research");
            f.waitUntilLoaded();
            QVERIFY(
                f.window.grab().save(folder + QStringLiteral("research-1240-%1.png").arg(name)));
            for (const int part : {1, 2, 3}) {
                // Multiplying before dividing keeps the integer steps: a maximum of 900 gives 300,
                // 600 and 900, whereas part / 3 alone would be 0 for the first two.
                f.rows()->verticalScrollBar()->setValue(
                    f.rows()->verticalScrollBar()->maximum() * part / 3);
                QVERIFY(f.window.grab().save(
                    folder + QStringLiteral("research-%1-%2.png").arg(part).arg(name)));
            }
            // The research panel is still the active one here, so its timeline widget goes into
            // focus mode and the last picture shows that frame alone.
            for (const PanelWidget &widget : f.workspace->activeTab()->document().widgets())
                if (widget.type() == u"catalyst_timeline")
                    f.click("panels-focus-" + widget.id());
            f.waitUntilLoaded();
            QVERIFY(
                f.window.grab().save(folder + QStringLiteral("focus-records-%1.png").arg(name)));
        }
    }
};

ORVEX_TEST_MAIN(PanelsScreenTest)
#include "tst_panels_screen.moc"
