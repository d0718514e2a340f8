/*
 * Pins down the layout arithmetic of section headers, metric grids and range bars, and how a
 * card's header behaves once it sits in a page. The arithmetic is reached through free functions
 * that take sizes or counts and return rectangles, widths or rows, so it is tested without a
 * window. The other tests build real widgets: a card finds the action that belongs to its page and
 * puts it in one row with its own trailing widget. Tests that compare placed widgets show the page
 * and wait until it is exposed, because layouts have to run first.
 */
#include "app/ui/metric_tile.h"
#include "app/ui/range_track_geometry.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/section_header_layout.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace orvex;

using OptionalWidth = std::optional<qreal>;

// Qt Test runs a slot once for each row of the `_data` slot with the same name, so a failure is
// reported under the row's name.
class TestSectionCard : public QObject {
    Q_OBJECT

private slots:
    void headerSlots_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("icon");
        // An empty width stands for no badge; the badge size then keeps its default.
        QTest::addColumn<OptionalWidth>("badge");
        QTest::addColumn<qreal>("title");
        QTest::addColumn<qreal>("trailing");
        QTest::addColumn<qreal>("trailingWidth");
        // The width the title is given, which is less than its natural width when the trailing
        // slot takes its share: 400 - 120 - 6 = 274 in the 30 % row.
        QTest::addColumn<qreal>("titleSlotWidth");
        // Room beside a short title: the trailing slot stops at half the width.
        QTest::newRow("half cap") << 400.0 << false << OptionalWidth() << 100.0 << 300.0 << 200.0
                                  << 100.0;
        // A long title leaves less than 30 %: the trailing slot still gets 30 %.
        QTest::newRow("30% floor")
            << 400.0 << false << OptionalWidth() << 350.0 << 300.0 << 120.0 << 274.0;
        // The 30 % is a limit on cutting and not a minimum width: a trailing widget of 50 stays at
        // 50, and the title gets 400 - 50 - 6 = 344.
        QTest::newRow("narrow trailing keeps its width")
            << 400.0 << false << OptionalWidth() << 350.0 << 50.0 << 50.0 << 344.0;
        // Icon tile (20 + 6) and badge (40 + 6) count as used before the trailing slot.
        QTest::newRow("icon and badge")
            << 400.0 << true << OptionalWidth(40) << 200.0 << 300.0 << 122.0 << 200.0;
    }
    // Traced for "icon and badge": the title runs from 26 to 226, the badge from 232 to 272, and
    // after another gap of 6 the trailing slot starts at 278, which leaves it 122. That is just
    // above the 30 % floor of 120, so the title is not cut.
    void headerSlots()
    {
        QFETCH(qreal, width);
        QFETCH(bool, icon);
        QFETCH(OptionalWidth, badge);
        QFETCH(qreal, title);
        QFETCH(qreal, trailing);
        QFETCH(qreal, trailingWidth);
        QFETCH(qreal, titleSlotWidth);
        HeaderSlotSizes sizes;
        if (icon)
            sizes.icon = QSizeF(26, 20);
        if (badge)
            sizes.badge = QSizeF(*badge, 16);
        sizes.title = QSizeF(title, 14);
        sizes.trailing = QSizeF(trailing, 24);
        const HeaderSlotRects rects = layoutHeaderSlots(sizes, title, QSizeF(width, 28));
        QCOMPARE(rects.trailing.width(), trailingWidth);
        QCOMPARE(rects.trailing.right(), width);
        // Slots are centred in the height of 28: (28 - 24) / 2 = 2 here, and (28 - 20) / 2 = 4 for
        // the icon below.
        QCOMPARE(rects.trailing.top(), 2.0);
        QCOMPARE(rects.title.width(), titleSlotWidth);
        QCOMPARE(rects.title.left(), icon ? 26.0 : 0.0);
        if (badge)
            QCOMPARE(rects.badge.left(), rects.title.right() + 6);
        if (icon)
            QCOMPARE(rects.icon, QRectF(0, 4, 26, 20));
    }

    void subtitleYieldsBeforeTitle_data()
    {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<bool>("subtitleShown");
        QTest::addColumn<qreal>("subtitleWidth");
        QTest::addColumn<qreal>("titleWidth");
        QTest::newRow("both fit") << 300.0 << true << 100.0 << 150.0;
        // The title keeps its 150 and the gap takes 6, so 200 - 150 - 6 = 44 is left of the 100
        // the subtitle wants.
        QTest::newRow("subtitle cut") << 200.0 << true << 44.0 << 150.0;
        // Title and gap use up all 156. With nothing left the subtitle is hidden, not shown at
        // zero width.
        QTest::newRow("no room beside title") << 156.0 << false << 0.0 << 150.0;
        QTest::newRow("title cut") << 100.0 << false << 0.0 << 100.0;
    }
    void subtitleYieldsBeforeTitle()
    {
        QFETCH(qreal, available);
        QFETCH(bool, subtitleShown);
        QFETCH(qreal, subtitleWidth);
        QFETCH(qreal, titleWidth);
        const TitleSlotLayout layout = layoutTitleSlot(available, 150, 100.0);
        QCOMPARE(layout.subtitleShown, subtitleShown);
        QCOMPARE(layout.subtitleWidth, subtitleWidth);
        QCOMPARE(layout.titleWidth, titleWidth);
    }

    // A poll changes subtitles and numbers in place: the same texts, placed again only when
    // their width changed.
    void subtitleAndTextChangeInPlace()
    {
        QWidget page;
        auto *layout = new QHBoxLayout(&page);
        auto *value = new StyledText(QStringLiteral("1"), TextStyle {12}, &ink);
        layout->addWidget(value);
        auto *card = new SectionCard(
            QStringLiteral("Movers"), new QLabel(QStringLiteral("body")), {.subtitle = "3 up"});
        layout->addWidget(card, 1);
        page.resize(600, 120);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        StyledText *subtitle = card->header()->subtitleText();
        card->header()->setSubtitle(QStringLiteral("12 up · 4 down"));
        QCOMPARE(card->header()->subtitleText(), subtitle);
        QCOMPARE(subtitle->text(), QStringLiteral("12 up · 4 down"));
        // Compared with no events run in between, so setSubtitle has to give the text its new
        // width itself.
        QCOMPARE(subtitle->width(), subtitle->naturalWidth());
        // An empty subtitle leaves the header with no subtitle text, so `subtitle` is not used
        // from here on and the header is asked again.
        card->header()->setSubtitle({});
        QVERIFY(!card->header()->subtitleText());
        card->header()->setSubtitle(QStringLiteral("1 up"));
        // A child added to a widget that is already on screen stays hidden until it is shown, so a
        // subtitle that comes back needs this check.
        QVERIFY(card->header()->subtitleText()->isVisible());

        value->setText(QStringLiteral("1,234,567.89"));
        // The page's layout reacts to a posted event, so the new width has to be waited for.
        QTRY_COMPARE(value->width(), value->naturalWidth());
        const QRect placed = value->geometry();
        // Only the last digit differs, and the test counts on 8 and 9 being equally wide. Events
        // are run before the comparison so that a needless move would show.
        value->setText(QStringLiteral("1,234,567.88"));
        QApplication::processEvents();
        QCOMPARE(value->geometry(), placed);
    }

    void gridFillsLastRowWithEmptyCells()
    {
        // -1 marks a cell without a tile: five tiles in two columns need three rows and leave one
        // such cell, while four fill their rows exactly.
        QCOMPARE(metricGridRows(5, 2), (QList<QList<int>> {{0, 1}, {2, 3}, {4, -1}}));
        QCOMPARE(metricGridRows(4, 2), (QList<QList<int>> {{0, 1}, {2, 3}}));
        QCOMPARE(metricGridRows(0, 3), QList<QList<int>>());

        QList<QWidget *> tiles;
        for (int i = 0; i < 5; ++i)
            tiles << new MetricTile(QStringLiteral("Tile %1").arg(i), QStringLiteral("1"));
        MetricTileGrid grid(tiles, 2);
        grid.resize(300, 200);
        // The one -1 cell of five tiles in two columns becomes one placeholder widget.
        QCOMPARE(grid.findChildren<QWidget *>(QStringLiteral("metric-grid-empty")).size(), 1);
        QVERIFY(static_cast<MetricTile *>(tiles[0])->inGrid());
        QVERIFY(!MetricTile(QStringLiteral("a"), QStringLiteral("b")).inGrid());
    }

    void rangeBarClampsPosition_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<qreal>("markerX");
        QTest::addColumn<qreal>("filledWidth");
        // The marker's centre stays half the bar's height from either end, 7 / 2 = 3.5, so the
        // marker is not cut off at the edge.
        QTest::newRow("below 0") << -0.5 << 3.5 << 0.0;
        QTest::newRow("zero fills nothing") << 0.0 << 3.5 << 0.0;
        QTest::newRow("middle") << 0.5 << 50.0 << 50.0;
        // The position counts as 1: the fill takes the full 100, while the marker stops at 100 -
        // 3.5 = 96.5.
        QTest::newRow("above 1") << 1.7 << 96.5 << 100.0;
        // NaN compares false with both bounds and would pass through a plain clamp, so it needs
        // its own case; it counts as 0.
        QTest::newRow("not a number") << std::nan("") << 3.5 << 0.0;
    }
    void rangeBarClampsPosition()
    {
        QFETCH(double, position);
        QFETCH(qreal, markerX);
        QFETCH(qreal, filledWidth);
        const RangeTrackGeometry geometry = rangeTrackGeometry(QSizeF(100, 7), position);
        QCOMPARE(geometry.marker, QPointF(markerX, 3.5));
        QCOMPARE(geometry.filled.width(), filledWidth);
        // The track is 3 high and centred in 7, so its top is at (7 - 3) / 2 = 2, whatever the
        // position.
        QCOMPARE(geometry.track, QRectF(0, 2, 100, 3));
    }

    void trailingFollowsPageActions()
    {
        QWidget page;
        auto makeCard = [&page] {
            // Made anew for each card, as a widget can have only one parent.
            auto *trailing = new QLabel(QStringLiteral("T"));
            trailing->setObjectName(QStringLiteral("own-trailing"));
            return new SectionCard(QStringLiteral("Revenue"), new QLabel(QStringLiteral("body")),
                {.trailing = trailing}, &page);
        };
        // Built while the page has no action, so the trailing widget stands in the card without an
        // action row.
        auto *plain = makeCard();
        QVERIFY(plain->findChild<QWidget *>(QStringLiteral("own-trailing")));
        QVERIFY(!plain->findChild<QWidget *>(QStringLiteral("section-card-actions")));

        int opened = 0;
        // Has to come before the next makeCard(): that card is built inside the page and is
        // expected to have the button at once, with no events run.
        new SectionWindowAction(
            QStringLiteral("rev"), QStringLiteral("Revenue"), [&opened] { ++opened; }, &page);
        auto *withWindow = makeCard();
        auto *row = withWindow->findChild<QWidget *>(QStringLiteral("section-card-actions"));
        QVERIFY(row);
        auto *button = row->findChild<QAbstractButton *>(QStringLiteral("detail-window-open-rev"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Open Revenue in a new window"));
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("own-trailing")));
        QVERIFY(!row->findChild<QWidget *>(QStringLiteral("section-actions-btn")));
        button->click();
        QCOMPARE(opened, 1);
        // Capitals are for display only; the accessible name keeps the title as it was given.
        QCOMPARE(withWindow->header()->titleText()->text(), QStringLiteral("REVENUE"));
        QCOMPARE(withWindow->header()->titleText()->accessibleName(), QStringLiteral("Revenue"));
    }

    // The card's own trailing widget comes first, then the page's action, whether the card was
    // built inside the page or built alone and then added to the page's layout.
    void trailingKeptBeforeAction_data()
    {
        QTest::addColumn<bool>("builtInside");
        QTest::addColumn<bool>("panelAction");
        QTest::addColumn<QString>("actionKey");
        QTest::newRow("window, built inside") << true << false << "detail-window-open-rev";
        QTest::newRow("window, added later") << false << false << "detail-window-open-rev";
        QTest::newRow("panel, built inside") << true << true << "section-actions-btn";
        QTest::newRow("panel, added later") << false << true << "section-actions-btn";
    }
    void trailingKeptBeforeAction()
    {
        QFETCH(bool, builtInside);
        QFETCH(bool, panelAction);
        QFETCH(QString, actionKey);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        if (panelAction)
            new SectionPanelAction([] {}, &page);
        else
            new SectionWindowAction(
                QStringLiteral("rev"), QStringLiteral("Revenue"), [] {}, &page);
        // A QPointer turns null when its widget is deleted, so the check after the page is shown
        // proves that the label was moved into the action row and not destroyed on the way.
        QPointer<QLabel> trailing = new QLabel(QStringLiteral("Annual"));
        trailing->setObjectName(QStringLiteral("own-trailing"));
        auto *card = new SectionCard(QStringLiteral("Revenue"), new QLabel(QStringLiteral("body")),
            {.trailing = trailing}, builtInside ? &page : nullptr);
        // Makes the page the card's parent. For a card built alone this is the first time it has a
        // page whose action it can find.
        layout->addWidget(card);
        page.resize(500, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QVERIFY(trailing);
        auto *row = card->findChild<QWidget *>(QStringLiteral("section-card-actions"));
        QVERIFY(row);
        QCOMPARE(trailing->parentWidget(), row);
        QVERIFY(trailing->isVisible());
        auto *action = row->findChild<QWidget *>(actionKey);
        QVERIFY(action);
        // Both positions are meaningful only because the page has been shown and laid out.
        QVERIFY(trailing->geometry().right() < action->geometry().left());
        // A second label would mean that the trailing widget was left in the row twice.
        QCOMPARE(row->findChildren<QLabel *>().size(), 1);
    }
};

ORVEX_TEST_MAIN(TestSectionCard)
#include "tst_section_card.moc"
