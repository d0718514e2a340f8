// moc cannot read the standard concepts header that this one pulls in.
#ifndef Q_MOC_RUN
#include "app/core/shared_result.h"
#endif
#include "app/panels/tables/metric_catalog_loader.h"
#include "app/panels/tables/panel_cell_view.h"
#include "app/panels/tables/panel_column_picker.h"
#include "app/panels/tables/panel_data_cell.h"
#include "app/panels/tables/panel_metric_grid.h"
#include "app/panels/tables/panel_screen_funnel.h"
#include "app/panels/tables/panel_table.h"
#include "app/panels/tables/panel_table_feed.h"
#include "app/panels/tables/panel_table_grid.h"
#include "app/panels/tables/panel_table_view.h"
#include "app/panels/tables/screen_funnel.h"
#include "app/shared/favorites_store.h"
#include "app/ui/display_mode.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/snack_bar.h"
#include "base/task_runner.h"
#include "sample_backend/sample_universe.h"
#include "tests/panels/tables/panel_tables_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace orvex;

namespace {

// Hosts a real table whose data comes from the sample backend but whose edits stop here: each
// batch of operations is recorded and its outcome held back. A test can look at what the table
// shows while a command is pending, then release it with `outcomeReady`. The workspace's document
// stays unchanged by these edits.
struct TableWidgetFixture : test::PanelTablesFixture {
    TableWidgetFixture()
    {
        host.resize(1000, 800);
        host.show();
        // Set before `table()` can build anything, since the table takes this scope in its
        // constructor. The callback holds `this`, so the fixture must stay where it was built.
        tableScope.runOperations = [this](QString, boost::json::array operations) {
            sentOperations.append(operations);
            return answer();
        };
    }
    // Commands still waiting for their outcome end with the test.
    ~TableWidgetFixture() { outcomeReady.setDone(); }
    // Reads `nextStatus` after the wait, so a test may choose the outcome up to the moment it
    // calls `setDone`.
    QCoro::Task<PanelCommandOutcome> answer()
    {
        co_await outcomeReady;
        PanelCommandOutcome outcome;
        outcome.status = nextStatus;
        co_return outcome;
    }
    // Builds the table on the first call and returns the same one afterwards. The host is its
    // parent and deletes it.
    PanelTable *table()
    {
        if (!_table) {
            // The last callback stands in for saving a file: it writes nothing, notes the name and
            // text, and answers with a path as if the save had worked.
            _table = new PanelTable(
                tableScope, screenTab(), widgetOf(screenTab(), "table"),
                [this](QString name, QString text) -> QCoro::Task<std::optional<QString>> {
                    saved.append({name, text});
                    co_return QStringLiteral("/tmp/") + name;
                },
                &host);
            _table->resize(980, 700);
            _table->show();
        }
        return _table;
    }
    // Needs both conditions: a table being refreshed is still current while it loads, and one that
    // failed to load has stopped loading without being current. Builds the table if no test has
    // asked for it yet.
    bool loaded()
    {
        return until([this] { return table()->feed().isCurrent() && !table()->feed().loading(); });
    }
    // Empty while there is no snack bar, so a test can wait for a message without checking for the
    // widget first.
    QString snackText() const
    {
        auto *bar = host.findChild<SnackBar *>();
        return bar ? bar->text() : QString();
    }

    QWidget host;
    // Initialised from the base's `scope()`, which is usable because the base is complete by then.
    // The constructor body adds the command callback to this copy.
    PanelsScope tableScope = scope();
    QList<boost::json::array> sentOperations;
    SharedResult<> outcomeReady;
    PanelOutcomeStatus nextStatus = PanelOutcomeStatus::applied;
    QList<std::pair<QString, QString>> saved;
    PanelTable *_table = nullptr;
};

// Throws when the text is not valid JSON or its top level is not an object, so a mistyped sample
// stops the test.
PanelTableCell cellFrom(const char *json)
{
    return PanelTableCell::fromJson(boost::json::parse(json).as_object());
}

// Appends once the catalog has arrived, so the length of `into` counts finished loads. Both
// arguments are references used across a suspension and must outlive the task.
QCoro::Task<> catalogInto(OrvexApi &api, QList<QList<PanelMetricEntry>> &into)
{
    QCoro::Task<QList<PanelMetricEntry>> loading = loadPanelMetricCatalog(api);
    into.append(co_await std::move(loading));
}

} // namespace

