/*
 * Checks when a table feed sends requests and what it does with the answers. Each test attaches a
 * feed to the sample backend, moves the fixture's clock or calls the feed directly, and compares
 * the requests the backend received with the state the feed shows. Periodic timers run only in
 * tests that hold the `periodicTimersOn` guard; in the others a request comes from attaching,
 * fetching, updating or refreshing. Since a missing request cannot be waited for, such checks
 * pause briefly in real time before they count.
 */
#include "app/panels/tables/panel_table_feed.h"
#include "app/panels/tables/table_config.h"
#include "sample_backend/panels_table_data.h"
#include "tests/panels/tables/panel_tables_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;

namespace {

struct TableFeedFixture : test::PanelTablesFixture {
    // Derives the query key and the quote columns from the widget's stored config, so the feed
    // starts with the query that widget describes. With `sendMode` false its requests carry no
    // mode, which `modes()` reports as "".
    std::unique_ptr<PanelTableFeed> feedOf(const PanelTabRef &of, const QString &type,
        bool sendMode = true, std::function<void()> onFullLoaded = {})
    {
        const PanelTableConfig config = PanelTableConfig::fromWidget(widgetOf(of, type));
        return std::make_unique<PanelTableFeed>(*session.api, clock, of->id(),
            widgetOf(of, type).id(), visibility,
            PanelTableFeed::Options {.fullInterval = Millis(300'000),
                .queryKey = config.queryKey(),
                .quoteColumnIds = tableQuoteColumnIds(config.columns),
                .sendMode = sendMode,
                .onFullLoaded = std::move(onFullLoaded)});
    }
    QString screenPath() const { return dataPath(screenTab(), QStringLiteral("table")); }
    // The requests to the screen table so far, as "<full> full, <quotes> quotes": requests sent
    // together may reach the server in either order.
    QString tally() const
    {
        const QStringList sent = modes(screenPath());
        return QStringLiteral("%1 full, %2 quotes")
            .arg(sent.count(QStringLiteral("full")))
            .arg(sent.count(QStringLiteral("quotes")));
    }
};

} // namespace

class PanelTableFeedTest : public QObject {
    Q_OBJECT
private slots:
    void startsAtOnceThenPollsQuotesAndPendingOwnership()
    {
        // Declared before the fixture and the feed, so test binding returns only after both are
        // destroyed.
        const auto timers = test::periodicTimersOn();
        TableFeedFixture f;
        int fullLoads = 0;
        auto feed = f.feedOf(f.screenTab(), "table", true, [&fullLoads] { ++fullLoads; });
        QSignalSpy changed(feed.get(), &PanelTableFeed::changed);
        feed->attach();
        // The first request and its loading notice come before attach returns.
        QVERIFY(feed->loading());
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.until([&] { return feed->isCurrent() && !feed->loading(); }));
        QCOMPARE(fullLoads, 1);
        QCOMPARE(feed->data()->rows.size(), 50);
        // Ownership is pending for the first two loads: a full load follows after 15 s.
        QVERIFY(feed->ownershipPending());
        // One step of the quote interval brings a quotes request and, while ownership is pending,
        // a full load as well: 1 full becomes 2 full and 1 quotes, then 3 full and 2 quotes. After
        // the third full load nothing is pending, so the last step adds quotes alone.
        f.clock.advance(PanelTableFeed::kQuoteInterval);
        QVERIFY(f.until([&] { return fullLoads == 2 && !feed->loading(); }));
        QTRY_COMPARE(f.tally(), "2 full, 1 quotes");
        f.clock.advance(PanelTableFeed::kQuoteInterval);
        QVERIFY(f.until([&] { return fullLoads == 3 && !feed->loading(); }));
        QVERIFY(!feed->ownershipPending());
        QTRY_COMPARE(f.tally(), "3 full, 2 quotes");
        f.clock.advance(PanelTableFeed::kQuoteInterval);
        QTRY_COMPARE(f.tally(), "3 full, 3 quotes");
        QCOMPARE(fullLoads, 3);

