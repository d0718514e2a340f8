/*
 * Runs the app's own endpoint functions against an in-process sample backend and checks the
 * dashboard that results: its cards, the upcoming rail, dismissals, and what remains when a
 * section or a whole route fails. init gives each test a new session, and load fetches and parses
 * the dashboard anew on each call, so a test changes something on the backend and loads again to
 * see the effect. A failed section still yields a dashboard that names it in `degraded`, whereas a
 * failed route surfaces as an ApiFailure thrown out of test::await.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/dashboard_endpoints.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/models/dashboard.h"
#include "sample_backend/dashboard_routes.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSet>

#include <functional>
#include <memory>

using namespace orvex;
using namespace orvex::sample;

namespace {

using Call = std::function<QCoro::Task<>(OrvexApi &)>;

DashboardData load(OrvexApi &api)
{
    return DashboardData::fromJson(test::await(endpoints::dashboard(api)));
}

// Lists the kinds of the pinned cards and the feed, with repeated feed kinds taken once. The
// upcoming rail is left out, which is why losing that section removes no kind in failingSection.
QStringList kindsOf(const DashboardData &data)
{
    QStringList kinds;
    for (const auto &pinned : {data.marketPulse, data.favoritesStrip})
        if (pinned)
            kinds << pinned->kind;
    for (const DashboardCard &card : data.feed)
        if (!kinds.contains(card.kind))
            kinds << card.kind;
    return kinds;
}

// Keeps order and repeats; the uniqueness check depends on the repeats.
QStringList idsOf(const QList<DashboardCard> &cards)
{
    QStringList ids;
    for (const DashboardCard &card : cards)
        ids << card.id;
    return ids;
}

// Wraps a call so that its result is discarded and calls of different result types fit one test
// column. T cannot be deduced from a function pointer or lambda, so callers name it.
template<typename T>
Call dropping(std::function<QCoro::Task<T>(OrvexApi &)> call)
{
    // The coroutine reads `call` from the closure, not from its own frame, so the Call must
    // outlive the task. failingRoute holds it in a local until await returns.
    return [call](OrvexApi &api) -> QCoro::Task<> { co_await call(api); };
}

} // namespace

Q_DECLARE_METATYPE(Call)

class DashboardRoutesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, and cleanup after it.
    void init() { _session = std::make_unique<test::SampleSession>(_clock); }
    void cleanup() { _session.reset(); }

    void everyKindOnTheScriptedDay()
    {
        const DashboardData data = load(*_session->api);
        QStringList missing;
        for (const QString &kind : dashboardCardKinds())
            if (!kindsOf(data).contains(kind))
                missing << kind;
        QCOMPARE(missing, QStringList());
        QVERIFY(data.degraded.isEmpty());
        QVERIFY(!data.hasNoFavorites());
        QCOMPARE(data.asOf, QStringLiteral("2026-12-11T21:42:00Z"));
        // Ids are unique: they key dismissal and the page's elements.
        const QStringList ids = idsOf(data.feed) + idsOf(data.upcoming);
        // Feed and rail are joined first, so an id used once in each list fails too.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (const DashboardCard &card : data.feed)
            QVERIFY2(card.occurredAt && !card.title.isEmpty(), qPrintable(card.id));
    }

    void railOverSeveralDays()
    {
        const DashboardData data = load(*_session->api);
        QStringList days;
        QSet<QString> kinds;
        for (const DashboardCard &card : data.upcoming) {
            const QString day
                = QString::fromStdString(std::string(card.payload.at("date").as_string()));
            // Each day's cards come together, in calendar order.
            if (days.isEmpty() || days.last() != day) {
                // A change of day opens a new group, and finding that day already listed means its
                // cards were split: the 14th, 15th and 14th again fail at the third card.
                QVERIFY2(!days.contains(day), qPrintable(day));
                days << day;
            }
            kinds.insert(card.kind);
            QVERIFY(card.payload.at("days_until").as_int64() > 0);
        }
        QCOMPARE(days.size(), 5);
        // Three days after the as-of date of the 11th, from a Friday to a Monday.
        QCOMPARE(days.first(), QStringLiteral("2026-12-14"));
        QCOMPARE(kinds, QSet<QString>({"earnings_upcoming", "ex_dividend", "macro_calendar"}));
    }

    void userWithoutFavorites()
    {
        // The administrator is the account without favourites. Signing in to the same backend
        // changes the user and leaves the market data as it was.
        auto api = test::signedInApi(_session->backend, _clock, SampleAccounts::kAdministratorId);
        const DashboardData data = load(*api);
        QVERIFY(data.hasNoFavorites());
        QVERIFY(data.feed.size() >= 8);
        for (const DashboardCard &card : data.feed)
            QVERIFY2(card.kind != "favorite_headlines" && card.kind != "favorite_big_move",
                qPrintable(card.id));
        QVERIFY(!data.upcoming.isEmpty());
    }

    void dismissalSticksPerUser()
    {
        // The id comes from the feed just loaded, so the checks below concern a card that this
        // user was really shown.
        const QString id = load(*_session->api).feed.first().id;
        test::await(endpoints::dismissDashboardCard(*_session->api, id));
        QVERIFY(!idsOf(load(*_session->api).feed).contains(id));
        // Another session of the same user, and not another user.
        auto again = test::signedInApi(_session->backend, _clock);
        QVERIFY(!idsOf(load(*again).feed).contains(id));
        auto other = test::signedInApi(_session->backend, _clock, SampleAccounts::kAdministratorId);
        QVERIFY(idsOf(load(*other).feed).contains(id));

        try {
            test::await(endpoints::dismissDashboardCard(*_session->api, QString()));
            QFAIL("an empty card id was accepted");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.status(), 400);
            QCOMPARE(failure.code(), QStringLiteral("invalid_card_id"));
        }
    }

    // Pairs a section with the kinds it alone supplies to the pinned cards and the feed. Section
    // names and kinds are separate sets: "news" also carries note_anniversary.
    void failingSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("goneKinds");
        QTest::newRow("market pulse") << "market_pulse" << QStringList {"market_pulse"};
        QTest::newRow("favourites") << "favorites" << QStringList {"favorites_strip"};
        QTest::newRow("market") << "market" << QStringList {"favorite_big_move", "market_movers"};
        QTest::newRow("earnings") << "earnings"
                                  << QStringList {"earnings_upcoming", "earnings_result",
                                         "transcript_available"};
        QTest::newRow("corporate events")
            << "corporate_events" << QStringList {"dividend_event", "sec_8k", "index_change"};
        QTest::newRow("smart money") << "smart_money"
                                     << QStringList {"insider_buying", "congress_trade",
                                            "guru_move", "analyst_action", "quality_on_sale"};
        QTest::newRow("news") << "news"
                              << QStringList {"favorite_headlines", "market_headlines",
                                     "orvexwire_briefing", "news_digest", "note_anniversary"};
        QTest::newRow("upcoming") << "upcoming" << QStringList {};
    }
    void failingSection()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, goneKinds);
        SampleDashboard::of(_session->backend).failSection(section);
        const DashboardData data = load(*_session->api);
        QCOMPARE(data.degraded, QStringList {section});
        const QStringList kinds = kindsOf(data);
        for (const QString &kind : goneKinds)
            QVERIFY2(!kinds.contains(kind), qPrintable(kind));
        // The loop above shows that the listed kinds are gone; the count shows that no others went
        // with them. For smart_money, exactly five fewer must remain.
        QCOMPARE(kinds.size(), dashboardCardKinds().size() - goneKinds.size());
        // The rail depends on its own section: an earnings failure takes earnings_upcoming out of
        // the feed but leaves the rail filled.
        QCOMPARE(data.upcoming.isEmpty(), section == "upcoming");

        SampleDashboard::of(_session->backend).clearFailures();
        QVERIFY(load(*_session->api).degraded.isEmpty());
    }

    void failingRoute_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Call>("call");
        QTest::newRow("dashboard")
            << "/api/v1/dashboard" << dropping<boost::json::object>(&endpoints::dashboard);
        QTest::newRow("dismissal")
            << "/api/v1/dashboard/dismiss" << dropping<boost::json::object>([](OrvexApi &api) {
                   return endpoints::dismissDashboardCard(api, "x");
               });
        QTest::newRow("favourites")
            << "/api/v1/favorites" << dropping<boost::json::object>(&endpoints::favorites);
        QTest::newRow("quotes") << "/api/v1/favorites/quotes"
                                << dropping<boost::json::object>(&endpoints::quotes);
        // The fault is set on the route's pattern, with {symbol} in place, and still hits the
        // request for ALPN.
        QTest::newRow("spark series") << "/api/v1/stocks/{symbol}/chart/intraday"
                                      << dropping<boost::json::object>([](OrvexApi &api) {
                                             return endpoints::intradayChart(api, "ALPN", "1D");
                                         });
    }
    void failingRoute()
    {
        QFETCH(QString, pattern);
        QFETCH(Call, call);
        // Failing before any answer, which the client could keep, arrives.
        _session->backend.injectFault(
            pattern, {Fault::Kind::Fail, 0, 503, "unavailable", "The service is resting."});
        try {
            test::await(call(*_session->api));
            QFAIL("the failing route answered");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.status(), 503);
            QCOMPARE(failure.message(), QStringLiteral("The service is resting."));
        }
        // The same call must now succeed, which shows that the error came from the fault and not
        // from the arguments. An ApiFailure here would fail the test.
        _session->backend.clearFaults();
        test::await(call(*_session->api));
    }

private:
    // Declared before the session made with it, so that it is destroyed after it.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
};

ORVEX_TEST_MAIN(DashboardRoutesTest)
#include "tst_dashboard_routes.moc"
