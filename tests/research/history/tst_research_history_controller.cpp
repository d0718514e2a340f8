/*
 * Tests the saved-runs controller over a sample backend that holds 45 runs and serves them in
 * pages of 20, with cursors such as c20 marking where the next page starts. Tests that need the
 * backend go through f(), which builds the fixture lazily, and cleanup() drops it so that no list,
 * fault or session carries over. The merge, filter and label rules are plain functions checked by
 * data tables without a backend. Tests of late answers start a task, change the state, and only
 * then await the task, so that order of calls must be kept.
 */
#include "app/core/api_failure.h"
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/orvex_research_validation.h"
#include "tests/research/history/history_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using orvex::test::await;
using Fault = orvex::sample::Fault;

namespace {

// The parsed status is derived from the wire text, so the two cannot disagree. The remaining
// fields keep their defaults, which is enough for merging by id.
OrvexResearchRunSummary historyRun(const char *id, const char *status = "succeeded")
{
    OrvexResearchRunSummary run;
    run.id = QString::fromLatin1(id);
    run.rawStatus = QString::fromLatin1(status);
    run.status = research::fromWire<OrvexResearchRunStatus>(run.rawStatus);
    return run;
}

QStringList historyIds(const QList<OrvexResearchRunSummary> &runs)
{
    QStringList ids;
    for (const OrvexResearchRunSummary &run : runs)
        ids.append(run.id);
    return ids;
}

} // namespace