        // Hidden: nothing more; shown again: a full load at once.
        f.visibility.setPageVisible(false);
        // Twice the full interval of 300,000 ms, so both timers would have fired had the page been
        // showing. The short real wait gives a stray request time to reach the backend.
        f.clock.advance(Millis(600'000));
        QTest::qWait(50);
        QCOMPARE(f.tally(), "3 full, 3 quotes");
        f.visibility.setPageVisible(true);
        QVERIFY(feed->loading());
        QTRY_COMPARE(f.tally(), "4 full, 3 quotes");
    }

    void gridsNameNoModeAndRunOnlyTheFullTimer()
    {
        const auto timers = test::periodicTimersOn();
        TableFeedFixture f;
        auto feed = f.feedOf(f.researchTab(), "metric_grid", false);
        feed->attach();
        const QString path = f.dataPath(f.researchTab(), "metric_grid");
        QVERIFY(f.until([&] { return feed->isCurrent(); }));
        // One second short of the 300,000 ms interval there is still just the first request, so no
        // quotes timer is running. The remaining 1,000 ms bring the second.
        f.clock.advance(Millis(299'000));
        QTest::qWait(50);
        QCOMPARE(f.modes(path), QStringList({""}));
        f.clock.advance(Millis(1'000));
        QTRY_COMPARE(f.modes(path), QStringList({"", ""}));
    }

    void answersOfAnOldQueryAreDropped()
    {
        TableFeedFixture f;
        auto feed = f.feedOf(f.screenTab(), "table");
        feed->attach();
        QVERIFY(f.until([&] { return feed->isCurrent() && !feed->loading(); }));

        // A slow full answer after a configuration change; a quotes answer of the old query
        // in flight at the same time.
        f.session.backend.injectFault(
            f.screenPath(), {.kind = sample::Fault::Kind::Delay, .delayMs = 200});
        feed->fetch(TableDataMode::quotes);
        // A new key starts a full load at once. The feed is loading and no longer current until an
        // answer to that key arrives.
        feed->update(QStringLiteral("another key"), {QStringLiteral("price")});
        QVERIFY(!feed->isCurrent());
        QVERIFY(feed->loading());
        // Quotes wait for the new query's full load.
        feed->fetch(TableDataMode::quotes);
        QTRY_COMPARE(f.tally(), "2 full, 1 quotes");
        // What the table sees from here on: the older answers land without a trace.
        QList<std::pair<bool, bool>> seen;
        // Connected only now, so the list starts with the third key and holds nothing from the
        // earlier loads.
        connect(feed.get(), &PanelTableFeed::changed, feed.get(), [&] {
            seen.append({feed->loading(), feed->isCurrent()});
        });
        feed->update(QStringLiteral("a third key"), {QStringLiteral("price")});
        QTRY_COMPARE(f.tally(), "3 full, 1 quotes");
        QVERIFY(f.until([&] { return feed->isCurrent() && !feed->loading(); }));
        // Longer than the 200 ms delay, so a late answer to an older key would have landed and
        // added an entry to the list.
        QTest::qWait(300);
        // As loading and current: the new load starts, its data arrives while loading is still
        // set, then loading ends.
        const QList<std::pair<bool, bool>> expected {{true, false}, {true, true}, {false, true}};
        QCOMPARE(seen, expected);
    }

    void failuresMarkTheDataStale()
    {
        TableFeedFixture f;
        // Fails one full load, so the first attempt leaves an error and no data, and the refresh
        // below succeeds and clears the error.
        sample::SamplePanelTables::of(f.session.backend).failFullLoads(1);
        auto feed = f.feedOf(f.screenTab(), "table");
        feed->attach();
        QVERIFY(f.until([&] { return !feed->loading(); }));
        QVERIFY(!feed->data());
        QCOMPARE(feed->error()->message, "Table data is being recomputed. Try again in a minute.");
        feed->refresh();
        QVERIFY(f.until([&] { return feed->isCurrent() && !feed->loading(); }));
        QVERIFY(!feed->error());

        // The path names the quotes mode, so full loads are untouched. The failure's sentence is
        // blank, and the feed shows its own message in its place.
        f.session.backend.injectFault(f.screenPath() + "?mode=quotes",
            {.kind = sample::Fault::Kind::Fail, .status = 502, .sentence = " "});
        feed->fetch(TableDataMode::quotes);
        QVERIFY(f.until([&] { return feed->error().has_value(); }));
        QCOMPARE(feed->error()->mode, TableDataMode::quotes);
        QCOMPARE(feed->error()->message, "Table data could not be refreshed.");
        // Failed quotes keep the loaded rows and mark what quotes would have renewed: the price
        // turns stale, while the P/E ratio from the full load stays ok.
        QCOMPARE(feed->data()->status, "stale");
        QCOMPARE(feed->data()->rows[3].cell("price")->status, "stale");
        QCOMPARE(feed->data()->rows[3].cell("pe_ratio")->status, "ok");

        // Hidden while a full load runs: the answer still lands and clears the error.
        f.session.backend.clearFaults();
        feed->refresh();
        f.visibility.setPageVisible(false);
        QVERIFY(f.until([&] { return !feed->loading(); }));
        QVERIFY(!feed->error());
        QCOMPARE(feed->data()->rows[3].cell("price")->status, "ok");

        // Disposed: nothing more is sent, also when the page shows again.
        feed->dispose();
        // Counted after disposal, so requests sent earlier do not blur the comparison.
        const std::size_t sent = f.session.backend.requestsTo(f.screenPath()).size();
        f.visibility.setPageVisible(true);
        feed->refresh();
        QTest::qWait(100);
        QCOMPARE(f.session.backend.requestsTo(f.screenPath()).size(), sent);
    }
};

ORVEX_TEST_MAIN(PanelTableFeedTest)
#include "tst_panel_table_feed.moc"
