/*
 * Checks the compact table, score bar, dropdown and quote strip, partly through their static
 * sizing functions and partly on shown widgets. Sizing rules are tested with exact pixel numbers,
 * so a change to a gap, divider or row height shows up here. Widgets are found by object names
 * built from row and cell keys, and layout is read only after the window is exposed or events have
 * run. Results that may arrive later are polled for.
 */
#include "app/ui/compact_dropdown.h"
#include "app/ui/compact_table.h"
#include "app/ui/quote_strip.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QMenu>

using namespace orvex;

using Widths = QList<int>;
using OptionalWidth = std::optional<int>;

class TestCompactTable : public QObject {
    Q_OBJECT

    QList<CompactDropdownItem> items() const
    {
        // The order matters to the keyboard test: "q" is at index 1 and Down moves from it to "t".
        return {{QStringLiteral("opt-a"), QStringLiteral("Annual"), QStringLiteral("a")},
            {QStringLiteral("opt-q"), QStringLiteral("Quarterly"), QStringLiteral("q")},
            {QStringLiteral("opt-t"), QStringLiteral("Trailing"), QStringLiteral("t")}};
    }

private slots:
    void cellWidths_data()
    {
        QTest::addColumn<QList<CompactColumn>>("columns");
        QTest::addColumn<int>("width");
        QTest::addColumn<Widths>("widths");
        const CompactColumn flex1 {QStringLiteral("a")};
        const CompactColumn flex2 {QStringLiteral("b"), std::nullopt, 2};
        const CompactColumn fixed60 {QStringLiteral("c"), 60, 1, true};
        // Cells are 8 apart: 208 - 8 leaves 200 for two equal shares. In the next row 308 - 8 =
        // 300 is split one to two.
        QTest::newRow("equal flex") << QList {flex1, flex1} << 208 << Widths {100, 100};
        QTest::newRow("flex shares") << QList {flex1, flex2} << 308 << Widths {100, 200};
        // 277 less two gaps of 8 and the fixed 60 leaves 201; the odd pixel goes to the last
        // column, so the widths add up exactly.
        QTest::newRow("fixed first")
            << QList {fixed60, flex1, flex1} << 277 << Widths {60, 100, 101};
        // A fixed column keeps its width even when it alone is wider than the table; the flexible
        // one stops at 0 and does not go negative.
        QTest::newRow("too narrow") << QList {fixed60, flex1} << 50 << Widths {60, 0};
    }
    void cellWidths()
    {
        QFETCH(QList<CompactColumn>, columns);
        QFETCH(int, width);
        QFETCH(Widths, widths);
        QCOMPARE(compactCellWidths(columns, width), widths);
    }

    void minimumWidthThreshold_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<OptionalWidth>("minWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("narrow card scrolls") << 400 << OptionalWidth(600) << 600 << true;
        QTest::newRow("wide card fills") << 800 << OptionalWidth(600) << 800 << false;
        // Scrolling starts only below the minimum, so a table of exactly that width does not
        // scroll.
        QTest::newRow("exact fit") << 600 << OptionalWidth(600) << 600 << false;
        QTest::newRow("no minimum") << 300 << OptionalWidth() << 300 << false;
    }
    void minimumWidthThreshold()
    {
        QFETCH(int, available);
        QFETCH(OptionalWidth, minWidth);
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        // The rule is checked as a plain function first, then on a real table of the same width,
        // which must come to the same answer.
        const CompactTableFit fit = compactTableFit(available, minWidth);
        QCOMPARE(fit.width, width);
        QCOMPARE(fit.scrolls, scrolls);

        CompactTable table({{QStringLiteral("Name")}, {QStringLiteral("Value"), 80, 1, true}},
            {{{CompactTable::text(QStringLiteral("x")), CompactTable::text(QStringLiteral("1"))}}},
            minWidth);
        table.resize(available, 100);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(table.scrolls(), scrolls);
        QCOMPARE(table.tableWidth(), width);
    }

