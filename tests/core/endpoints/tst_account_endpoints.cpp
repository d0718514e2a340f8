/*
 * Runs the account wrappers against the sample backend and checks both sides of each call: the
 * request that reached the server and what the wrapper made of the answer. A table row carries a
 * coroutine that may call several wrappers, for instance to save a value before reading it. The
 * row's pattern and method then pick out which of those requests is compared, and the last match
 * counts, so the call under test must be the last one of its method on that pattern. Counts and
 * ids in the expected results depend on the sample account's starting data.
 */
#include "tests/core/endpoints/account_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace orvex::test;
namespace ep = orvex::endpoints;

// Qt Test finds the rows by name: the slot ending in _data fills the table, and the slot without
// that ending runs once for each row.
class AccountEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    // The values of a row are streamed in the order in which the columns are added below, and
    // their types must match the columns. Plain string literals are stored as QString, so even the
    // body column is a QString and is turned into bytes only for the comparison.
    void wrappersSendAndRead_data()
    {
        QTest::addColumn<AccountCall>("call");
        // The pattern is the route under which the backend files its requests, and the path is
        // what was really sent, percent-encoded. They differ only in the row that deletes one
        // history item.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("result");

        QTest::newRow("profileNames")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const auto answer = co_await ep::profileNames(api);
                   co_return member(answer, "given_name");
               })
            << "/api/v1/me/profile"
            << "GET"
            << "/api/v1/me/profile"
            << ""
            << ""
            << "Ada";
        // An absent family name is sent as an explicit null rather than left out of the body, so
        // the server clears it and the full name in its answer is just "Grace".
        QTest::newRow("saveProfileNames")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const auto answer
                       = co_await ep::saveProfileNames(api, QStringLiteral("Grace"), std::nullopt);
                   co_return member(answer, "name");
               })
            << "/api/v1/me/profile"
            << "PATCH"
            << "/api/v1/me/profile"
            << ""
            << R"({"given_name":"Grace","family_name":null})"
            << "Grace";
        // The save gives the map something to hold. Its POST goes to the same pattern as the read,
        // and the row's method GET keeps the two apart. The result has a single member, so nothing
        // else was stored beforehand.
        QTest::newRow("accountPreferences")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   co_await ep::savePreference(api, QStringLiteral("digest_hour"), 7);
                   const auto preferences = co_await ep::accountPreferences(api);
                   co_return text(preferences);
               })
            << "/api/v1/preferences"
            << "GET"
            << "/api/v1/preferences"
            << ""
            << ""
            << R"({"digest_hour":7})";
        // The blank in the name shows that query values are percent-encoded. Nothing is stored
        // under that name, so the wrapper gives no value and the row prints "none".
        QTest::newRow("getPreference") << AccountCall(
            [](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                const auto value = co_await ep::getPreference(api, QStringLiteral("digest hour"));
                co_return value.value_or(QStringLiteral("none"));
            }) << "/api/v1/preferences"
                                       << "GET"
                                       << "/api/v1/preferences"
                                       << "name=digest%20hour"
                                       << ""
                                       << "none";
        // The number must travel as a JSON number, 12 and not "12".
        QTest::newRow("savePreference")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const auto answer
                       = co_await ep::savePreference(api, QStringLiteral("digest_hour"), 12);
                   co_return member(answer, "value");
               })
            << "/api/v1/preferences"
            << "POST"
            << "/api/v1/preferences"
            << ""
            << R"({"name":"digest_hour","value":12})"
            << "12";
        // Nothing is saved beforehand, so the three flags are what the wrapper reports for an
        // account whose channels were never set.
        QTest::newRow("alertChannels")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const AlertChannels channels = co_await ep::alertChannels(api);
                   co_return channelsText(channels);
               })
            << "/api/v1/preferences"
            << "GET"
            << "/api/v1/preferences"
            << "name=alert_channels"
            << ""
            << "1 1 0";
        // The request compared is the POST, although a GET follows it on the same path. That GET
        // reads the flags back, which shows that the nesting under "in_app" is written and read in
        // the same way.
        QTest::newRow("saveAlertChannels")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   // The flags are given by position: price_move, all_time_high, week52.
                   // Reordering the members of AlertChannels would silently change what is sent.
                   const AlertChannels wanted {false, true, true};
                   co_await ep::saveAlertChannels(api, wanted);
                   const AlertChannels channels = co_await ep::alertChannels(api);
                   co_return channelsText(channels);
               })
            << "/api/v1/preferences"
            << "POST"
            << "/api/v1/preferences"
            << ""
            << R"({"name":"alert_channels","value":{"in_app":{"price_move":false,"all_time_high":true,"week52":true}}})"
            << "0 1 1";
        QTest::newRow("favoritesAlertPreferences")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const auto rules = co_await ep::favoritesAlertPreferences(api);
                   co_return member(rules, "threshold");
               })
            << "/api/v1/alerts/preferences"
            << "GET"
            << "/api/v1/alerts/preferences"
            << ""
            << ""
            << "5.0";
        // The rule is handed over with a single member and sent just as it is; the wrapper adds no
        // defaults to the body.
        QTest::newRow("saveFavoritesAlertPreferences")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   boost::json::object rule {{"threshold", 7.5}};
                   const boost::json::object saved
                       = co_await ep::saveFavoritesAlertPreferences(api, std::move(rule));
                   co_return member(saved, "threshold");
               })
            << "/api/v1/alerts/preferences"
            << "POST"
            << "/api/v1/alerts/preferences"
            << ""
            << R"({"threshold":7.5})"
            << "7.5";
        // The EMA switch is saved as an ordinary preference and then read through the overlay
        // address, so the two addresses must share their storage. Volume was never saved and still
        // reads as shown.
        QTest::newRow("chartOverlayPreferences") << AccountCall([](OrvexApi &api, UiPreferences &)
                                                                    -> QCoro::Task<QString> {
            co_await ep::savePreference(api, QStringLiteral("chart_show_ema"), true);
            const ChartOverlayPrefs prefs = co_await ep::chartOverlayPreferences(api);
            co_return QStringLiteral("volume %1 ema %2").arg(prefs.showVolume).arg(prefs.showEma);
        }) << "/api/v1/preferences/chart-overlays"
                                                 << "GET"
                                                 << "/api/v1/preferences/chart-overlays"
                                                 << ""
                                                 << ""
                                                 << "volume 1 ema 1";
        // The later search comes first: recording "b" and then "a" gives "a,b".
        QTest::newRow("searchHistory")
            << AccountCall([](OrvexApi &api, UiPreferences &preferences) -> QCoro::Task<QString> {
                   co_await ep::recordSearchHistory(api, preferences, QStringLiteral("b"));
                   co_await ep::recordSearchHistory(api, preferences, QStringLiteral("a"));
                   const auto items = co_await ep::searchHistory(api, preferences);
                   co_return queriesOf(items);
               })
            << "/api/v1/search/history"
            << "GET"
            << "/api/v1/search/history"
            << ""
            << ""
            << "a,b";
        // The blanks around the query are trimmed before it is sent and before it is stored. The
        // empty string and the absent value passed last leave no members in the body, so only
        // "query" and "result_name" go out.
        QTest::newRow("recordSearchHistory")
            << AccountCall([](OrvexApi &api, UiPreferences &preferences) -> QCoro::Task<QString> {
                   co_await ep::recordSearchHistory(api, preferences, QStringLiteral(" nvlx "),
                       QStringLiteral("Novalux"), QString(), std::nullopt);
                   co_return queriesOf(preferences.getSearchHistory());
               })
            << "/api/v1/search/history"
            << "POST"
            << "/api/v1/search/history"
            << ""
            << R"({"query":"nvlx","result_name":"Novalux"})"
            << "nvlx";
        // The blank in the id must reach the server as %20. The entry is recorded and deleted with
        // the same text, and the local history is empty afterwards.
        QTest::newRow("deleteSearchHistoryItem")
            << AccountCall([](OrvexApi &api, UiPreferences &preferences) -> QCoro::Task<QString> {
                   co_await ep::recordSearchHistory(api, preferences, QStringLiteral("sh 1"));
                   co_await ep::deleteSearchHistoryItem(api, preferences, QStringLiteral("sh 1"));
                   co_return queriesOf(preferences.getSearchHistory());
               })
            << "/api/v1/search/history/{id}"
            << "DELETE"
            << "/api/v1/search/history/sh%201"
            << ""
            << ""
            << "";
        // The DELETE goes to the collection's own path, without an id. Reading through
        // searchHistory afterwards asks the server again, so the empty result covers its copy as
        // well as the local one.
        QTest::newRow("clearSearchHistory")
            << AccountCall([](OrvexApi &api, UiPreferences &preferences) -> QCoro::Task<QString> {
                   co_await ep::recordSearchHistory(api, preferences, QStringLiteral("a"));
                   co_await ep::clearSearchHistory(api, preferences);
                   const auto items = co_await ep::searchHistory(api, preferences);
                   co_return queriesOf(items);
               })
            << "/api/v1/search/history"
            << "DELETE"
            << "/api/v1/search/history"
            << ""
            << ""
            << "";
        // Six is the sample account's starting number of favorites; the two setFavorite rows count
        // up and down from it.
        QTest::newRow("favorites")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const auto answer = co_await ep::favorites(api);
                   co_return QString::number(json::objects(answer, "items").size());
               })
            << "/api/v1/favorites"
            << "GET"
            << "/api/v1/favorites"
            << ""
            << ""
            << "6";
        // The quotes come as one object with a member for each symbol, so its size is the number
        // of quotes. The pointer is used directly, so the answer has to contain "quotes".
        QTest::newRow("quotes") << AccountCall(
            [](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                const auto answer = co_await ep::quotes(api);
                co_return QString::number(json::objectAt(answer, "quotes")->size());
            }) << "/api/v1/favorites/quotes"
                                << "GET"
                                << "/api/v1/favorites/quotes"
                                << ""
                                << ""
                                << "6";
        // The symbol is sent in the case it was given; the wrapper does not put it in capitals.
        // The list is read again to show the effect, 6 + 1 = 7, which works only while the symbol
        // is not among the starting favorites.
        QTest::newRow("setFavorite on")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   co_await ep::setFavorite(api, QStringLiteral("otec"), true);
                   const auto answer = co_await ep::favorites(api);
                   co_return QString::number(json::objects(answer, "items").size());
               })
            << "/api/v1/favorites/add"
            << "POST"
            << "/api/v1/favorites/add"
            << ""
            << R"({"symbol":"otec"})"
            << "7";
        // The symbol has to be among the starting favorites for the count to drop from 6 to 5.
        QTest::newRow("setFavorite off")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   co_await ep::setFavorite(api, QStringLiteral("ALPN"), false);
                   const auto answer = co_await ep::favorites(api);
                   co_return QString::number(json::objects(answer, "items").size());
               })
            << "/api/v1/favorites/remove"
            << "POST"
            << "/api/v1/favorites/remove"
            << ""
            << R"({"symbol":"ALPN"})"
            << "5";
        // Here the query is both trimmed and put in capitals, so " otmf " goes out as "OTMF". The
        // type and the two limits are added by the wrapper.
        QTest::newRow("search") << AccountCall(
            [](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                const QList<Stock> rows = co_await ep::search(api, QStringLiteral(" otmf "));
                co_return symbolsOf(rows);
            }) << "/api/v1/search"
                                << "GET"
                                << "/api/v1/search"
                                << "q=OTMF&type=all&limit=60&newsLimit=1"
                                << ""
                                << "OTMF OTMFX";
        // A page of 50 that starts at 150 ends at 101. That lowest id is also the marker for the
        // next page, to be passed as `before`.
        QTest::newRow("inbox first page")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const InboxPage page = co_await ep::inbox(api);
                   co_return pageText(page);
               })
            << "/api/v1/inbox"
            << "GET"
            << "/api/v1/inbox"
            << "limit=50"
            << ""
            << "150..101 next 101";
        // The marker itself is excluded: before 21 gives 20 down to 1. These 20 are fewer than the
        // limit of 50, so there is no further page.
        QTest::newRow("inbox older page")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const InboxPage page = co_await ep::inbox(api, 21);
                   co_return pageText(page);
               })
            << "/api/v1/inbox"
            << "GET"
            << "/api/v1/inbox"
            << "limit=50&before=21"
            << ""
            << "20..1 next none";
        // The second number is the id of the newest message, not how many messages there are.
        QTest::newRow("inboxUnreadCount")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
                   const InboxUnread unread = co_await ep::inboxUnreadCount(api);
                   co_return QStringLiteral("%1 of %2").arg(unread.count).arg(unread.newestId);
               })
            << "/api/v1/inbox/unread-count"
            << "GET"
            << "/api/v1/inbox/unread-count"
            << ""
            << ""
            << "5 of 150";
        // Without an upper id, "up_to_id" is still sent, as null, and all five unread messages are
        // marked.
        QTest::newRow("markInboxRead all") << markRead({.all = true}) << "/api/v1/inbox/read"
                                           << "POST"
                                           << "/api/v1/inbox/read"
                                           << ""
                                           << R"({"all":true,"up_to_id":null})"
                                           << "5";
        // When `all` is set the listed ids are dropped from the body. With 146 to 150 unread, the
        // limit of 147 takes in 146 and 147, hence 2.
        QTest::newRow("markInboxRead all up to")
            << markRead({.all = true, .ids = {1}, .upToId = 147}) << "/api/v1/inbox/read"
            << "POST"
            << "/api/v1/inbox/read"
            << ""
            << R"({"all":true,"up_to_id":147})"
            << "2";
        // The result counts the messages that changed, not the ids sent: 146 was unread, while 3
        // had been read already.
        QTest::newRow("markInboxRead ids") << markRead({.ids = {146, 3}}) << "/api/v1/inbox/read"
                                           << "POST"
                                           << "/api/v1/inbox/read"
                                           << ""
                                           << R"({"ids":[146,3]})"
                                           << "1";
        // Empty options still make a request, with an empty id list, and it marks nothing.
        QTest::newRow("markInboxRead nothing") << markRead({}) << "/api/v1/inbox/read"
                                               << "POST"
                                               << "/api/v1/inbox/read"
                                               << ""
                                               << R"({"ids":[]})"
                                               << "0";
    }
    void wrappersSendAndRead()
    {
        QFETCH(AccountCall, call);
        QFETCH(QString, pattern);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, body);
        QFETCH(QString, result);
        // The fixture is new for each row, so favorites added or messages read in one row do not
        // shift the counts expected in another.
        AccountFixture f;
        // The call has to finish before the backend is asked what it saw.
        QCOMPARE(test::await(call(*f.api, f.preferences)), result);
        std::vector<SampleBackend::SeenRequest> seen = f.backend.requestsTo(pattern);
        // A row's coroutine may both read and write on one pattern, so the requests of other
        // methods are removed before the last one is taken.
        std::erase_if(seen, [&](const auto &request) { return request.method != method; });
        // QVERIFY leaves the slot when it fails, so back() below is never called on an empty
        // vector.
        QVERIFY(!seen.empty());
        // This refers to an element of `seen`, which must not be changed while `sent` is in use.
        const SampleBackend::SeenRequest &sent = seen.back();
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.query, query);
        // Both sides go through compact, so the expected JSON is brought to the same form as the
        // sent one before they are compared.
        QCOMPARE(compact(sent.body), compact(body.toUtf8()));
    }
};

ORVEX_TEST_MAIN(AccountEndpointsTest)
#include "tst_account_endpoints.moc"
