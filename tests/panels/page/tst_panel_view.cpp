/*
 * Drives a real PanelView with made-up tabs and checks what the user sees and what leaves through
 * its callbacks. tallTab builds a tab as JSON and reads it back through PanelState, and the tests
 * find frames, menus and marks by object names that hold the widget id. Scrolling, pulses and
 * tooltips settle in the event loop, so those checks poll, while finishing a confirmation acts at
 * once.
 */
#include "app/panels/page/panel_view.h"
#include "app/panels/page/panel_widget_frame.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QHelpEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

using namespace orvex;

namespace {

// A tab of `count` rows, one widget each, 300 px high; the first widget is labelled `lead`.
PanelTabRef tallTab(int count, const char *lead = "Lead")
{
    boost::json::array widgets;
    boost::json::array rows;
    for (int index = 0; index < count; ++index) {
        // Built through Qt: g++ 12 at -O3 misreads "w" + std::to_string as an overflow.
        const std::string id = QStringLiteral("w%1").arg(index).toStdString();
        const std::string title = QStringLiteral("Table %1").arg(index).toStdString();
        widgets.push_back({{"id", id}, {"type", "table"}, {"title", title}});
        // The id ties the row cell to its widget above. The extra pair of braces makes a list with
        // one object; without it the cell itself would become the value of "widgets".
        rows.push_back({{"widgets", {{{"id", id}, {"width", 1}}}}, {"height", 300}});
    }
    boost::json::object document {{"widgets", widgets},
        {"layout", {{"rows", rows}, {"widgets", {{"w0", {{"label", lead}}}}}}}};
    boost::json::object state {{"tabs", {{{"id", "t"}, {"document", document}}}}};
    return PanelState::fromJson(state)->tabs().first();
}

} // namespace

class PanelViewTest : public QObject {
    Q_OBJECT
private slots:
    void focusRequestsScrollToTheirWidget()
    {
        // Eight rows of 300 px make 2400 px in a view of 400, so w7 starts far below the visible
        // part.
        PanelView view({.tab = tallTab(8)});
        view.resize(800, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *rows = view.findChild<QScrollArea *>("panels-rows-t");
        // One request names another tab and one a widget that isn't there. Each has a new serial,
        // so they are ignored for their target and not as repeats.
        view.focusOn({1, "other", "w7"});
        view.focusOn({2, "t", "missing"});
        QTest::qWait(20);
        QCOMPARE(rows->verticalScrollBar()->value(), 0);
        view.focusOn({3, "t", "w7"});
        QTRY_VERIFY(rows->verticalScrollBar()->value() > 0);
        QWidget *frame = view.findChild<QWidget *>("panels-widget-w7");
        const QPoint top = frame->mapTo(rows->viewport(), QPoint(0, 0));
        QVERIFY(top.y() >= 0 && top.y() + frame->height() <= rows->viewport()->height());
        // The frame is outlined once for the request; the same serial again adds nothing.
        QVERIFY(frame->findChild<QWidget *>("panels-pulse-w7"));
        view.focusOn({3, "t", "w7"});
        QCOMPARE(frame->findChildren<QWidget *>("panels-pulse-w7").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!frame->findChild<QWidget *>("panels-pulse-w7"), 3000);

        PanelView again({.tab = tallTab(8)});
        again.resize(800, 400);
        again.show();
        // The offset is set right after show, when the rows may not be laid out yet, so the result
        // is polled for.
        again.scrollTo(view.scrollOffset());
        QTRY_COMPARE(again.scrollOffset(), view.scrollOffset());
    }

    // A removal names the widget with its label and sends nothing when declined.
    void removalAsksFirst()
    {
        QList<boost::json::array> sent;
        PanelView view({.tab = tallTab(2),
            .runOperations = [&sent](boost::json::array operations) { sent.append(operations); }});
        view.resize(800, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto remove = [&view](const char *id) {
            auto *menuButton
                = view.findChild<QWidget *>(QStringLiteral("panels-widget-menu-") + id);
            QVERIFY(menuButton && menuButton->isEnabled());
            QMetaObject::invokeMethod(menuButton, "click");
            // A menu from an earlier removal may still be a child, so the last one found is taken
            // as the one just opened.
            const QList<QMenu *> menus = view.findChildren<QMenu *>();
            QVERIFY(!menus.isEmpty());
            menus.last()->findChild<QAction *>("panels-menu-remove")->trigger();
        };
        // Labelled anew, the frame stays and is named by its new label.
        auto *frame = view.findChild<PanelWidgetFrame *>("panels-widget-w0");
        view.update({.tab = tallTab(2, "Main"),
            .runOperations = [&sent](boost::json::array ops) { sent.append(ops); }});
        QCOMPARE(view.findChild<PanelWidgetFrame *>("panels-widget-w0"), frame);
        QCOMPARE(frame->label(), "Main");
        remove("w0");
        // Choosing removal just opens the confirmation; finish(0) declines and leaves sent empty,
        // finish(1) lets the operation through.
        QVERIFY(view.pendingConfirmation());
        bool named = false;
        for (const StyledText *text : view.window()->findChildren<StyledText *>())
            named = named
                || text->text().startsWith(QStringLiteral("Table 0 (#Main) will be removed"));
        QVERIFY(named);
        view.pendingConfirmation()->finish(0);
        QVERIFY(sent.isEmpty());
        remove("w1");
        view.pendingConfirmation()->finish(1);
        QCOMPARE(sent.size(), 1);
        // The first index picks the batch, the second the operation in it.
        QCOMPARE(sent.at(0).at(0).as_object().at("widget_id").as_string(), "w1");
    }

    // The frame paints its title: a double-click on it toggles focus mode, one beside it does
    // not, and a title cut short shows whole as a tooltip.
    void paintedTitleActsAsItsText()
    {
        QList<std::optional<QString>> focused;
        PanelView view({.tab = tallTab(1),
            .setFocusMode = [&focused](std::optional<QString> id) { focused.append(id); }});
        // At 170 px the title doesn't fit, which the tooltip check at the end depends on.
        view.resize(170, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *frame = view.findChild<PanelWidgetFrame *>("panels-widget-w0");
        QCOMPARE(frame->accessibleDescription(), QStringLiteral("Table 0 #Lead"));
        const QPoint title(20, 19);
        // Same x as the title but above its text: the double-click lands in the frame and must not
        // toggle focus mode.
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(20, 3));
        QVERIFY(focused.isEmpty());
        QTest::mouseDClick(frame, Qt::LeftButton, {}, title);
        QCOMPARE(focused, QList<std::optional<QString>> {QStringLiteral("w0")});
        // The tooltip event is made by hand, so no hover delay is waited for; the tooltip gives
        // the whole title without the label.
        QHelpEvent help(QEvent::ToolTip, title, frame->mapToGlobal(title));
        QCoreApplication::sendEvent(frame, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Table 0"));
    }
};

ORVEX_TEST_MAIN(PanelViewTest)
#include "tst_panel_view.moc"
