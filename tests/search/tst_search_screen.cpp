/*
 * Drives the search page and its controller against the sample backend, with a clock that moves
 * only when a test advances it. Text goes in through the controller or the page's field, the
 * debounce runs out by hand, and the answer then arrives through the real event loop, which is why
 * results are polled for. What a search leaves behind is read from three places: the controller's
 * results and error, the search history in the preferences, and the stocks the navigator was asked
 * to open.
 */
#include "app/core/orvex_api.h"
#include "app/search/search_screen.h"
#include "app/search/search_screen_view.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/notice.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;

// Lets the data-driven tests keep an optional text in a column; QFETCH names the same type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kSearchPath = "/api/v1/search";

// The search page over the sample backend's ordinary user; what it opens is kept.
struct Fixture {
    // The page is shown and its first state change awaited before a test starts, so that the
    // server's history cannot arrive later and overwrite entries the test has recorded.
    Fixture()
    {
        page = std::make_unique<SearchScreen>(pageContext.context);
        page->resize(800, 700);
        page->show();
        // The server's history replaces the local one once, as the page starts.
        QSignalSpy loaded(&page->controller(), &SearchScreenController::stateChanged);
        loaded.wait(5000);
    }
    SearchScreenController &controller() const { return page->controller(); }
    int searches() const { return session.backend.requestCount(kSearchPath); }
    // Types the text and lets the debounce run out; waits for the answer.
    void search(const QString &text)
    {
        // Nothing is sent until the clock moves by the full debounce. The caller must not have a
        // failure in mind as a special case: loading ends for a failed search too, and the error
        // is then read from the controller.
        controller().changed(text);
        clock.advance(SearchScreenController::kDebounce);
        QTRY_VERIFY(!controller().loading());
    }
    QStringList historyQueries() const
    {
        QStringList queries;
        for (const SearchHistoryItem &item : preferences.getSearchHistory())
            queries.append(item.query);
        return queries;
    }

    // The order of these members matters. The session takes the clock, the page context takes the
    // session's api and the preferences, and the page takes the context. The page comes last and
    // so is destroyed first, while what it refers to is still alive.
    ManualClock clock;
    test::SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    test::PageContextFixture pageContext {*session.api, preferences};
    // A reference to the navigator's own list, so it shows stocks opened after the fixture was
    // built.
    const QStringList &opened = pageContext.navigator.stocks;
    std::unique_ptr<SearchScreen> page;
};

} // namespace

class SearchScreenTest : public QObject {
    Q_OBJECT
private slots:
    void typingSendsOneSearchAfterTheLastKeyAndRecordsIt()
    {
        Fixture f;
        // Each key must restart the wait. The keys are 100 ms apart, so a wait counted from the
        // first one would run out while typing. After the last key 100 + 179 = 279 ms pass without
        // a search, and one more millisecond, 280 in all, sends it.
        for (const QString text : {"B", "BL", "BLU", "BLUF"}) {
            f.controller().changed(text);
            QVERIFY(f.controller().loading());
            f.clock.advance(Millis(100));
        }
        f.clock.advance(Millis(179));
        // Gives a search sent too early the chance to get out before the requests are counted.
        QCoreApplication::processEvents();
        QCOMPARE(f.searches(), 0);
        f.clock.advance(Millis(1));
        QTRY_VERIFY(!f.controller().loading());
        QCOMPARE(f.searches(), 1);
        QCOMPARE(f.controller().results().first().symbol(), "BLUF");
        const SearchHistoryItem recorded = f.preferences.getSearchHistory().first();
        QCOMPARE(recorded.query, "BLUF");
        QCOMPARE(recorded.resultSymbol, "BLUF");
        QCOMPARE(recorded.resultType, "stock");
        // Three shorter texts were typed on the way; the history must hold the finished one, and
        // just once.
        QCOMPARE(f.historyQueries().count("BLUF"), 1);
        QVERIFY(f.page->findChild<QWidget *>("search-results"));
    }

