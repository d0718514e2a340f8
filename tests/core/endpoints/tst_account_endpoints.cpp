#include "app/core/api_failure.h"
#include "app/core/endpoints/account_endpoints.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/inbox_endpoints.h"
#include "app/core/endpoints/search_endpoints.h"
#include "app/core/session_guard.h"
#include "app/shared/ui_preferences.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;
using namespace orvex::sample;
namespace ep = orvex::endpoints;

namespace {

// One wrapper call; yields a short text of what the wrapper returned.
using AccountCall = std::function<QCoro::Task<QString>(OrvexApi &api, UiPreferences &preferences)>;

struct AccountFixture : test::EndpointFixture {
    using EndpointFixture::EndpointFixture;

    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};

    void answer(SampleBackend::Method method, const QString &path, const QString &json)
    {
        backend.route(method, path, [json](const HttpRequest &) {
            return HttpResponse::json(*json::parse(json.toStdString()));
        });
    }

    QString userName(std::string_view key) const
    {
        const json::Value *value = json::find(*api->user(), key);
        return value ? textForm(*value) : QStringLiteral("absent");
    }
};

QString compact(const QByteArray &json)
{
    if (json.isEmpty())
        return QString();
    return json::toQString(boost::json::serialize(*json::parse(json.toStdString())));
}

QString text(const boost::json::value &value)
{
    return json::toQString(boost::json::serialize(value));
}

QString member(const boost::json::object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    return value ? textForm(*value) : QStringLiteral("absent");
}

QString symbolsOf(const QList<Stock> &rows)
{
    QStringList symbols;
    for (const Stock &row : rows)
        symbols.append(row.symbol());
    return symbols.join(u' ');
}

QString queriesOf(const QList<SearchHistoryItem> &items)
{
    QStringList queries;
    for (const SearchHistoryItem &item : items)
        queries.append(item.query);
    return queries.join(u',');
}

QString pageText(const InboxPage &page)
{
    if (page.items.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("%1..%2 next %3")
        .arg(page.items.first().id)
        .arg(page.items.last().id)
        .arg(page.nextBefore ? QString::number(*page.nextBefore) : QStringLiteral("none"));
}

QString channelsText(const AlertChannels &channels)
{
    return QStringLiteral("%1 %2 %3")
        .arg(channels.priceMove)
        .arg(channels.allTimeHigh)
        .arg(channels.week52);
}

AccountCall markRead(ep::InboxReadMarks marks)
{
    return [marks](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
        const qint64 updated = co_await ep::markInboxRead(api, marks);
        co_return QString::number(updated);
    };
}

} // namespace

Q_DECLARE_METATYPE(AccountCall)

class AccountEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void wrappersSendAndRead_data()
    {
        QTest::addColumn<AccountCall>("call");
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
        QTest::newRow("saveAlertChannels")
            << AccountCall([](OrvexApi &api, UiPreferences &) -> QCoro::Task<QString> {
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
            << "120..71 next 71";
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
            << "5 of 120";
        QTest::newRow("markInboxRead all") << markRead({.all = true}) << "/api/v1/inbox/read"
                                           << "POST"
                                           << "/api/v1/inbox/read"
                                           << ""
                                           << R"({"all":true,"up_to_id":null})"
                                           << "5";
        QTest::newRow("markInboxRead all up to")
            << markRead({.all = true, .ids = {1}, .upToId = 117}) << "/api/v1/inbox/read"
            << "POST"
            << "/api/v1/inbox/read"
            << ""
            << R"({"all":true,"up_to_id":117})"
            << "2";
        QTest::newRow("markInboxRead ids") << markRead({.ids = {116, 3}}) << "/api/v1/inbox/read"
                                           << "POST"
                                           << "/api/v1/inbox/read"
                                           << ""
                                           << R"({"ids":[116,3]})"
                                           << "1";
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
        AccountFixture f;
        QCOMPARE(test::await(call(*f.api, f.preferences)), result);
        std::vector<SampleBackend::SeenRequest> seen = f.backend.requestsTo(pattern);
        std::erase_if(seen, [&](const auto &request) { return request.method != method; });
        QVERIFY(!seen.empty());
        const SampleBackend::SeenRequest &sent = seen.back();
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.query, query);
        QCOMPARE(compact(sent.body), compact(body.toUtf8()));
    }

    void searchPutsExactFundsFirstOnlyWithoutAnExactStock_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("symbols");
        QTest::newRow("exact fund leads")
            << R"({"stocks": [{"symbol": "VTIP"}], "funds": [{"symbol": "VTIAX"}, {"symbol": "VTI"}]})"
            << "VTI VTIP VTIAX";
        QTest::newRow("exact stock keeps the order")
            << R"({"stocks": [{"symbol": "VTI"}, {"symbol": "VTIP"}], "funds": [{"symbol": "VTI"}]})"
            << "VTI VTIP VTI";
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

    void searchRefusesRowsThatAreNotObjectsAndSkipsBlankQueries()
    {
        AccountFixture f(false);
        f.answer(SampleBackend::Method::Get, QStringLiteral("/api/v1/search"),
            R"({"stocks": [{"symbol": "VTI"}], "funds": ["VTI"]})");
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, test::await(ep::search(*f.api, QStringLiteral("vti"))));
        QVERIFY(test::await(ep::search(*f.api, QStringLiteral(" \t "))).isEmpty());
        QCOMPARE(f.backend.requestCount(QStringLiteral("/api/v1/search")), 1);
    }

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
        test::await(ep::savePreference(*f.api, "digest_hour", *json::parse(value.toStdString())));
        QCOMPARE(test::await(ep::getPreference(*f.api, "digest_hour")), expected);
    }

    void failuresGiveNoneOrDefaults()
    {
        AccountFixture f;
        f.backend.injectFault(QStringLiteral("/api/v1/preferences"), Fault {});
        f.backend.injectFault(QStringLiteral("/api/v1/preferences/chart-overlays"), Fault {});
        QCOMPARE(test::await(ep::getPreference(*f.api, "digest_hour")), std::nullopt);
        const ChartOverlayPrefs prefs = test::await(ep::chartOverlayPreferences(*f.api));
        QVERIFY(prefs.showVolume && !prefs.showEma && prefs.compareSymbols.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(ep::accountPreferences(*f.api)));
    }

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
        user["name"] = "Old Name";
        user["first_name"] = "Old";
        f.api->replaceUser(user);
        const auto guard = f.api->captureSessionGuard();
        QSignalSpy changed(f.api.get(), &OrvexApi::changed);

        test::await(ep::saveProfileNames(*f.api, given, family));
        QCOMPARE(f.userName("name"), name);
        QCOMPARE(f.userName("first_name"), firstName);
        QCOMPARE(f.userName("last_name"), lastName);
        QCOMPARE(f.userName("id"), QString::fromLatin1(SampleAccounts::kOrdinaryUserId));
        QCOMPARE(changed.count(), 1);
        QVERIFY(guard->current());

        // a freshly loaded user record is a new sign-in: guards taken before it are stale
        test::await(f.api->completeSignIn());
        QVERIFY(!guard->current());
    }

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
        f.preferences.setSearchHistory({SearchHistoryItem {.id = "sh-9", .query = "older"}});

        test::await(ep::recordSearchHistory(*f.api, f.preferences, QStringLiteral(" nvlx ")));
        QCOMPARE(queriesOf(test::await(ep::searchHistory(*f.api, f.preferences))),
            QStringLiteral("nvlx,older"));
        test::await(ep::deleteSearchHistoryItem(*f.api, f.preferences, QStringLiteral("sh-9")));
        QCOMPARE(queriesOf(f.preferences.getSearchHistory()), QStringLiteral("nvlx"));
        QCOMPARE(
            f.backend.requestCount(QStringLiteral("/api/v1/search/history")), signedIn ? 2 : 0);
        std::vector<SampleBackend::SeenRequest> seen
            = f.backend.requestsTo(QStringLiteral("/api/v1/search/history"));
        QCOMPARE(std::count_if(seen.begin(), seen.end(),
                     [](const auto &request) { return request.method == "POST"; }),
            posts);
    }

    void serverHistoryReplacesTheLocalOne()
    {
        AccountFixture f;
        f.preferences.setSearchHistory({SearchHistoryItem {.query = "only here"}});
        test::await(f.api->request(QStringLiteral("POST"), QStringLiteral("/api/v1/search/history"),
            RequestOptions {.body = boost::json::object {{"query", "from elsewhere"}}}));
        QCOMPARE(queriesOf(test::await(ep::searchHistory(*f.api, f.preferences))),
            QStringLiteral("from elsewhere"));
        const SearchHistoryItem stored = f.preferences.getSearchHistory().value(0);
        QCOMPARE(stored.id, QStringLiteral("sh-1"));
        QVERIFY(stored.searchedAt.has_value());
    }
};

ORVEX_TEST_MAIN(AccountEndpointsTest)
#include "tst_account_endpoints.moc"