    void cellsShareTheRowCentre()
    {
        auto *name = CompactTable::text(QStringLiteral("Acme"), {});
        auto *price = CompactTable::text(QStringLiteral("$1.00"), {.numeric = true});
        auto *arrow = new NavArrow([] {}, QStringLiteral("Open"));
        CompactTable table(
            {{QStringLiteral("Company")}, {QStringLiteral("Price"), 80, 1, true}, {QString(), 14}},
            {{{name, price, arrow}, QStringLiteral("row-acme"), [] {}, nullptr, false}});
        table.resize(400, 200);
        table.show();
        QCoreApplication::processEvents();
        QCOMPARE(arrow->size(), QSize(14, 14));
        const int centre = name->geometry().center().y();
        // One pixel of play is allowed because cells of odd and even height cannot have the same
        // whole-number centre.
        QVERIFY(qAbs(arrow->geometry().center().y() - centre) <= 1);
        QVERIFY(qAbs(price->geometry().center().y() - centre) <= 1);
    }

    // Narrowing the table wraps a long cell onto a second line; the row makes room for it.
    void rowGrowsWhenACellWraps()
    {
        auto *name = CompactTable::text(
            QStringLiteral("A company name long enough to wrap in a narrow table"),
            {.maxLines = 2});
        CompactTable table({{QStringLiteral("Company")}},
            {{{name}, QStringLiteral("row-long"), {}, nullptr, false}});
        table.resize(600, 200);
        table.show();
        QCoreApplication::processEvents();
        // Height of the row while the name has the full 600 pixels; the narrowed row is measured
        // against it.
        const int wide = table.findChild<QWidget *>(QStringLiteral("row-long"))->height();
        table.resize(160, 200);
        // The new height comes with a later layout pass, so it is waited for.
        QTRY_VERIFY(table.findChild<QWidget *>(QStringLiteral("row-long"))->height() > wide);
        // The bottom of a rectangle is its last pixel row, so it must be below the parent's height
        // for the text to lie wholly inside the row.
        QVERIFY(name->geometry().bottom() < name->parentWidget()->height());
    }