    void aLateAnswerForOlderTextIsDropped()
    {
        Fixture f;
        // The first answer is held back by 300 ms so that the second search, sent without a delay,
        // finishes before it.
        f.session.backend.injectFault(
            kSearchPath, {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        f.controller().changed("ALPN");
        f.clock.advance(SearchScreenController::kDebounce);
        // The request must have reached the backend before the fault is cleared, or it would be
        // answered without the delay and the answers would come in order.
        QTRY_COMPARE(f.searches(), 1);
        f.session.backend.clearFaults();
        f.search("BLUF");
        QCOMPARE(f.controller().results().first().symbol(), "BLUF");
        // Long enough for the delayed answer to have come and gone.
        QTest::qWait(500);
        QCOMPARE(f.controller().results().first().symbol(), "BLUF");
        // The late answer must not leave a trace in the history either: ALPN was searched for but
        // its result was never taken.
        QCOMPARE(f.historyQueries(), QStringList {"BLUF"});
    }

    void thePageGoingAwayDropsThePendingAnswer()
    {
        Fixture f;
        f.session.backend.injectFault(
            kSearchPath, {.kind = sample::Fault::Kind::Delay, .delayMs = 100});
        f.controller().changed("BLUF");
        f.clock.advance(SearchScreenController::kDebounce);
        QTRY_COMPARE(f.searches(), 1);
        // Destroys the page while its request is under way. The preferences belong to the fixture
        // and live on, so a callback that still ran would show up as a history entry. controller()
        // must not be used from here on.
        f.page.reset();
        QTest::qWait(300);
        QVERIFY(f.preferences.getSearchHistory().isEmpty());
    }

    void enterOpensTheFirstResultOnlyOnceItIsThere()
    {
        Fixture f;
        f.controller().changed("BLUF");
        // The text is in but no result is, so there is nothing to open, and the request is not
        // remembered for later: the list holds one BLUF at the end, from the Return key.
        f.controller().openFirstResult();
        QVERIFY(f.opened.isEmpty());
        f.clock.advance(SearchScreenController::kDebounce);
        QTRY_VERIFY(!f.controller().loading());
        QTest::keyClick(f.page->field(), Qt::Key_Return);
        QCOMPARE(f.opened, QStringList {"BLUF"});
    }

    void aSearchThatFindsNothingIsStillRecorded()
    {
        Fixture f;
        f.search("zzzz");
        QVERIFY(f.controller().results().isEmpty());
        QVERIFY(f.page->findChild<EmptyState *>());
        const SearchHistoryItem recorded = f.preferences.getSearchHistory().first();
        QCOMPARE(recorded.query, "zzzz");
        // With no result there is no symbol or name to keep, yet the type still reads "stock", the
        // same text searchResultTypeText() gives for a missing kind.
        QCOMPARE(recorded.resultSymbol, std::nullopt);
        QCOMPARE(recorded.resultName, std::nullopt);
        QCOMPARE(recorded.resultType, "stock");
    }

    void aQueryIsRecordedOnceWhateverItsCase()
    {
        Fixture f;
        f.search("bluf");
        f.search("ALPN");
        f.search("BLUF");
        // The newest query comes first. Searching for BLUF again replaces the entry "bluf" and
        // moves it ahead of ALPN, with the spelling typed last.
        QCOMPARE(f.historyQueries(), (QStringList {"BLUF", "ALPN"}));
    }

    void aFailedSearchShowsThePanelUntilRetried()
    {
        Fixture f;
        f.session.backend.injectFault(kSearchPath, {});
        f.search("BLUF");
        QVERIFY(f.controller().error());
        QVERIFY(f.controller().results().isEmpty());
        QVERIFY(f.page->findChild<FailurePanel *>());
        // A failed search is not recorded, unlike one that succeeds and finds nothing.
        QVERIFY(f.preferences.getSearchHistory().isEmpty());
        f.session.backend.clearFaults();
        // Editing the field takes the error away at once; the new request still waits for the
        // debounce.
        f.page->field()->setText("BLUF");
        QVERIFY(!f.controller().error());
        f.clock.advance(SearchScreenController::kDebounce);
        QTRY_COMPARE(f.controller().results().size(), 1);
    }

    void historyRowsFillTheFieldAndOpenWhatTheyName_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<QStringList>("opened");
        // The stored symbol wins over the query. Without one, a query that has no blank is taken
        // as a symbol in capitals, so "alpn" opens ALPN, while a query with a blank is taken as a
        // name and opens nothing.
        QTest::newRow("result symbol")
            << "bluefin" << std::optional<QString>("BLUF") << QStringList {"BLUF"};
        QTest::newRow("query without a blank")
            << "alpn" << std::optional<QString>() << QStringList {"ALPN"};
        QTest::newRow("name with a blank opens nothing")
            << "Bluefin Semiconductor" << std::optional<QString>() << QStringList {};
    }
    void historyRowsFillTheFieldAndOpenWhatTheyName()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, symbol);
        Fixture f;
        f.controller().selectHistory({.id = "h1", .query = query, .resultSymbol = symbol});
        QCOMPARE(f.page->field()->text(), query);
        QVERIFY(f.controller().loading());
        // Checked before the clock moves: opening does not wait for the search that the filled
        // field also starts.
        QTEST(f.opened, "opened");
        f.clock.advance(SearchScreenController::kDebounce);
        QTRY_COMPARE(f.searches(), 1);
    }

    void historyRowText_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        // The title is the symbol, or the query where there is none. The name goes below it, and
        // the query follows only if it says something new: "bluf" matches the symbol apart from
        // case and "Bluefin" matches the name, so both are left out, while "chips" is kept.
        QTest::newRow("query only") << "moat" << std::optional<QString>()
                                    << std::optional<QString>() << "moat" << QStringList {};
        QTest::newRow("symbol typed")
            << "bluf" << std::optional<QString>("BLUF") << std::optional<QString>("Bluefin")
            << "BLUF" << QStringList {"Bluefin"};
        QTest::newRow("name typed")
            << "Bluefin" << std::optional<QString>("BLUF") << std::optional<QString>("Bluefin")
            << "BLUF" << QStringList {"Bluefin"};
        QTest::newRow("other words")
            << "chips" << std::optional<QString>("BLUF") << std::optional<QString>("Bluefin")
            << "BLUF" << QStringList {"Bluefin", "chips"};
    }
    void historyRowText()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, symbol);
        QFETCH(std::optional<QString>, name);
        const SearchHistoryRowText row
            = searchHistoryRowText({.query = query, .resultSymbol = symbol, .resultName = name});
        QTEST(row.title, "title");
        QTEST(row.lines, "lines");
    }

    void removingAndClearingActOnTheShownListAtOnce()
    {
        Fixture f;
        f.preferences.addSearchHistory("ALPN", {}, {}, {});
        f.preferences.addSearchHistory("BLUF", {}, {}, {});
        // The entries were added behind the controller's back, so it has to read them again, which
        // it does when the field becomes empty. A QLineEdit reports only real changes, so the
        // field needs some text before it can be cleared.
        f.page->field()->setText("x");
        f.page->field()->clear();
        QCOMPARE(f.controller().history().size(), 2);
        // The button's name carries the query in small letters.
        auto *remove = f.page->findChild<QAbstractButton *>("remove-history-alpn");
        QVERIFY(remove);
        remove->click();
        QCOMPARE(f.controller().history().size(), 1);
        QCOMPARE(f.historyQueries(), QStringList {"BLUF"});
        // Cleared from the field: the recent searches come back from the preferences.
        f.page->field()->setText("x");
        f.page->field()->clear();
        QCOMPARE(f.controller().history().size(), 1);
        QTRY_VERIFY(f.page->findChild<QAbstractButton *>("clear-search-history"));
        f.page->findChild<QAbstractButton *>("clear-search-history")->click();
        QVERIFY(f.controller().history().isEmpty());
        // The list on screen empties with the click, but the stored history may follow a little
        // later, so it is polled for.
        QTRY_VERIFY(f.preferences.getSearchHistory().isEmpty());
    }

    void textLongerThanAHundredCannotBeEntered()
    {
        Fixture f;
        QTest::keyClicks(f.page->field(), QString(120, u'a'));
        QCOMPARE(f.page->field()->text().size(), 100);
    }

    void resultTexts()
    {
        QCOMPARE(searchResultTypeText(StockKind::etf), "etf");
        QCOMPARE(searchResultTypeText(std::nullopt), "stock");
        QCOMPARE(searchResultCountText(1), "1 matching company");
        QCOMPARE(searchResultCountText(3), "3 matching companies");
    }

    // Pictures to look at, written only when ORVEX_SCREENSHOT_DIR names a folder.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        Fixture f;
        // Two searches put entries in the history for the second picture; the single letter typed
        // after them fills the first one with results.
        f.search("bluefin");
        f.search("ALPN");
        f.page->field()->setText("e");
        f.clock.advance(SearchScreenController::kDebounce);
        QTRY_VERIFY(!f.controller().loading());
        QTest::qWait(300);
        QVERIFY(f.page->grab().save(folder + "/search-results.png"));
        f.page->field()->clear();
        QTest::qWait(100);
        QVERIFY(f.page->grab().save(folder + "/search-history.png"));
    }
};

ORVEX_TEST_MAIN(SearchScreenTest)
#include "tst_search_screen.moc"
