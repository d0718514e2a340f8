/*
 * Checks how a dashboard answer is parsed into pinned cards, a feed and an upcoming rail, and what
 * makes the whole answer fail. Structure of the wrong type is tolerated and unusable cards are
 * left out, but a mistyped text field in a card that is read throws JsonTypeError. Each test
 * builds its JSON, some by splicing a row's fragment into a template, and passes it through
 * answer(). Further tests cover the signature used to compare two answers and the rule for having
 * no favorites.
 */
#include "app/models/dashboard.h"
#include "tests/support/test_main.h"

#include <QTest>
#include <boost/json.hpp>

using namespace orvex;

namespace {

DashboardData answer(const QString &json)
{
    // Hands over the parsed value whatever its kind, so a top-level array reaches fromJson too.
    // Malformed JSON throws Boost's own error, not JsonTypeError.
    return DashboardData::fromJson(boost::json::parse(json.toStdString()));
}

QStringList ids(const QList<DashboardCard> &cards)
{
    QStringList result;
    for (const DashboardCard &card : cards)
        result.append(card.id);
    return result;
}

} // namespace

class DashboardDataTest : public QObject {
    Q_OBJECT
private slots:
    void anEmptyAnswerHasNothing()
    {
        const DashboardData data = answer("{}");
        QVERIFY(!data.asOf && !data.marketPulse && !data.favoritesStrip);
        QVERIFY(data.feed.isEmpty() && data.upcoming.isEmpty() && data.degraded.isEmpty());
        // Without a favorites strip the result is false: a missing strip does not count as having
        // no favorites.
        QVERIFY(!data.hasNoFavorites());
    }