    // Spare height goes below the last row: the header stays on top and rows stay 28 apart,
    // alone, scrolling sideways or as the body of a card that fills its height.
    void spareHeightGoesBelowRows_data()
    {
        QTest::addColumn<OptionalWidth>("minWidth");
        QTest::addColumn<bool>("inExpandCard");
        QTest::newRow("alone") << OptionalWidth() << false;
        // The box is 400 wide, so a minimum of 300 fits while the 600 of the next row makes the
        // table scroll.
        QTest::newRow("with a minimum width") << OptionalWidth(300) << false;
        QTest::newRow("scrolling sideways") << OptionalWidth(600) << false;
        QTest::newRow("expand card body") << OptionalWidth() << true;
    }
    void spareHeightGoesBelowRows()
    {
        QFETCH(OptionalWidth, minWidth);
        QFETCH(bool, inExpandCard);
        QList<CompactTableRow> rows;
        for (int i = 0; i < 3; ++i)
            rows << CompactTableRow {{CompactTable::text(QStringLiteral("Acme")),
                                         CompactTable::text(QStringLiteral("1"))},
                QStringLiteral("row-%1").arg(i)};
        auto *table = new CompactTable(
            {{QStringLiteral("Company")}, {QStringLiteral("Price"), 80, 1, true}}, rows, minWidth);
        // Holds the outermost widget, which is either the card around the table or the table
        // itself. The cast gives both branches a common pointer type.
        std::unique_ptr<QWidget> box(inExpandCard
                ? new SectionCard(QStringLiteral("Peers"), table, {.expand = true})
                : static_cast<QWidget *>(table));
        box->resize(400, 300);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));

        // Measured from the table's own top, however deeply the widget is nested; a missing widget
        // gives -1, so the comparison fails instead of crashing.
        const auto top = [&](const QString &key) {
            auto *widget = table->findChild<QWidget *>(key);
            return widget ? widget->mapTo(table, QPoint(0, 0)).y() : -1;
        };
        QCOMPARE(top(QStringLiteral("compact-table-header")), 0);
        // The first row starts after the 22 pixel header and the 1 pixel divider; each next one is
        // 28 further down: 23, 51, 79. If spare height were shared out among the rows, these
        // numbers would grow.
        QCOMPARE(top(QStringLiteral("row-0")), 23);
        QCOMPARE(top(QStringLiteral("row-1")), 51);
        QCOMPARE(top(QStringLiteral("row-2")), 79);
    }

    // The header is 22 high on `paper`; the 1 px divider in `line` follows it.
    void dividerFollowsHeader()
    {
        CompactTable table({{QStringLiteral("Company")}},
            {{{CompactTable::text(QStringLiteral("Acme"))}, QStringLiteral("row-0")}});
        table.resize(300, 80);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage image = table.grab().toImage();
        const qreal scale = image.devicePixelRatio();
        // The grabbed picture is in device pixels, so the row is scaled: at a ratio of 2, row 22
        // is read at 44.
        const auto colourAt = [&](int y) { return image.pixelColor(QPoint(3, int(y * scale))); };
        QCOMPARE(colourAt(0), paper());
        // 21 is the header's last pixel row, 22 the divider, and the first table row begins at 23.
        QCOMPARE(colourAt(21), paper());
        QCOMPARE(colourAt(22), line());
        QCOMPARE(
            table.findChild<QWidget *>(QStringLiteral("row-0"))->mapTo(&table, QPoint()).y(), 23);
    }

    void scoreBar()
    {
        // Only the bar is limited to its ends; the text still shows the real score. A missing
        // score gives an empty bar and a dash.
        QCOMPARE(CompactScoreBar::fillFraction(150), 1.0);
        QCOMPARE(CompactScoreBar::scoreText(150), QStringLiteral("150.0"));
        QCOMPARE(CompactScoreBar::fillFraction(-3), 0.0);
        QCOMPARE(CompactScoreBar::fillFraction(std::nullopt), 0.0);
        QCOMPARE(CompactScoreBar::scoreText(std::nullopt), QStringLiteral("—"));
    }

    void dropdownKeyboard()
    {
        QList<QVariant> chosen;
        CompactDropdown dropdown(items(), QVariant(QStringLiteral("q")),
            [&chosen](const QVariant &value) { chosen << value; });
        QCOMPARE(dropdown.selectedIndex(), 1);
        dropdown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dropdown));
        dropdown.setFocus();

        // Space opens the menu on the selected entry; Down and Enter choose the next one.
        QTest::keyClick(&dropdown, Qt::Key_Space);
        // The menu exists only while it is open: menu() is null again once it has closed, which
        // the later waits rely on.
        QTRY_VERIFY(dropdown.menu() && dropdown.menu()->isVisible());
        QCOMPARE(dropdown.menu()->activeAction()->objectName(), QStringLiteral("opt-q"));
        // The key goes to the menu and not to the dropdown, since the open menu handles the
        // keyboard.
        QTest::keyClick(dropdown.menu(), Qt::Key_Down);
        QTest::keyClick(dropdown.menu(), Qt::Key_Return);
        QTRY_VERIFY(!dropdown.menu());
        QCOMPARE(chosen, QList<QVariant> {QStringLiteral("t")});

        // Escape dismisses without a call; choosing the selected entry calls again.
        QTest::keyClick(&dropdown, Qt::Key_Return);
        QTRY_VERIFY(dropdown.menu() && dropdown.menu()->isVisible());
        QTest::keyClick(dropdown.menu(), Qt::Key_Escape);
        QTRY_VERIFY(!dropdown.menu());
        // Still the one call from the first choice.
        QCOMPARE(chosen.size(), 1);
        QTest::keyClick(&dropdown, Qt::Key_Space);
        QTRY_VERIFY(dropdown.menu() && dropdown.menu()->isVisible());
        QTest::keyClick(dropdown.menu(), Qt::Key_Return);
        QTRY_COMPARE(chosen.size(), 2);
        // The menu opened on "q" again although "t" was chosen before: choosing reports a value
        // but does not move the selection.
        QCOMPARE(chosen.last(), QVariant(QStringLiteral("q")));
    }

    void dropdownDisabledOrUnmatched()
    {
        // Either a missing callback or an empty list is enough to turn the dropdown off.
        CompactDropdown noCallback(items(), QVariant(QStringLiteral("a")), nullptr);
        CompactDropdown noItems({}, std::nullopt, [](const QVariant &) {});
        for (auto *dropdown : {&noCallback, &noItems}) {
            QVERIFY(!dropdown->isActive());
            QVERIFY(!dropdown->isEnabled());
            // Opening is asked for directly here, past the disabled state that would stop a key or
            // click.
            dropdown->openMenu();
            QVERIFY(!dropdown->menu());
        }
        CompactDropdown unmatched(
            items(), QVariant(QStringLiteral("zzz")), [](const QVariant &) {});
        QCOMPARE(unmatched.selectedIndex(), -1);
        // The lower bound is the button's width less 16, never under 0; the upper one is 280 or
        // the lower bound if that is greater. So 100 gives 84 to 280, 400 gives 384 for both, and
        // 10 gives 0 rather than -6.
        QCOMPARE(CompactDropdown::menuWidthRange(100), std::make_pair(84, 280));
        QCOMPARE(CompactDropdown::menuWidthRange(400), std::make_pair(384, 384));
        QCOMPARE(CompactDropdown::menuWidthRange(10), std::make_pair(0, 280));
    }

    void quoteStripFitsOrScrolls_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("cellWidth");
        QTest::newRow("one cell stretches") << 1 << 300 << false << 300;
        // Nine cells of 96 and eight gaps of 1 make 864 + 8 = 872. One pixel less and the strip
        // scrolls, with the cells kept at 96 instead of squeezed.
        QTest::newRow("nine fit exactly") << 9 << 872 << false << 96;
        QTest::newRow("nine one short") << 9 << 871 << true << 96;
    }
    void quoteStripFitsOrScrolls()
    {
        QFETCH(int, cells);
        QFETCH(int, innerWidth);
        QFETCH(bool, scrolls);
        QFETCH(int, cellWidth);
        QList<QuoteCell> list;
        for (int i = 0; i < cells; ++i)
            list << QuoteCell {
                QStringLiteral("c%1").arg(i), QStringLiteral("Mkt cap"), QStringLiteral("1.2T")};
        QuoteStrip strip(list);
        // The strip is 2 larger than its inner area each way: a height of 38 leaves the 36 checked
        // for the cell.
        strip.resize(innerWidth + 2, 38);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QCOMPARE(strip.scrolls(), scrolls);
        auto *first = strip.findChild<QWidget *>(QStringLiteral("quote-cell-c0"));
        QVERIFY(first);
        QCOMPARE(first->width(), cellWidth);
        QCOMPARE(first->height(), 36);
        // The label is a cell's first text and its value the last. The capitals are in the text
        // itself, not just in how it is painted.
        QCOMPARE(first->findChildren<StyledText *>().first()->text(), QStringLiteral("MKT CAP"));
    }

    void quoteStripUpdatesCellsInPlace()
    {
        QuoteStrip strip(
            {{QStringLiteral("volume"), QStringLiteral("Volume"), QStringLiteral("1M")},
                {QStringLiteral("pe"), QStringLiteral("P/E"), QStringLiteral("20")}});
        auto *volume = strip.findChild<QWidget *>(QStringLiteral("quote-cell-volume"));
        strip.setCells(
            {{QStringLiteral("volume"), QStringLiteral("Volume"), QStringLiteral("2M")}});
        // The same widget must survive: cells are matched by key, so a new value changes the text
        // without rebuilding the cell.
        QCOMPARE(strip.findChild<QWidget *>(QStringLiteral("quote-cell-volume")), volume);
        // The dropped cell may go only when events next run, so its absence is waited for.
        QTRY_VERIFY(!strip.findChild<QWidget *>(QStringLiteral("quote-cell-pe")));
        QCOMPARE(volume->findChildren<StyledText *>().last()->text(), QStringLiteral("2M"));
    }
};

ORVEX_TEST_MAIN(TestCompactTable)
#include "tst_compact_table.moc"