// Rules that are plain functions are checked with literal input. Behaviour of widgets is checked
// in a fresh `TableWidgetFixture`, so sent operations, selections and outcomes do not carry over
// from one test to another.
class PanelTableWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // The outcome travels as an int and is cast back to the enum in the test. `kept` tells whether
    // the local sort should survive that outcome.
    void aCommitShowsAtOnceAndFallsBackWhenNotApplied_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("applied") << int(PanelOutcomeStatus::applied) << true;
        QTest::newRow("conflict") << int(PanelOutcomeStatus::conflict) << false;
        QTest::newRow("failed") << int(PanelOutcomeStatus::failed) << false;
    }
    void aCommitShowsAtOnceAndFallsBackWhenNotApplied()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        TableWidgetFixture f;
        QVERIFY(f.loaded());
        PanelTable *table = f.table();
        f.nextStatus = PanelOutcomeStatus(status);
        // The stored widget sorts by two keys. With false as the second argument the new key
        // replaces them, which leaves one ascending sort by price.
        table->sortBy(QStringLiteral("price"), false);
        // Shown at once, sent as one update_table.
        QCOMPARE(
            table->effectiveConfig().sorts, QList<TableSort>({{"price", TableSortDirection::asc}}));
        QCOMPARE(f.sentOperations.size(), 1);
        const boost::json::object &operation = f.sentOperations[0][0].as_object();
        QCOMPARE(operation.at("op"), "update_table");
        QCOMPARE(operation.at("table").as_object().at("sorts").as_array().size(), std::size_t(1));
        // Lets the held command finish with the chosen status. The short wait gives the waiting
        // coroutine time to resume and the table time to react.
        f.outcomeReady.setDone();
        QTest::qWait(20);
        // An applied edit leaves the one local sort in place; after a conflict or a failure the
        // stored two are back.
        QCOMPARE(table->effectiveConfig().sorts.size() == 1, kept);
        // A changed widget drops what is pending.
        if (kept) {
            // Setting an equal widget is no change, so the local sort stays. The renamed one
            // differs, so the table drops the pending edit and shows the two sorts stored in the
            // widget, which never received this one.
            table->setWidget(f.widgetOf(f.screenTab(), "table"));
            QCOMPARE(table->effectiveConfig().sorts.size(), 1);
            boost::json::object raw = f.widgetOf(f.screenTab(), "table").json();
            raw["title"] = "Renamed";
            table->setWidget(PanelWidget::fromJson(raw));
            QCOMPARE(table->effectiveConfig().sorts.size(), 2);
        }
    }

    void columnMenuAndAddButton()
    {
        TableWidgetFixture f;
        PanelTable *table = f.table();
        // Joins the action names in menu order and marks a disabled one with "!", so one string
        // checks presence, order and state together.
        const auto actions = [table](const QString &id) {
            QStringList names;
            for (const PanelTable::MenuItem &item : table->columnMenu(id))
                names.append(item.action + (item.enabled ? "" : "!"));
            return names.join(u' ');
        };
        // The symbol column offers sorting alone; it can be neither moved nor removed. Price is
        // the first column that can move, so its step to the left is disabled, as is the step to
        // the right for the last column.
        QCOMPARE(actions("symbol"),
            "sortAscending sortDescending sortAscendingSecond sortDescendingSecond");
        QCOMPARE(actions("price"),
            "sortAscending sortDescending sortAscendingSecond "
            "sortDescendingSecond moveLeft! moveRight remove");
        QVERIFY(actions("market_cap").contains("removeSort"));
        QVERIFY(actions("company_sector").endsWith("moveRight! remove"));
        // 19 columns allow one more; 20 do not.
        auto *add = table->findChild<KitButton *>("panel-table-add-column");
        QVERIFY(add->isEnabled());
        // Fills up to 19 columns, naming each after the current count so that the ids differ: with
        // 12 columns the next is "m12".
        PanelTableConfig config = table->effectiveConfig();
        while (config.columns.size() < 19)
            config = addTableColumn(
                config, {QStringLiteral("m%1").arg(config.columns.size()), "M", {}, {}});
        // No outcome is released in this test, so the button follows the pending config. It is
        // looked up again after each commit, as the table may have built a new one.
        table->commit(config);
        QVERIFY(table->findChild<KitButton *>("panel-table-add-column")->isEnabled());
        table->commit(addTableColumn(config, {"last", "Last", {}, {}}));
        QTRY_VERIFY(!table->findChild<KitButton *>("panel-table-add-column")->isEnabled());
    }

    void selectionSurvivesARefreshAndFavoritesStopAtAFailure()
    {
        TableWidgetFixture f;
        // Listens to the store that belongs to this client, before anything is added.
        QSignalSpy savedFavorites(&FavoritesStore::of(*f.session.api), &FavoritesStore::saved);
        QVERIFY(f.loaded());
        PanelTable *table = f.table();
        const QList<PanelTableRow> rows = table->orderedRows();
        // A listed company, then a made-up one the favourites refuse, then any other.
        const auto &universe = sample::SampleUniverse::instance();
        // Relies on the sample rows holding a listed company, a made-up one somewhere after it,
        // and one more row behind that.
        qsizetype real = 0;
        while (!universe.company(rows[real].symbol))
            ++real;
        qsizetype made = real + 1;
        while (universe.company(rows[made].symbol))
            ++made;
        for (const qsizetype i : {real, made, made + 1})
            Q_EMIT table->grid()->rowToggled(rows[i].id);
        // Reloads the data with three rows selected; the selection goes by row id and so still
        // holds all three.
        table->feed().refresh();
        QVERIFY(f.loaded());
        QCOMPARE(table->selected().size(), 3);
        // Adds in row order: the listed company succeeds, the made-up one is refused, and the work
        // stops there. The message names what was added as well as the reason.
        table->addToFavorites();
        QTRY_VERIFY(!f.snackText().isEmpty());
        QCOMPARE(f.snackText(),
            QStringLiteral("Added %1; then it stopped: No company, fund or "
                           "commodity has that symbol.")
                .arg(rows[real].symbol));
        // Through the client's favourites: every view of them hears of the one added.
        QCOMPARE(savedFavorites.size(), 1);
        QCOMPARE(FavoritesStore::of(*f.session.api).isFavorite(rows[real].symbol), true);
        // One added symbol is named, several are counted, and an error with nothing added gives a
        // plain failure message.
        QCOMPARE(tableFavoritesMessage({"A"}, 1, std::nullopt), "A added to Favorites");
        QCOMPARE(
            tableFavoritesMessage({"A", "B"}, 2, std::nullopt), "2 companies added to Favorites");
        QCOMPARE(tableFavoritesMessage({}, 2, QStringLiteral("Offline.")),
            "Could not add to Favorites: Offline.");
        // Eleven is one over the limit, so the tooltip explains that the first ten are used.
        QCOMPARE(tableCompareTooltip(11),
            "A comparison holds 10 companies; the first 10 selected are compared.");
    }

    void controlEExportsOnlyWithFocus()
    {
        TableWidgetFixture f;
        QVERIFY(f.loaded());
        PanelTable *table = f.table();
        // The key event is sent straight to a table without focus, which must not export.
        QTest::keyClick(table, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(f.saved.isEmpty());
        // A click on the grid gives the focus to the table around it, and the shortcut works from
        // then on.
        QTest::mouseClick(table->grid(), Qt::LeftButton, {}, QPoint(200, 10));
        QTRY_VERIFY(table->hasFocus());
        // Shift or Alt held as well makes another shortcut, so neither press may export.
        QTest::keyClick(table, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(table, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.saved.isEmpty());
        QTest::keyClick(table, Qt::Key_E, Qt::ControlModifier);
        QTRY_COMPARE(f.saved.size(), 1);
        QCOMPARE(f.saved[0].first, "Matches.csv");
        // The text starts with a byte order mark, by which spreadsheet programs recognise the
        // encoding. The headers follow, each in quotes.
        QVERIFY(f.saved[0].second.startsWith(
            QChar(0xFEFF) + QStringLiteral("\"#\",\"Company\",\"Price\"")));
        QTRY_COMPARE(f.snackText(), "Exported 50 rows");
        QCOMPARE(tableExportMessage(1), "Exported 1 row");
    }

    void screenHeaderAndSummary()
    {
        TableWidgetFixture f;
        QVERIFY(f.loaded());
        // The funnel is awaited on its own, since `loaded()` speaks for the table's rows alone.
        QTRY_VERIFY(f.table()->funnel().has_value());
        QCOMPARE(f.table()->funnel()->universeCount, 500);
        QVERIFY(f.table()->findChild<QWidget *>("panel-table-funnel"));
        QVERIFY(f.table()->findChild<QWidget *>("panel-finra-notice"));
        PanelTableData data;
        data.total = 1;
        data.shown = 1;
        // The config names no limit, and the limit in the summary equals the rows shown: 1 here,
        // 50 below. The part "showing 50" appears once the data is truncated.
        PanelTableConfig config = PanelTableConfig::fromWidget(PanelWidget::fromJson(
            boost::json::parse(R"({"rows": {"kind": "screen"}})").as_object()));
        QCOMPARE(tableScreenSummary(config, data), "Screen · 1 match · limit 1");
        data.total = 1200;
        data.shown = 50;
        data.truncated = true;
        QCOMPARE(
            tableScreenSummary(config, data), "Screen · 1,200 matches · showing 50 · limit 50");
    }

    void cellDetailsAndTheirLink()
    {
        // Only a public http or https address with a host gets the button.
        QVERIFY(publicSourceUrl(QStringLiteral("http://filings.example.org/annual")));
        QVERIFY(publicSourceUrl(QStringLiteral("HTTPS://Filings.example.org/a%20b")));
        // Each address misses a condition: a scheme other than http or https, no host between the
        // slashes, no text at all, or no colon and thus no scheme.
        for (const char *refused : {"javascript:alert(document.cookie)", "https:///annual",
                 "file:///etc/passwd", "mailto:ir@example.org", "", "http//missing"})
            QVERIFY2(!publicSourceUrl(QString::fromLatin1(refused)), refused);
        // The card stays 16 px smaller than the window in both directions and at most 320 wide:
        // 300 × 200 gives 284 × 184, and 1400 × 900 gives 320 × 884. For 10 × 10 the result would
        // be negative and is held at 0.
        QCOMPARE(panelCellDetailsMaxSize({300, 200}), QSize(284, 184));
        QCOMPARE(panelCellDetailsMaxSize({1400, 900}), QSize(320, 884));
        QCOMPARE(panelCellDetailsMaxSize({10, 10}), QSize(0, 0));

        const PanelTableColumn column {"pe", "P/E", "number", "multiple", {}, std::nullopt};
        // The cell has a value but is marked stale and carries no time. The value still shows,
        // italic and muted, and the details end with "Time unavailable".
        PanelTableCell stale = cellFrom(R"({"value": 14.2, "status": "stale",
            "source": "get_key_metrics", "period": "TTM", "currency": "USD"})");
        stale.url = QStringLiteral("https://filings.example.org/x");
        const PanelCellLook look = panelCellLook(&stale, column, TableSignColors::all, nullptr);
        QVERIFY(look.italic);
        QCOMPARE(look.tone, PanelCellLook::Tone::muted);
        QCOMPARE(look.accessibleName, "P/E: 14.2×. Delayed data. Show source details");
        QCOMPARE(look.tooltip, "14.2× · Delayed data · Key metrics · TTM");
        QCOMPARE(panelCellDetailsTitle(&stale), "Delayed data");
        QCOMPARE(panelCellDetailLines(&stale, column),
            QStringList(
                {"P/E: 14.2×", "Key metrics", "Period: TTM", "Currency: USD", "Time unavailable"}));
        QCOMPARE(panelCellLook(nullptr, column, TableSignColors::all, nullptr).tooltip,
            "Data unavailable");

        // The button goes through the confirming opener, never straight to the system.
        QWidget window;
        window.resize(300, 400);
        window.show();
        QStringList opened;
        // The callback only records the address, so the click below opens no browser. The window
        // is 300 wide, which bounds the card at 300 − 16 = 284.
        PanelCellPopover *popover = showPanelCellDetails(&window,
            QRect(window.mapToGlobal(QPoint(200, 40)), QSize(90, 40)), &stale, column,
            [&opened](const QString &address) { opened.append(address); });
        QVERIFY(popover->card()->width() <= 284);
        auto *open = popover->findChild<KitButton *>("panel-cell-open-source");
        QVERIFY(open);
        open->click();
        QCOMPARE(opened, QStringList({"https://filings.example.org/x"}));
        // The address comes with the cell's data, so it has to pass the same test as above. A
        // script address gets no button at all.
        const PanelTableCell scripted
            = cellFrom("{\"value\": 1, \"url\": \"javascript:alert(1)\"}");
        PanelCellPopover *other
            = showPanelCellDetails(&window, QRect(window.mapToGlobal(QPoint(0, 0)), QSize(10, 10)),
                &scripted, column, [&opened](const QString &address) { opened.append(address); });
        QVERIFY(!other->findChild<KitButton *>("panel-cell-open-source"));
    }

    void metricGridTiles()
    {
        TableWidgetFixture f;
        const PanelWidget gridWidget = f.widgetOf(f.researchTab(), "metric_grid");
        QCOMPARE(MetricGridSlots::of(gridWidget).emptyTiles, 1);
        QCOMPARE(metricGridSummary(3, 1), "3 companies · 1 empty tile");
        QCOMPARE(metricGridSummary(1, 0), "1 company");
        // Writes the result as columns, tiles and empty tiles, so each case reads as one string.
        const auto slotsOf = [](const char *json) {
            const MetricGridSlots s
                = MetricGridSlots::of(PanelWidget::fromJson(boost::json::parse(json).as_object()));
            return QStringLiteral("%1/%2/%3").arg(s.columns).arg(s.tiles).arg(s.emptyTiles);
        };
        // Five symbols do not fit the 2 × 2 layout, yet all five get a tile and none is empty.
        // Zero columns and rows still give one column and a tile for the single symbol.
        QCOMPARE(
            slotsOf(R"({"symbols": ["A","B","C","D","E"], "columns": 2, "rows": 2})"), "2/5/0");
        QCOMPARE(slotsOf(R"({"symbols": ["A"], "columns": 0, "rows": 0})"), "1/1/0");
        // Without column details from the server the label is made from the id, with spaces for
        // the underscores.
        QCOMPARE(
            metricGridColumns({"free_cash_flow"}, std::nullopt).first().label, "free cash flow");
        // Another order of the same symbols is another query.
        QVERIFY(metricGridQueryKey(PanelWidget::fromJson(
                    boost::json::parse(R"({"symbols": ["A","B"]})").as_object()))
            != metricGridQueryKey(PanelWidget::fromJson(
                boost::json::parse(R"({"symbols": ["B","A"]})").as_object())));

        // A child of the host but on the stack. It is declared after the fixture, so it is
        // destroyed first and leaves the host's children before the host goes.
        PanelMetricGrid grid(f.tableScope, f.researchTab(), gridWidget, &f.host);
        grid.resize(600, 500);
        grid.show();
        QVERIFY(f.until([&] { return grid.feed().isCurrent(); }));
        QTRY_VERIFY(grid.findChild<QWidget *>("panel-grid-tile-empty-1"));
        QVERIFY(grid.findChild<QWidget *>("panel-grid-cell-EMBR-pe_ratio"));
    }

    void pickerRanksSharesItsCatalogAndWraps()
    {
        const QList<PanelMetricEntry> catalog {{"gpm", "Gross profit margin", "P", {}},
            {"alias", "Quality", "S", {"gross and margin mix"}}, {"gm", "Gross margin", "P", {}},
            {"one", "Grossmarginal", "P", {}}, {"roic", "ROIC", "P", {"@return on capital"}}};
        const auto ids = [](const QList<PanelMetricEntry> &entries) {
            QStringList out;
            for (const PanelMetricEntry &entry : entries)
                out.append(entry.id);
            return out.join(u' ');
        };
        // The exact name comes first, then the name that holds both words, then the entry that
        // holds them only in an alias. "Grossmarginal" is left out, since "margin" merely appears
        // inside its single word.
        QCOMPARE(ids(matchingMetrics(catalog, "gross margin")), "gm gpm alias");
        QCOMPARE(ids(matchingMetrics(catalog, "@Return on")), "roic");
        QCOMPARE(ids(matchingMetrics(catalog, "gross marg inal")), "");
        // An empty query lists everything except the entries for which the predicate answers true.
        QCOMPARE(ids(pickerMetrics(catalog, "", [](const QString &id) { return id == "gpm"; })),
            "alias gm one roic");

        TableWidgetFixture f;
        QList<QList<PanelMetricEntry>> answers;
        // Starts the second load before the first has answered. Both callers get the catalog,
        // while the backend sees a single request.
        for (int i = 0; i < 2; ++i)
            spawn(&f.host, catalogInto(*f.session.api, answers), ignoreFailure);
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(f.count("metrics"), 1);
        QVERIFY(answers[0].size() > 100);

        PanelColumnPicker picker(*f.session.api, [](const QString &id) { return id == "price"; });
        // With an empty query and price excluded the picker offers 8 options and highlights the
        // first. Up wraps from 0 to 7, and Down from 7 back to 0.
        QTRY_COMPARE(picker.options().size(), 8);
        QCOMPARE(picker.options().first().id, "price_change");
        QTest::keyClick(picker.query(), Qt::Key_Up);
        QCOMPARE(picker.highlight(), 7);
        QTest::keyClick(picker.query(), Qt::Key_Down);
        QCOMPARE(picker.highlight(), 0);
        // Nothing matches, so the arrow key has nowhere to go: the highlight stays at 0 and the
        // empty notice shows.
        picker.query()->setText("zzzz");
        QTest::keyClick(picker.query(), Qt::Key_Down);
        QCOMPARE(picker.highlight(), 0);
        QVERIFY(picker.findChild<QWidget *>("panel-column-empty"));
        picker.query()->setText("roic");
        // The spy is in place before Return is pressed, so it catches the signal. The picked entry
        // can be read from the picker afterwards.
        QSignalSpy finished(&picker, &PanelColumnPicker::finished);
        QTest::keyClick(picker.query(), Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(picker.picked()->id, "roic");
    }

    // Not a check: the screen table sorted by two keys with its funnel, a stale column and 11
    // rows selected; a cell's details; the picker with a query; the grid with an empty tile;
    // the screen definition's strip; in both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("panel-tables")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            const test::PictureDisplayMode palette(mode);
            const QString name = displayModeName(mode);
            TableWidgetFixture f;
            f.host.resize(1240, 1000);
            // The panel's own surface, as the page's frames paint it.
            QPalette surfaced = f.host.palette();
            surfaced.setColor(QPalette::Window, surface());
            f.host.setPalette(surfaced);
            // Without this the host would not paint the window colour set above behind its
            // children.
            f.host.setAutoFillBackground(true);
            // The layout takes ownership of the strip's placement and overrides the size that the
            // fixture gave the table. The strip is built without a parent and gets the host as its
            // parent when added.
            auto *column = new QVBoxLayout(&f.host);
            auto *definition = new PanelScreenDefinition(
                f.tableScope, f.screenTab(), f.widgetOf(f.screenTab(), "screen_definition"));
            column->addWidget(definition);
            PanelTable *table = f.table();
            column->addWidget(table, 1);
            QVERIFY(f.loaded());
            // The table and the strip each show a funnel, so both must have one before the picture
            // is taken.
            QTRY_VERIFY(table->funnel().has_value() && definition->funnel().has_value());
            const QList<PanelTableRow> rows = table->orderedRows();
            // One row more than a comparison holds, so the picture shows the table over that
            // limit.
            for (int i = 0; i < 11; ++i)
                Q_EMIT table->grid()->rowToggled(rows[i].id);
            table->grid()->scrollBar()->setValue(table->grid()->scrollBar()->maximum() / 2);
            QTest::qWait(50);
            QVERIFY(f.host.grab().save(folder + QStringLiteral("screen-table-%1.png").arg(name)));
            // Row 0 and column 4 have to match the cell and the column handed to the popover
            // below: index 4 of the resolved columns is expected to be the dividend yield.
            const QRect cell = table->grid()->cellRect(0, 4);
            PanelCellPopover *details = showPanelCellDetails(table->grid(),
                QRect(table->grid()->mapToGlobal(cell.topLeft()), cell.size()),
                rows[0].cell(QStringLiteral("dividend_yield")),
                resolvedTableColumns(table->effectiveConfig(), table->feed().data())[4], {});
            QTest::qWait(50);
            QVERIFY(f.host.grab().save(folder + QStringLiteral("cell-details-%1.png").arg(name)));
            // Removed by hand, so that it is gone before the fixture's widgets are torn down.
            delete details;

            PanelColumnPicker picker(
                *f.session.api, [](const QString &id) { return id == "price"; });
            picker.resize(440, 420);
            picker.query()->setText(QStringLiteral("margin"));
            QTRY_VERIFY(!picker.options().isEmpty());
            QVERIFY(picker.grab().save(folder + QStringLiteral("column-picker-%1.png").arg(name)));

            // A separate window for the grid, declared after the fixture, so the grid is destroyed
            // while the scope it was given still exists.
            QWidget gridHost;
            gridHost.setPalette(surfaced);
            gridHost.setAutoFillBackground(true);
            gridHost.resize(620, 360);
            auto *gridColumn = new QVBoxLayout(&gridHost);
            auto *grid = new PanelMetricGrid(
                f.tableScope, f.researchTab(), f.widgetOf(f.researchTab(), "metric_grid"));
            gridColumn->addWidget(grid);
            gridHost.show();
            QVERIFY(f.until([&] { return grid->feed().isCurrent(); }));
            QTest::qWait(50);
            QVERIFY(gridHost.grab().save(folder + QStringLiteral("metric-grid-%1.png").arg(name)));
        }
    }

    void funnelRules()
    {
        // Wraps a list of widgets in the smallest document that makes a tab, so each case states
        // only the widgets it is about.
        const auto definitionTab = [](const char *widgets) {
            const auto json = std::make_shared<boost::json::object>(boost::json::parse(
                (QByteArray("{\"id\": \"t\", \"document\": {\"widgets\": ") + widgets + "}}")
                    .constData())
                                                                        .as_object());
            return PanelTab::fromJson(json);
        };
        const PanelTabRef tab = definitionTab(R"([
            {"id": "a", "type": "screen_definition", "filters": {"sector": " technology ", "x": [" A "]}},
            {"id": "b", "type": "screen_definition", "filters": {"sector": "Technology", "x": ["A"]}}])");
        const auto find = [&tab](const char *filters) {
            const auto found = screenDefinitionFor(tab, boost::json::parse(filters).as_object());
            return found ? found->id() : QString();
        };
        // Both definitions fit this query and the first one wins. Plain text is compared without
        // regard to case or outer spaces, so " technology " equals "TECHNOLOGY".
        QCOMPARE(find(R"({"sector": "TECHNOLOGY", "x": ["A"]})"), "a");
        // Entries of a list are trimmed too, but their case counts: "a" does not find "A". A query
        // that leaves out one of the filters finds nothing either.
        QCOMPARE(find(R"({"sector": "Technology", "x": ["a"]})"), "");
        QCOMPARE(find(R"({"sector": "Technology"})"), "");
        QVERIFY(!screenDefinitionFor(nullptr, {}));

        // 3 of 1000 is 0.3 %, which would round to 0, but a step that some company passes shows at
        // least 1. 996 of 1000 is 99.6 % and rounds to 100, and a total of 0 gives 0 in place of a
        // division.
        QCOMPARE(screenStepPercent(3, 1000), 1);
        QCOMPARE(screenStepPercent(0, 1000), 0);
        QCOMPARE(screenStepPercent(996, 1000), 100);
        QCOMPARE(screenStepPercent(5, 0), 0);
        // The input is partly malformed: the text among the steps is skipped, which leaves one
        // step, and a kind that is not text becomes "Fact".
        ScreenFunnel funnel
            = ScreenFunnel::fromJson(boost::json::parse(R"({"universe": {"count": 500},
            "steps": [{"words": "a", "cumulative": 4}, "skip"], "matches": 1, "kind": 3})")
                                         .as_object());
        QCOMPARE(funnel.kind, "Fact");
        QCOMPARE(screenResultLine(funnel), "1 of 500 companies passes every filter.");
        // The last step leaves 4 companies while 1 matches, so the chip has something to add.
        // Further down both are 0 and it goes away.
        QVERIFY(funnel.showsMatchChip());
        QCOMPARE(screenFunnelAccessibleName(funnel), "Screen funnel: 500 to 4 to 1");
        // Covers the wording at the edges: a universe of one takes the singular, and no matches
        // gives a sentence without numbers.
        funnel.universeCount = 1;
        QCOMPARE(screenResultLine(funnel), "1 of 1 company passes every filter.");
        funnel.matches = 0;
        QCOMPARE(screenResultLine(funnel), "No company passes every filter.");
        funnel.steps[0].cumulative = 0;
        QVERIFY(!funnel.showsMatchChip());
        QCOMPARE(screenFunnelCaption(funnel, 50, 130), "Fact · showing 50 of 130");
    }
};

ORVEX_TEST_MAIN(PanelTableWidgetsTest)
#include "tst_panel_table_widgets.moc"