    void unreadableCardsAreLeftOutInServerOrder()
    {
        const DashboardData data = answer(R"({"feed": [
            {"id": "a", "kind": "x", "rank": 1}, 5, {"id": "", "kind": "x"}, {"id": "b"},
            {"id": "c", "kind": "y", "title": null, "rank": 99}, {"id": 4, "kind": "x"}],
            "rail": {"upcoming": [{"id": "u", "kind": "earnings_upcoming"}, []]}})");
        // Two of six survive. The bare 5, the empty id, the card without a kind and the numeric id
        // are dropped without failing the answer.
        QCOMPARE(ids(data.feed), QStringList({"a", "c"}));
        QCOMPARE(data.feed.at(1).title, QString());
        QCOMPARE(ids(data.upcoming), QStringList({"u"}));
    }

    void theCardFields()
    {
        const DashboardData data = answer(R"({"pinned": {"market_pulse": {"id": "p",
            "kind": "market_pulse", "title": "Pulse", "link": "/stock/ALPN", "symbol": "ALPN",
            "body": "Up", "web_url": "https:\/\/example.com\/a", "occurred_at": "2024-03-05T14:30:00Z",
            "payload": {"b": 1, "a": [2]}}, "favorites_strip": []}})");
        // An array in place of the card object leaves the strip unset.
        QVERIFY(!data.favoritesStrip);
        const DashboardCard &card = *data.marketPulse;
        QCOMPARE(card.title, QStringLiteral("Pulse"));
        QCOMPARE(card.link, QStringLiteral("/stock/ALPN"));
        QCOMPARE(card.symbol, QStringLiteral("ALPN"));
        QCOMPARE(card.body, QStringLiteral("Up"));
        QCOMPARE(card.webUrl, QStringLiteral("https://example.com/a"));
        QCOMPARE(card.occurredAt, QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC));
        // Boost.JSON objects keep insertion order, so "b" must still come before "a"; a payload
        // rebuilt in sorted order would fail here.
        QCOMPARE(boost::json::serialize(card.payload), std::string(R"({"b":1,"a":[2]})"));
    }

    void lenientValues_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("occurredAt");
        QTest::addColumn<bool>("emptyPayload");
        QTest::newRow("no date-time")
            << R"({"id": "a", "kind": "x", "occurred_at": "next tuesday"})" << false << true;
        // The text has the right shape but February 2024 ends on the 29th, so the time is left
        // unset while the card stays. The last row uses the 29th as the valid counterpart.
        QTest::newRow("impossible day")
            << R"({"id": "a", "kind": "x", "occurred_at": "2024-02-30T10:00:00Z"})" << false
            << true;
        QTest::newRow("payload array")
            << R"({"id": "a", "kind": "x", "payload": [1]})" << false << true;
        QTest::newRow("payload text")
            << R"({"id": "a", "kind": "x", "payload": "p"})" << false << true;
        QTest::newRow("date and payload")
            << R"({"id": "a", "kind": "x", "occurred_at": "2024-02-29T10:00:00Z",
                   "payload": {"k": 1}})"
            << true << false;
    }
    void lenientValues()
    {
        QFETCH(QString, card);
        QFETCH(bool, occurredAt);
        QFETCH(bool, emptyPayload);
        const DashboardData data = answer(QStringLiteral("{\"feed\": [%1]}").arg(card));
        QCOMPARE(data.feed.size(), 1);
        QCOMPARE(data.feed.first().occurredAt.has_value(), occurredAt);
        QCOMPARE(data.feed.first().payload.empty(), emptyPayload);
    }

    void aMistypedTextFailsTheWholeAnswer_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        QTest::newRow("title number")
            << R"({"feed": [{"id": "a", "kind": "x", "title": 7}]})" << true;
        QTest::newRow("link bool")
            << R"({"feed": [{"id": "a", "kind": "x", "link": true}]})" << true;
        QTest::newRow("symbol object")
            << R"({"rail": {"upcoming": [{"id": "a", "kind": "x", "symbol": {}}]}})" << true;
        QTest::newRow("body array")
            << R"({"pinned": {"market_pulse": {"id": "a", "kind": "x", "body": []}}})" << true;
        QTest::newRow("web_url number")
            << R"({"feed": [{"id": "a", "kind": "x", "web_url": 1}]})" << true;
        // A number here fails the answer, while unreadable text such as "next tuesday" merely
        // leaves the time unset.
        QTest::newRow("occurred_at number")
            << R"({"feed": [{"id": "a", "kind": "x", "occurred_at": 1700000000}]})" << true;
        QTest::newRow("as_of number") << R"({"as_of": 3})" << true;
        QTest::newRow("not an object") << R"([{"id": "a", "kind": "x"}])" << true;
        QTest::newRow("nulls are absent")
            << R"({"as_of": null, "feed": [{"id": "a", "kind": "x", "title": null,
                   "link": null, "symbol": null, "body": null, "web_url": null,
                   "occurred_at": null}]})"
            << false;
        // The numeric title would throw if it were read, so the id check has to come before the
        // text fields.
        QTest::newRow("a card without an id is not read")
            << R"({"feed": [{"kind": "x", "title": 7}]})" << false;
        // Containers of the wrong kind count as absent. Strictness applies to the text fields and
        // to the answer itself, which must be an object.
        QTest::newRow("structure of the wrong type")
            << R"({"pinned": 1, "rail": [], "feed": {}, "degraded": "x"})" << false;
    }
    void aMistypedTextFailsTheWholeAnswer()
    {
        QFETCH(QString, json);
        QFETCH(bool, fails);
        bool failed = false;
        // Catches JsonTypeError alone, so any other exception, such as a parse error from a
        // malformed row, escapes and is not counted as the expected failure.
        try {
            answer(json);
        } catch (const json::JsonTypeError &) {
            failed = true;
        }
        QCOMPARE(failed, fails);
    }

    void degradedKeepsNonEmptyNames()
    {
        QCOMPARE(answer(R"({"degraded": ["news", "", 3, "smart_money"]})").degraded,
            QStringList({"news", "smart_money"}));
    }

    void signatures_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        // The top-level as_of stays out of the signature, so two answers 30 seconds apart with the
        // same content compare equal.
        QTest::newRow("only as_of differs")
            << R"({"feed": [], "as_of": "2024-01-02T15:00:00Z"})"
            << R"({"feed": [], "as_of": "2024-01-02T15:00:30Z"})" << true;
        // Key order counts, so the signature treats equal payloads with reordered keys as a
        // change.
        QTest::newRow("payload key order")
            << R"({"feed": [{"id": "a", "kind": "x", "payload": {"p": 1, "q": 2}}]})"
            << R"({"feed": [{"id": "a", "kind": "x", "payload": {"q": 2, "p": 1}}]})" << false;
        // Leaving out as_of applies to the top level and must not reach into payloads.
        QTest::newRow("a nested as_of counts")
            << R"({"feed": [{"id": "a", "kind": "x", "payload": {"as_of": "1"}}]})"
            << R"({"feed": [{"id": "a", "kind": "x", "payload": {"as_of": "2"}}]})" << false;
        // Keys outside the known sections still change the signature.
        QTest::newRow("an added key") << R"({"feed": []})"
                                      << R"({"feed": [], "extra": 1})" << false;
    }
    void signatures()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(answer(first).signature == answer(second).signature, same);
    }

    void noFavorites_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("none");
        QTest::newRow("total 0, no items") << R"({"total": 0})" << true;
        QTest::newRow("total text 0, empty items") << R"({"total": "0", "items": []})" << true;
        // An object under items counts as no items, and a missing total does not prevent the
        // result from being true.
        QTest::newRow("no total, items not a list") << R"({"items": {}})" << true;
        // One item outweighs a total of 0, even when that item is an empty object.
        QTest::newRow("total 0, one item") << R"({"total": 0, "items": [{}]})" << false;
        QTest::newRow("total 3") << R"({"total": 3})" << false;
    }
    void noFavorites()
    {
        QFETCH(QString, payload);
        QFETCH(bool, none);
        // The row's payload goes into a strip with an id and a kind, since the feed tests show
        // cards lacking either being dropped.
        const DashboardData data = answer(QStringLiteral("{\"pinned\": {\"favorites_strip\": "
                                                         "{\"id\": \"s\", \"kind\": "
                                                         "\"favorites_strip\", \"payload\": %1}}}")
                                              .arg(payload));
        QCOMPARE(data.hasNoFavorites(), none);
    }
};

ORVEX_TEST_MAIN(DashboardDataTest)
#include "tst_dashboard_data.moc"