// The saved-runs list against the sample backend: paging, merging the newest runs, filters,
// selection and the comparison pick, failures, and answers that arrive too late.
class ResearchHistoryControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, so the next one starts with
    // a fresh account and backend.
    void cleanup() { _fixture.reset(); }

    // Follows one list through a first page, an older page that has shifted, and a merge of the
    // newest runs, checking that no run is lost or listed twice.
    void pagesAndMergesTheNewestRuns()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial(true));
        QCOMPARE(history.runs().size(), 20);
        QCOMPARE(history.state().nextCursor, std::optional<QString>(QStringLiteral("c20")));
        QVERIFY(history.hasLoaded() && !history.isLoading());
        const QStringList firstPage = f().ids();
        // Passing true asks for the first run to be selected, and the selection has to reach the
        // run controller as well as the list.
        QCOMPARE(history.selectedRunId(), std::optional<QString>(firstPage[0]));
        QCOMPARE(f().controller->selectedRunId(), std::optional<QString>(firstPage[0]));

        // Two runs started meanwhile push two loaded runs onto the second page.
        const QString older = f().newRun();
        const QString newer = f().newRun();
        await(history.loadMore());
        // The two new runs shift the server's list, so c20 now starts at the old positions 18 and
        // 19, which are already loaded. Of the 20 runs received 18 are new, giving 20 + 18 = 38.
        QCOMPARE(history.runs().size(), 38);
        QCOMPARE(f().ids().mid(0, 20), firstPage);
        QCOMPARE(history.state().nextCursor, std::optional<QString>(QStringLiteral("c40")));

        // The newest page now holds 2 unknown runs and 18 known ones. The known ones join it to
        // the loaded list, so the two go on top, the total becomes 40, and the cursor stays at the
        // older end, c40, instead of going back to c20.
        QCOMPARE(await(history.refreshNewest()), 2);
        QCOMPARE(f().ids().mid(0, 2), (QStringList {newer, older}));
        QCOMPARE(f().ids().mid(2, 38).mid(0, 20), firstPage);
        QCOMPARE(history.runs().size(), 40);
        QCOMPARE(history.state().nextCursor, std::optional<QString>(QStringLiteral("c40")));
        QCOMPARE(await(history.refreshNewest()), 0);
    }

    void aPageOfUnknownRunsReplacesTheList()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial());
        // Prepending keeps the ids newest first, the order in which the server lists them.
        QStringList started;
        // One run more than a page: the newest page then holds 20 unknown runs and the 21st lies
        // between it and the loaded list. Joining the two would hide that gap, so the page
        // replaces the list and its cursor c20 leads on to the missing run.
        for (int i = 0; i < 21; ++i)
            started.prepend(f().newRun());
        QCOMPARE(await(history.refreshNewest()), 20);
        QCOMPARE(f().ids(), started.mid(0, 20));
        QCOMPARE(history.state().nextCursor, std::optional<QString>(QStringLiteral("c20")));
    }

    // Covers both ways a list can be empty: never loaded, where a refresh acts as the first load,
    // and loaded with a filter that matches nothing.
    void anEmptyListTakesTheFirstPage()
    {
        OrvexResearchHistoryController &history = *f().history;
        QCOMPARE(await(history.refreshNewest()), 20);
        QVERIFY(history.hasLoaded());
        QCOMPARE(history.state().nextCursor, std::optional<QString>(QStringLiteral("c20")));

        await(history.applyFilters(QVariant(), QStringLiteral("ZZZZ")));
        QVERIFY(history.runs().isEmpty());
        QVERIFY(history.hasLoaded() && !history.hasMore() && !history.error());
        QCOMPARE(await(history.refreshNewest()), 0);
        await(history.loadMore());
        // One request for the first refresh, one for the filter and one for the second refresh
        // make three. The call to loadMore adds none, since there is no cursor to continue from.
        QCOMPARE(f().listRequests().size(), 3u);
    }

    // Rows give the loaded list and the newest page with their cursors, then the expected merge. A
    // page that shares an id with the list is joined to it and the older cursor stays; a page that
    // shares none, but has a cursor, replaces the list.
    void mergingKeepsOrderAndFreshFields_data()
    {
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("loadedCursor");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QString>("pageCursor"); // "-": none
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QString>("mergedCursor");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("replaced");
        const QStringList loaded {"c", "d", "e"};
        QTest::newRow("new on top") << loaded << "k" << QStringList {"a", "b", "c"} << "p"
                                    << QStringList {"a", "b", "c", "d", "e"} << "k" << 2 << false;
        QTest::newRow("gap") << loaded << "k" << QStringList {"a", "b"} << "p"
                             << QStringList {"a", "b"} << "p" << 2 << true;
        // An empty cursor is still a cursor, so more runs may follow the page and the list is
        // replaced, exactly as with "p".
        QTest::newRow("gap, empty cursor")
            << loaded << "k" << QStringList {"a"} << "" << QStringList {"a"} << "" << 1 << true;
        // Without a cursor nothing follows this page, so no unseen runs can lie between it and the
        // loaded list. It is therefore put on top even though no id matches.
        QTest::newRow("all new, last page")
            << loaded << "k" << QStringList {"a"} << "-" << QStringList {"a", "c", "d", "e"} << "k"
            << 1 << false;
        // Taking a first page counts its runs as added but not as a replacement, because there was
        // nothing to replace.
        QTest::newRow("empty list") << QStringList {} << "-" << QStringList {"a", "b"} << "p"
                                    << QStringList {"a", "b"} << "p" << 2 << false;
        // The id "a" appears twice in the page but is listed once and counted once, so `added` is
        // 1 and not 2.
        QTest::newRow("repeated id") << loaded << "k" << QStringList {"a", "a", "c"} << "p"
                                     << QStringList {"a", "c", "d", "e"} << "k" << 1 << false;
        // A page without runs joins nothing and must not stand in for the loaded ones.
        QTest::newRow("empty page")
            << loaded << "k" << QStringList {} << "p" << loaded << "k" << 0 << false;
    }
    void mergingKeepsOrderAndFreshFields()
    {
        QFETCH(QStringList, loaded);
        QFETCH(QString, loadedCursor);
        QFETCH(QStringList, page);
        QFETCH(QString, pageCursor);
        QFETCH(QStringList, merged);
        QFETCH(QString, mergedCursor);
        QFETCH(int, added);
        QFETCH(bool, replaced);
        // Tells a missing cursor, written "-", from an empty one. Mapping both to the same value
        // would make the "gap, empty cursor" and "all new, last page" rows indistinguishable.
        const auto cursor = [](const QString &text) {
            return text == u"-" ? std::nullopt : std::optional<QString>(text);
        };
        OrvexResearchHistoryState state {{}, cursor(loadedCursor)};
        // Loaded runs are "running" and the page's runs "succeeded", so the status shows below
        // which side a merged run took its fields from.
        for (const QString &id : loaded)
            state.runs.append(historyRun(qPrintable(id), "running"));
        OrvexResearchRunHistoryPage fresh {{}, cursor(pageCursor)};
        for (const QString &id : page)
            fresh.runs.append(historyRun(qPrintable(id)));
        const OrvexResearchMergedHistory result = mergeNewestOrvexResearchRuns(state, fresh);
        QCOMPARE(historyIds(result.state.runs), merged);
        QCOMPARE(result.state.nextCursor, cursor(mergedCursor));
        QCOMPARE(result.added, added);
        QCOMPARE(result.replaced, replaced);
        // Known runs take the page's fields in place.
        for (const OrvexResearchRunSummary &run : result.state.runs)
            QCOMPARE(run.status == OrvexResearchRunStatus::succeeded, page.contains(run.id));

        // Appending keeps every id once, loaded runs first, and always takes the page's cursor.
        const OrvexResearchHistoryState appended = appendOlderOrvexResearchRuns(state, fresh);
        // Builds the expected order independently of the function under test. For the "repeated
        // id" row, c, d, e followed by a, a, c gives c, d, e, a.
        QStringList expected = loaded;
        for (const QString &id : page) {
            if (!expected.contains(id))
                expected.append(id);
        }
        QCOMPARE(historyIds(appended.runs), expected);
        QCOMPARE(appended.nextCursor, cursor(pageCursor));
    }

    // An unusable filter is dropped and explained by a notice instead of failing the whole query.
    // Both inputs are QVariants, so the rows also cover missing values, lists and values of the
    // wrong type.
    void parsesTheFilters_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("ticker");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("statusWire");
        QTest::addColumn<QString>("notice");
        const QString tickerNotice
            = QStringLiteral("That is not a ticker symbol, so no company filter was applied.");
        const QString statusNotice
            = QStringLiteral("That is not a research status, so no status filter was applied.");
        const auto status = [](OrvexResearchRunStatus value) { return QVariant::fromValue(value); };
        QTest::newRow("nothing") << QVariant() << QVariant() << ""
                                 << ""
                                 << "";
        QTest::newRow("lower case, spaces") << QVariant() << QVariant(" brk.b ") << "BRK.B"
                                            << ""
                                            << "";
        QTest::newRow("blank") << QVariant() << QVariant("   ") << ""
                               << ""
                               << "";
        QTest::newRow("leading digit") << QVariant() << QVariant("1ABC") << ""
                                       << "" << tickerNotice;
        // Fifteen characters is the longest symbol accepted; the next row, one character longer,
        // is refused.
        QTest::newRow("15 characters")
            << QVariant() << QVariant("ABCDEFGHIJKLMNO") << "ABCDEFGHIJKLMNO"
            << ""
            << "";
        QTest::newRow("16 characters") << QVariant() << QVariant("ABCDEFGHIJKLMNOP") << ""
                                       << "" << tickerNotice;
        QTest::newRow("several tickers")
            << QVariant() << QVariant(QStringList {"AAPL", "MSFT"}) << ""
            << ""
            << "Only one company filter can be used at a time.";
        QTest::newRow("failed") << status(OrvexResearchRunStatus::failed) << QVariant() << ""
                                << "failed"
                                << "";
        QTest::newRow("canceling") << status(OrvexResearchRunStatus::canceling) << QVariant() << ""
                                   << "canceling"
                                   << "";
        // A valid enum value is not enough: expired and unknown exist in the client's status type
        // but are not accepted as filters.
        QTest::newRow("expired") << status(OrvexResearchRunStatus::expired) << QVariant() << ""
                                 << "" << statusNotice;
        QTest::newRow("unknown") << status(OrvexResearchRunStatus::unknown) << QVariant() << ""
                                 << "" << statusNotice;
        // A plain integer is refused even though the status is an enum, so a number is not
        // silently turned into one.
        QTest::newRow("not a status") << QVariant(3) << QVariant() << ""
                                      << "" << statusNotice;
        // Both inputs are bad here but there is room for one notice, and the ticker's takes
        // precedence.
        QTest::newRow("ticker notice wins")
            << status(OrvexResearchRunStatus::expired) << QVariant("9X") << ""
            << "" << tickerNotice;
        // The filters are judged separately: the bad status is dropped with its notice while the
        // ticker still applies, in upper case.
        QTest::newRow("good ticker, bad status")
            << status(OrvexResearchRunStatus::expired) << QVariant("mrdn") << "MRDN"
            << "" << statusNotice;
    }
    void parsesTheFilters()
    {
        QFETCH(QVariant, status);
        QFETCH(QVariant, ticker);
        QFETCH(QString, symbol);
        QFETCH(QString, statusWire);
        QFETCH(QString, notice);
        const OrvexResearchParsedHistoryQuery parsed
            = parseOrvexResearchHistoryQuery(status, ticker);
        QCOMPARE(parsed.filters.symbol.value_or(QString()), symbol);
        QCOMPARE(parsed.filters.statusWire.value_or(QString()), statusWire);
        // The typed status and its wire text must be set together or not at all.
        QCOMPARE(parsed.filters.status.has_value(), !statusWire.isEmpty());
        QCOMPARE(parsed.notice.value_or(QString()), notice);
    }

    void filtersNarrowTheServersList()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial());
        // One run is picked for comparison and another selected before filtering, so that a filter
        // which cleared either would be noticed below.
        history.toggleCompareRun(f().ids()[0]);
        await(history.selectRun(f().ids()[1]));
        // The symbol comes from a succeeded run that is really in the list, which guarantees that
        // the combined filter matches at least one run.
        QString symbol;
        for (const OrvexResearchRunSummary &run : history.runs()) {
            if (symbol.isEmpty() && run.status == OrvexResearchRunStatus::succeeded)
                symbol = run.symbol;
        }
        await(history.applyFilters(
            QVariant::fromValue(OrvexResearchRunStatus::succeeded), QVariant(symbol.toLower())));
        // The symbol was passed in lower case but is sent as the server spells it. Comparing the
        // full query also fixes the parameter order and shows that no cursor from the earlier list
        // is sent along.
        QCOMPARE(f().listRequests().back().query,
            QStringLiteral("symbol=%1&status=succeeded&limit=20").arg(symbol));
        QVERIFY(!history.runs().isEmpty());
        for (const OrvexResearchRunSummary &run : history.runs())
            QVERIFY(run.symbol == symbol && run.status == OrvexResearchRunStatus::succeeded);
        // Filters leave the selection and the pick alone.
        QVERIFY(history.selectedRunId());
        QCOMPARE(history.compareRunIds().size(), 1);

        await(history.clearFilters());
        QCOMPARE(history.filters(), OrvexResearchHistoryFilters {});
        QCOMPARE(f().listRequests().back().query, QStringLiteral("limit=20"));
    }

    // Three kinds of failure are kept apart: a failed first load sets error(), a failed older page
    // sets loadMoreError(), and a failed refresh reports nothing but a count of 0.
    void failuresKeepWhatWasShown()
    {
        OrvexResearchHistoryController &history = *f().history;
        sample::SampleBackend &backend = f().session->backend;
        const QString route = QString::fromLatin1(f().kListRoute);
        backend.injectFault(route,
            {Fault::Kind::Fail, 0, 500, QStringLiteral("read_unavailable"),
                QStringLiteral("Saved runs are unavailable.")});
        await(history.loadInitial());
        QCOMPARE(
            history.error(), std::optional<QString>(QStringLiteral("Saved runs are unavailable.")));
        // hasLoaded() stays false after a failed first load, so a failure cannot be taken for an
        // account without runs.
        QVERIFY(!history.isLoading() && !history.hasLoaded());
        backend.clearFaults();

        await(history.loadInitial());
        QVERIFY(!history.error());
        // This fault names the cursor, so it hits the older page. It carries no message, which is
        // why the general text is expected below.
        backend.injectFault(route + QStringLiteral("?cursor=c20"), {Fault::Kind::Fail, 0, 503});
        await(history.loadMore());
        QCOMPARE(history.loadMoreError(),
            std::optional<QString>(QStringLiteral("Something went wrong.")));
        QCOMPARE(history.runs().size(), 20);
        // The cursor survives the failure, so the same older page can be asked for again.
        QVERIFY(history.hasMore() && !history.isLoadingMore());

        backend.injectFault(route, {Fault::Kind::Fail, 0, 500});
        // A run is waiting on the server, so a result of 0 comes from the failed request and not
        // from a lack of news.
        f().newRun();
        QCOMPARE(await(history.refreshNewest()), 0);
        QCOMPARE(history.runs().size(), 20);
        QVERIFY(!history.isRefreshing() && !history.error());
    }

    // Unlike the server errors above, a 401 does not leave the loaded runs in place, since they
    // belong to an account that is no longer signed in.
    void aRefusedSessionEndsTheList()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial());
        f().session->backend.injectFault(QString::fromLatin1(f().kListRoute),
            {Fault::Kind::Fail, 0, 401, QStringLiteral("unauthorized")});
        await(history.loadInitial());
        // The backend client signs out on a refused session: the list is forgotten, not failed.
        QVERIFY(!f().session->api->authenticated());
        QVERIFY(history.runs().isEmpty() && !history.hasLoaded() && !history.isLoading());
        QVERIFY(!history.error());
    }

    void lateAnswersAreDropped()
    {
        OrvexResearchHistoryController &history = *f().history;
        sample::SampleBackend &backend = f().session->backend;
        const QString route = QString::fromLatin1(f().kListRoute);

        // A newer first-page load wins over an older one that answers last.
        backend.injectFault(route + QStringLiteral("?symbol=ZZZZ"), {Fault::Kind::Delay, 100});
        auto superseded = history.applyFilters(QVariant(), QStringLiteral("zzzz"));
        await(history.clearFilters());
        await(std::move(superseded));
        // The ZZZZ answer is empty, so 20 runs still listed after both tasks have ended means that
        // it was ignored.
        QCOMPARE(history.runs().size(), 20);

        // An older page that answers after the account changed belongs to nobody.
        backend.injectFault(route + QStringLiteral("?cursor=c20"), {Fault::Kind::Delay, 100});
        // A selection and a comparison pick are made first, so that the checks after signing out
        // show them being cleared and not merely unset.
        await(history.selectRun(f().ids()[0]));
        history.toggleCompareRun(f().ids()[1]);
        auto older = history.loadMore();
        QVERIFY(history.isLoadingMore());
        await(f().session->api->signOut());
        // The spy is created after signing out, so changes announced by the sign-out itself are
        // not counted, only those caused by the late page.
        QSignalSpy changed(&history, &OrvexResearchHistoryController::changed);
        await(std::move(older));
        QCOMPARE(changed.count(), 0);
        QVERIFY(history.runs().isEmpty() && !history.hasLoaded() && !history.isLoadingMore());
        QVERIFY(!history.selectedRunId() && history.compareRunIds().isEmpty());
        QVERIFY(!f().controller->selectedRunId());
    }

    // Covers two endings during a load: dispose(), after which the object still exists but ignores
    // further calls, and destruction, after which the running task has no controller left to write
    // to.
    void disposalDropsEverything()
    {
        OrvexResearchHistoryController &history = *f().history;
        auto loading = history.loadInitial();
        history.dispose();
        QSignalSpy changed(&history, &OrvexResearchHistoryController::changed);
        await(std::move(loading));
        QCOMPARE(await(history.refreshNewest()), 0);
        // The id is well formed, so the call is ignored because of the disposal and not because
        // the id is malformed.
        await(history.selectRun(QStringLiteral("11111111-1111-4111-8111-111111111111")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(history.runs().isEmpty() && !history.selectedRunId());

        // The controller goes away while its page is read.
        f().history.reset();
        OrvexApi &api = *f().session->api;
        auto orphan = std::make_unique<OrvexResearchHistoryController>(f().research,
            *f().controller, api, [&api] { return orvexResearchAccountFingerprint(api); });
        auto orphaned = orphan->loadInitial();
        orphan.reset();
        // The task outlives its controller and has to finish without touching it; reaching the end
        // of this test is the check.
        await(std::move(orphaned));
    }

    void selectsAndPicksOnlyRunIds()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial());
        const QStringList ids = f().ids();
        // Makes sure the sample still has its malformed id at index 15; otherwise the checks below
        // would test an ordinary run.
        QVERIFY(!isValidOrvexResearchUuid(ids[15]));
        QSignalSpy changed(&history, &OrvexResearchHistoryController::changed);

        // The sample's malformed id, as a server or a link might send it: nothing happens.
        await(history.selectRun(ids[15]));
        history.toggleCompareRun(ids[15]);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!history.selectedRunId() && history.compareRunIds().isEmpty());

        // Spaces around an id are trimmed before it is checked and stored.
        await(history.selectRun(QStringLiteral("  %1 ").arg(ids[2])));
        QCOMPARE(history.selectedRunSummary()->id, ids[2]);
        QCOMPARE(f().controller->selectedRunId(), std::optional<QString>(ids[2]));
        // An empty id clears the selection in both controllers, whereas a malformed one leaves
        // things as they were.
        await(history.selectRun(QString()));
        QVERIFY(!history.selectedRunId() && !f().controller->selectedRunId());

        // The pick holds two runs at most. Toggling a third drops the oldest, so 0, 1, 2 leaves 1
        // and 2; toggling 1 again then removes it.
        for (const QString &id : {ids[0], ids[1], ids[2]})
            history.toggleCompareRun(id);
        QCOMPARE(history.compareRunIds(), (QStringList {ids[1], ids[2]}));
        history.toggleCompareRun(ids[1]);
        QCOMPARE(history.compareRunIds(), QStringList {ids[2]});
        history.clearCompareSelection();
        QVERIFY(history.compareRunIds().isEmpty());
    }

    void autoSelectionSkipsAMalformedFirstRun()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial());
        const OrvexResearchRunSummary malformed = history.runs()[15];
        // Filtering by the malformed run's own status and symbol leaves it as the sole entry, so
        // automatic selection has no other run to fall back on.
        await(history.applyFilters(QVariant::fromValue(malformed.status), malformed.symbol));
        QCOMPARE(f().ids(), QStringList {malformed.id});
        QSignalSpy changed(&history, &OrvexResearchHistoryController::changed);
        await(history.loadInitial(true));
        // The whole call announces exactly two changes, and the empty selections below confirm
        // that neither of them selected the malformed run.
        QCOMPARE(changed.count(), 2);
        QVERIFY(history.hasLoaded() && !history.selectedRunId());
        QVERIFY(!f().controller->selectedRunId());
    }

    void mirrorsTheFollowedRun()
    {
        OrvexResearchHistoryController &history = *f().history;
        const QString run = f().newRun();
        await(history.loadInitial(true));
        QCOMPARE(history.selectedRunId(), std::optional<QString>(run));
        // The run is observed some time after it is selected, so the test waits for the first
        // observation before it moves the run forward.
        QTRY_VERIFY(f().controller->observation().has_value());
        f().runs->advance(run, 3);
        await(f().controller->refresh());
        QTRY_COMPARE(f().controller->observation()->run().status, OrvexResearchRunStatus::running);
        // The list is not loaded again here: the new status reaches the row from the followed run,
        // and the parsed and raw values must change together.
        QCOMPARE(history.runs()[0].status, OrvexResearchRunStatus::running);
        QCOMPARE(history.runs()[0].rawStatus, QStringLiteral("running"));

        // A run that is not listed does not enter the list this way.
        OrvexResearchRunView stranger;
        stranger.id = QStringLiteral("11111111-1111-4111-8111-111111111111");
        // The id is well formed but not in the list, so the sync must neither add a row nor
        // announce a change.
        QSignalSpy changed(&history, &OrvexResearchHistoryController::changed);
        history.syncFromRunView(stranger);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!f().ids().contains(stranger.id));
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("evidence");
        // 04:30 UTC on 15 March is 23:30 on 14 March at an offset of -05:00. The first row expects
        // the date written in the server's text, the 14th, not the UTC date.
        const QDateTime lateEvening(QDate(2024, 3, 15), QTime(4, 30), Qt::UTC);
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        const int saved = int(OrvexResearchInputMode::saved);
        const int fresh = int(OrvexResearchInputMode::refresh);
        QTest::newRow("own date at a negative offset")
            << lateEvening << "2024-03-14T23:30:00-05:00" << saved << "Started 2024-03-14"
            << "Using evidence captured on 2024-03-14";
        // The text holds no usable date, so the label falls back to the UTC time and shows the
        // 15th.
        QTest::newRow("no date in the text")
            << lateEvening << "yesterday" << fresh << "Started 2024-03-15"
            << "Fresh evidence captured 2024-03-15";
        // A time at or before the epoch counts as unknown, while a day later is shown as a real
        // date. This row also shows that an unknown input mode gets the "Fresh evidence" wording.
        QTest::newRow("epoch") << epoch << "" << int(OrvexResearchInputMode::unknown)
                               << "Started an unknown date"
                               << "Fresh evidence captured an unknown date";
        QTest::newRow("before the epoch")
            << epoch.addDays(-3) << "" << fresh << "Started an unknown date"
            << "Fresh evidence captured an unknown date";
        QTest::newRow("a day after the epoch")
            << epoch.addDays(1) << "" << saved << "Started 1970-01-02"
            << "Using evidence captured on 1970-01-02";
    }
    void dayLabels()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, raw);
        QFETCH(int, mode);
        QFETCH(QString, started);
        QFETCH(QString, evidence);
        QCOMPARE(orvexResearchStartedLabel(time, raw), started);
        QCOMPARE(
            orvexResearchEvidenceBasisLabel(OrvexResearchInputMode(mode), time, raw), evidence);
    }

    // Guards the sample data itself, since tests of the list rely on its unusual runs being there.
    void theSampleHistoryCarriesItsOddRuns()
    {
        OrvexResearchHistoryController &history = *f().history;
        await(history.loadInitial());
        // Pages of 20, 20 and 5 bring in all 45 runs; the loop ends when the last page comes
        // without a cursor.
        while (history.hasMore())
            await(history.loadMore());
        QCOMPARE(history.runs().size(), 45);
        QSet<QString> symbols;
        QSet<OrvexResearchRunStatus> statuses;
        int lateEvening = 0;
        int clones = 0;
        for (const OrvexResearchRunSummary &run : history.runs()) {
            symbols.insert(run.symbol);
            statuses.insert(run.status);
            if (run.rawCreatedAt.endsWith(QStringLiteral("T23:30:00-05:00"))) {
                ++lateEvening;
                QCOMPARE(orvexResearchStartedLabel(run.createdAt, run.rawCreatedAt),
                    QStringLiteral("Started ") + run.rawCreatedAt.left(10));
                // The parsed time falls on a different date than the text. Without that difference
                // the label check above would pass whichever date the label used.
                QVERIFY(run.createdAt.date().toString(Qt::ISODate) != run.rawCreatedAt.left(10));
            }
            clones += run.inputMode == OrvexResearchInputMode::saved ? 1 : 0;
        }
        QCOMPARE(symbols.size(), 8);
        QCOMPARE(statuses.size(), 7);
        QCOMPARE(lateEvening, 1);
        // One clone beside its parent, one whose parent is no longer kept.
        QCOMPARE(clones, 2);
    }

private:
    // Made on first use: the tables of pure rules need no backend.
    test::HistoryFixture &f()
    {
        if (!_fixture)
            _fixture = std::make_unique<test::HistoryFixture>();
        return *_fixture;
    }

    std::unique_ptr<test::HistoryFixture> _fixture;
};

ORVEX_TEST_MAIN(ResearchHistoryControllerTest)
#include "tst_research_history_controller.moc"
