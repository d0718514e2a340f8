// The account wrappers' own rules: search order, inbox and preference readings, failures,
// saved names and the search history.
#include "tests/core/endpoints/account_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace orvex::test;
namespace ep = orvex::endpoints;

// Each test slot builds its own AccountFixture, so a canned answer, an injected fault or a stored
// history cannot carry over to the next slot or table row.
class AccountEndpointRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The query is "vti" in lower case while the symbols are in capitals, so an exact match here
    // ignores case. In the first row no stock is exactly VTI, so the fund VTI moves ahead of VTIP,
    // while VTIAX, which only starts with the query, stays behind the stocks.
    void searchPutsExactFundsFirstOnlyWithoutAnExactStock_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("symbols");
        QTest::newRow("exact fund leads")
            << R"({"stocks": [{"symbol": "VTIP"}], "funds": [{"symbol": "VTIAX"}, {"symbol": "VTI"}]})"
            << "VTI VTIP VTIAX";
        // The stock VTI already matches, so the funds stay behind the stocks. VTI then appears
        // twice, because the two lists are joined without dropping repeated symbols.
        QTest::newRow("exact stock keeps the order")
            << R"({"stocks": [{"symbol": "VTI"}, {"symbol": "VTIP"}], "funds": [{"symbol": "VTI"}]})"
            << "VTI VTIP VTI";
        // This answer also has no "funds" member, which counts as an empty list.
        QTest::newRow("no exact match") << R"({"stocks": [{"symbol": "VTIP"}]})"
                                        << "VTIP";
        QTest::newRow("lists missing") << "{}"
                                       << "";
    }
    void searchPutsExactFundsFirstOnlyWithoutAnExactStock()
    {
        QFETCH(QString, answer);
        QFETCH(QString, symbols);
        AccountFixture f(false);
        f.answer(SampleBackend::Method::Get, QStringLiteral("/api/v1/search"), answer);
        QCOMPARE(symbolsOf(test::await(ep::search(*f.api, QStringLiteral("vti")))), symbols);
    }

    // One malformed row fails the whole search, while a blank query is answered without asking the
    // server.
    void searchRefusesRowsThatAreNotObjectsAndSkipsBlankQueries()
    {
        AccountFixture f(false);
        // The stocks list is well formed; the bare string among the funds is enough to make the
        // call throw.
        f.answer(SampleBackend::Method::Get, QStringLiteral("/api/v1/search"),
            R"({"stocks": [{"symbol": "VTI"}], "funds": ["VTI"]})");
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, test::await(ep::search(*f.api, QStringLiteral("vti"))));
        // A query of blanks and a tab is empty once trimmed, so the wrapper returns an empty list.
        QVERIFY(test::await(ep::search(*f.api, QStringLiteral(" \t "))).isEmpty());
        // The one request counted belongs to the refused search above; the blank query must not
        // add a second.
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/search")), 1);
    }

    // The count is read leniently: 2.0 parses as a floating-point number and still gives 2. A
    // missing member gives 0, and so does the text "3", because strings are not converted to
    // numbers.
    void markInboxReadReadsUpdatedAsAnyNumber_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("updated");
        QTest::newRow("fractional form") << R"({"updated": 2.0})" << qint64(2);
        QTest::newRow("missing") << "{}" << qint64(0);
        QTest::newRow("text") << R"({"updated": "3"})" << qint64(0);
    }
    void markInboxReadReadsUpdatedAsAnyNumber()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, updated);
        AccountFixture f(false);
        f.answer(SampleBackend::Method::Post, QStringLiteral("/api/v1/inbox/read"), answer);
        QCOMPARE(test::await(ep::markInboxRead(*f.api, {.ids = {3, 5}})), updated);
    }

    // The value column holds JSON source, not plain text, which is why the text row carries its
    // own quotes. Its blanks must survive the round trip, and a stored null must come back as no
    // value rather than as the word "null".
    void getPreferenceGivesTheValueAsText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("whole number") << "12" << std::optional<QString>("12");
        QTest::newRow("fraction") << "0.25" << std::optional<QString>("0.25");
        QTest::newRow("text unchanged") << "\" 12 \"" << std::optional<QString>(" 12 ");
        QTest::newRow("boolean") << "false" << std::optional<QString>("false");
        QTest::newRow("null") << "null" << std::optional<QString>();
    }
    void getPreferenceGivesTheValueAsText()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<QString>, expected);
        AccountFixture f;
        // The row's text is parsed first so that a number, boolean or null is saved with its own
        // JSON type; each row therefore has to be valid JSON.
        test::await(ep::savePreference(*f.api, "digest_hour", *json::parse(value.toStdString())));
        QCOMPARE(test::await(ep::getPreference(*f.api, "digest_hour")), expected);
    }

    // The wrappers treat a failing server differently: a single preference becomes no value and
    // the chart overlays fall back to defaults, but reading the whole preference map lets the
    // ApiFailure through.
    void failuresGiveNoneOrDefaults()
    {
        AccountFixture f;
        // This fault has to last for two requests, the one from getPreference and the later one
        // from accountPreferences.
        f.backend.injectFault(QStringLiteral("/api/v1/preferences"), Fault {});
        f.backend.injectFault(QStringLiteral("/api/v1/preferences/chart-overlays"), Fault {});
        QCOMPARE(test::await(ep::getPreference(*f.api, "digest_hour")), std::nullopt);
        const ChartOverlayPrefs prefs = test::await(ep::chartOverlayPreferences(*f.api));
        // The defaults are volume shown, EMA hidden and nothing to compare with.
        QVERIFY(prefs.showVolume && !prefs.showEma && prefs.compareSymbols.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(ep::accountPreferences(*f.api)));
    }

    // The last three columns are what the signed-in user's map should hold after the save, not
    // what the server sends.
    void savedNamesUpdateTheUserMapAndKeepTheAccount_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<std::optional<QString>>("family");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::newRow("both names")
            << std::optional<QString>("Grace") << std::optional<QString>("Hopper") << "Grace Hopper"
            << "Grace"
            << "Hopper";
        // the server answers "name" null: the old name stays, the answer's names are taken
        QTest::newRow("names cleared")
            << std::optional<QString>() << std::optional<QString>() << "Old Name"
            << ""
            << "";
    }
    void savedNamesUpdateTheUserMapAndKeepTheAccount()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(std::optional<QString>, family);
        QFETCH(QString, name);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        AccountFixture f;
        boost::json::object user = *f.api->user();
        // The planted names differ from what the rows send, so a field that the save failed to
        // update would show.
        user["name"] = "Old Name";
        user["first_name"] = "Old";
        f.api->replaceUser(user);
        const auto guard = f.api->captureSessionGuard();
        // The spy and the guard are made after the user map is prepared, so the single change
        // counted below comes from the save alone.
        QSignalSpy changed(f.api.get(), &OrvexApi::changed);

        test::await(ep::saveProfileNames(*f.api, given, family));
        QCOMPARE(f.userName("name"), name);
        QCOMPARE(f.userName("first_name"), firstName);
        QCOMPARE(f.userName("last_name"), lastName);
        QCOMPARE(f.userName("id"), QString::fromLatin1(SampleAccounts::kOrdinaryUserId));
        QCOMPARE(changed.count(), 1);
        // Changing names leaves the same user signed in, so work begun under the earlier guard may
        // still finish.
        QVERIFY(guard->current());

        // a freshly loaded user record is a new sign-in: guards taken before it are stale
        test::await(f.api->completeSignIn());
        QVERIFY(!guard->current());
    }

    // A refused save must leave the user map as it was and carry the server's own sentence to the
    // caller, not its code "invalid_name".
    void failedProfileSaveChangesNothing()
    {
        AccountFixture f;
        const auto before = f.api->user();
        f.backend.injectFault(QStringLiteral("/api/v1/me/profile"),
            Fault {
                Fault::Kind::Fail, 0, 400, "invalid_name", "Names can be at most 80 characters."});
        try {
            test::await(ep::saveProfileNames(*f.api, QStringLiteral("x"), QStringLiteral("y")));
            QFAIL("the save should fail");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Names can be at most 80 characters."));
        }
        QCOMPARE(f.api->user(), before);
    }

    // Both rows expect the same local history; only the number of requests differs. Without a
    // session nothing is sent, and with a failing server the record is tried once and not
    // repeated.
    void historyStaysLocalWithoutSessionOrServer_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status"); // 0: the server answers
        QTest::addColumn<int>("posts");
        QTest::newRow("no session") << false << 0 << 0;
        QTest::newRow("server failing") << true << 503 << 1;
    }
    void historyStaysLocalWithoutSessionOrServer()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(int, posts);
        AccountFixture f;
        if (!signedIn)
            f.api->clearSession();
        if (status)
            f.backend.injectFault(QStringLiteral("/api/v1/search/history"),
                Fault {Fault::Kind::Fail, 0, status, "unavailable", "Down."});
        // The older entry exists only locally, with a known id that the deletion below can name.
        f.preferences.setSearchHistory({SearchHistoryItem {.id = "sh-9", .query = "older"}});

        test::await(ep::recordSearchHistory(*f.api, f.preferences, QStringLiteral(" nvlx ")));
        // The recorded query is trimmed and goes in front, so " nvlx " before "older" gives
        // "nvlx,older".
        QCOMPARE(queriesOf(test::await(ep::searchHistory(*f.api, f.preferences))),
            QStringLiteral("nvlx,older"));
        test::await(ep::deleteSearchHistoryItem(*f.api, f.preferences, QStringLiteral("sh-9")));
        QCOMPARE(queriesOf(f.preferences.getSearchHistory()), QStringLiteral("nvlx"));
        // With a session the two requests are the POST from recording and the GET from reading.
        // The deletion goes to a path that ends in the item's id, so it is not counted here.
        QCOMPARE(
            f.backend.requestCount(QStringLiteral("/api/v1/search/history")), signedIn ? 2 : 0);
        std::vector<SampleBackend::SeenRequest> seen
            = f.backend.requestsTo(QStringLiteral("/api/v1/search/history"));
        QCOMPARE(std::count_if(seen.begin(), seen.end(),
                     [](const auto &request) { return request.method == "POST"; }),
            posts);
    }

    // Once the server answers, its list overwrites the local one instead of being merged with it,
    // so "only here" disappears.
    void serverHistoryReplacesTheLocalOne()
    {
        AccountFixture f;
        f.preferences.setSearchHistory({SearchHistoryItem {.query = "only here"}});
        // Posting directly, without the history wrapper, puts an entry on the server that the
        // local preferences know nothing about.
        test::await(f.api->request(QStringLiteral("POST"), QStringLiteral("/api/v1/search/history"),
            RequestOptions {.body = boost::json::object {{"query", "from elsewhere"}}}));
        QCOMPARE(queriesOf(test::await(ep::searchHistory(*f.api, f.preferences))),
            QStringLiteral("from elsewhere"));
        // QList::value gives a default item when the list is empty, so a missing entry fails the
        // id check rather than reading out of range.
        const SearchHistoryItem stored = f.preferences.getSearchHistory().value(0);
        QCOMPARE(stored.id, QStringLiteral("sh-1"));
        QVERIFY(stored.searchedAt.has_value());
    }
};

ORVEX_TEST_MAIN(AccountEndpointRulesTest)
#include "tst_account_endpoint_rules.moc"
