/*
 * Checks the admin table and filter bar without a backend: the column width arithmetic, the footer
 * texts, the table's loading and failure states, and the pause before a typed search is reported.
 * The first two are data-driven, with each _data() slot filling the rows that the slot of the same
 * name fetches. The table test passes one state after another to the same table and looks for
 * widgets by object name. The filter test moves a manual clock, so its pauses take no real time
 * and are exact to the millisecond.
 */
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/kit/admin_filter_bar.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <numeric>

using namespace orvex;

// Lets addColumn() and QFETCH carry these types; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(orvex::AdminPagination)
Q_DECLARE_METATYPE(QList<orvex::AdminColumnSize>)

namespace {

using Sizes = QList<AdminColumnSize>;

// Makes one column per size, each cell showing its row number, with a footer that has paging and a
// size choice. The parent owns the table.
AdminDataTable *tableOf(const Sizes &sizes, QWidget *parent)
{
    QList<AdminColumn> columns;
    for (const AdminColumnSize &size : sizes)
        columns.append({QStringLiteral("C"), size, [](int row) {
                            return new StyledText(QString::number(row), {13, 400}, &ink);
                        }});
    return new AdminDataTable(columns,
        {.rowHeight = 44,
            .emptyTitle = QStringLiteral("None"),
            .pageable = true,
            .sizeChoosable = true},
        parent);
}

// Returns "missing" for an absent text, so a comparison fails with a readable value instead of
// crashing on a null pointer.
QString textOf(QWidget *root, const char *key)
{
    auto *text = root->findChild<StyledText *>(QLatin1String(key));
    return text ? text->text() : QStringLiteral("missing");
}

} // namespace

class AdminTableTest : public QObject {
    Q_OBJECT

private slots:
    void columnWidths_data()
    {
        QTest::addColumn<Sizes>("columns");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::addColumn<bool>("scrolls");
        // The widths start at 300, 120 and 100, which leaves 500 of 1020. That is shared 3 to 2
        // between the flexible columns: 300 + 300 = 600 and 120 + 200 = 320, while the fixed one
        // stays at 100.
        QTest::newRow("spare shared by flex, fixed stays")
            << Sizes {{3, std::nullopt, 300}, {2, std::nullopt, 120}, {1, 100, std::nullopt}}
            << qreal(1020) << QList<qreal> {600, 320, 100} << false;
        // 300 + 150 = 450 doesn't fit into 400; columns are not squeezed below their base, so the
        // table scrolls.
        QTest::newRow("too narrow keeps the bases")
            << Sizes {{1, std::nullopt, 300}, {1, 150, std::nullopt}} << qreal(400)
            << QList<qreal> {300, 150} << true;
        // An excess of 0.5 is tolerated, so fractions of a pixel bring up no scrolling.
        QTest::newRow("half a pixel over does not scroll")
            << Sizes {{1, 100.5, std::nullopt}} << qreal(100) << QList<qreal> {100.5} << false;
        QTest::newRow("no sizes start at 96")
            << Sizes {{1, std::nullopt, std::nullopt}} << qreal(50) << QList<qreal> {96} << true;
        // Without a flexible column the remaining 330 stay unused.
        QTest::newRow("all fixed") << Sizes {{1, 80, std::nullopt}, {1, 90, std::nullopt}}
                                   << qreal(500) << QList<qreal> {80, 90} << false;
    }

    void columnWidths()
    {
        QFETCH(Sizes, columns);
        QFETCH(qreal, available);
        QFETCH(QList<qreal>, widths);
        QFETCH(bool, scrolls);
        const QList<qreal> got = adminColumnWidths(columns, available);
        QCOMPARE(got, widths);
        // The sum starts from qreal(0); an int start value would cut 100.5 down to 100.
        QCOMPARE(adminTableScrolls(std::accumulate(got.begin(), got.end(), qreal(0)), available),
            scrolls);
    }

    void footerTexts_data()
    {
        QTest::addColumn<AdminPagination>("paging");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("next");
        // No rows still count as one page, so the text never reads "of 0".
        QTest::newRow("nothing") << AdminPagination {1, 25, 0, {}} << "0 rows"
                                 << "Page 1 of 1" << false;
        // Page 5 starts at 4 * 25 + 1 = 101 and its end is capped at the total, not at 125.
        QTest::newRow("last partial page") << AdminPagination {5, 25, 101, {}} << "101–101 of 101"
                                           << "Page 5 of 5" << false;
        // Page 41 covers 40 * 25 + 1 = 1001 to 41 * 25 = 1025, and 12345 / 25 = 493.8 rounds up to
        // 494 pages.
        QTest::newRow("separators")
            << AdminPagination {41, 25, 12345, {}} << "1,001–1,025 of 12,345"
            << "Page 41 of 494" << true;
    }

    void footerTexts()
    {
        QFETCH(AdminPagination, paging);
        QFETCH(QString, range);
        QFETCH(QString, page);
        QFETCH(bool, next);
        QCOMPARE(paging.rangeText(), range);
        QCOMPARE(paging.pageText(), page);
        QCOMPARE(paging.hasNext(), next);
    }

    // The table's own states: a size off the list, a reload over rows, and a failure without
    // its footer.
    void states()
    {
        QWidget window;
        window.resize(700, 500);
        AdminDataTable *table = tableOf({{1, std::nullopt, 200}, {1, 120, std::nullopt}}, &window);
        table->resize(700, 500);
        window.show();
        // A page size of 30 is not among the choices, so the drop-down selects nothing (-1), while
        // the range text still counts with 30.
        table->setState(
            {.rowCount = 30, .pagination = AdminPagination {1, 30, 240, {25, 50, 100}}});
        auto *sizes = table->findChild<CompactDropdown *>(QStringLiteral("admin-table-page-size"));
        QVERIFY(sizes);
        QCOMPARE(sizes->selectedIndex(), -1);
        QCOMPARE(textOf(table, "admin-table-range"), QStringLiteral("1–30 of 240"));
        QVERIFY(table->findChild<QWidget *>(QStringLiteral("admin-table-row-0")));
        // Rows come into being as they scroll into view, not all at once.
        QVERIFY(table->builtRows() < 30);

        // Loading with rows present keeps them in view and adds a refreshing mark.
        table->setState({.rowCount = 30,
            .loading = true,
            .pagination = AdminPagination {1, 30, 240, {25, 50, 100}}});
        QVERIFY(table->findChild<QWidget *>(QStringLiteral("admin-table-refreshing")));
        QVERIFY(table->findChild<QWidget *>(QStringLiteral("admin-table-row-0")));

        // Each state replaces the one before: fields not named here fall back to their defaults,
        // so the rows are gone and the full loading view takes over.
        table->setState({.loading = true});
        // No event loop runs between setState() and this check, so a widget merely scheduled with
        // deleteLater() would still be found.
        QVERIFY(!table->findChild<QWidget *>(QStringLiteral("admin-table-refreshing")));
        QVERIFY(table->findChild<QWidget *>(QStringLiteral("admin-table-loading")));

        // The pagination is passed on purpose: the error alone has to keep the footer away.
        table->setState({.error = QStringLiteral("Busy."),
            .pagination = AdminPagination {1, 25, 240, {25, 50, 100}}});
        QVERIFY(!table->findChild<QWidget *>(QStringLiteral("admin-table-footer")));
    }

    void filterDebounce()
    {
        // Time moves only through advance(), so a pause can be stopped one millisecond short.
        ManualClock clock;
        AdminFilterBar bar(clock, QStringLiteral("Search"));
        QSignalSpy applied(&bar, &AdminFilterBar::searchChanged);
        auto *reset = bar.findChild<QAbstractButton *>(QStringLiteral("admin-filter-reset"));
        QVERIFY(!reset->isEnabled());

        // Two letters typed and taken back within the pause report nothing.
        QTest::keyClicks(bar.field(), QStringLiteral("ab"));
        QVERIFY(reset->isEnabled());
        // The 200 ms don't count towards the pause, as the deletions that follow start it anew.
        clock.advance(Millis(200));
        QTest::keyClick(bar.field(), Qt::Key_Backspace);
        QTest::keyClick(bar.field(), Qt::Key_Backspace);
        clock.advance(Millis(349));
        QCOMPARE(applied.size(), 0);
        // This completes the 350 ms, but the field is empty again, just as when last reported, so
        // no signal follows.
        clock.advance(Millis(1));
        QCOMPARE(applied.size(), 0);

        // The text is reported once for the whole run of keys and with its outer spaces trimmed.
        QTest::keyClicks(bar.field(), QStringLiteral("  ada "));
        clock.advance(Millis(350));
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.last().first().toString(), QStringLiteral("ada"));

        // Reset reports the empty search at once, without waiting for the clock.
        reset->click();
        QCOMPARE(applied.size(), 2);
        QCOMPARE(applied.last().first().toString(), QString());
        QVERIFY(!reset->isEnabled());
        // Reset with only typing pending reports nothing.
        QTest::keyClicks(bar.field(), QStringLiteral("x"));
        // The last reported search was already empty, so clearing "x" changes nothing; the second
        // that follows shows that the pending pause reports nothing either.
        reset->click();
        clock.advance(Millis(1000));
        QCOMPARE(applied.size(), 2);
    }
};

ORVEX_TEST_MAIN(AdminTableTest)
#include "tst_admin_table.moc"
