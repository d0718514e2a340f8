/*
 * Checks the decoder that turns one server-sent event into a typed Ask event, and the identifiers
 * that requests and events carry. Each row goes through decodedText, which puts an event, an
 * ignored event or a refusal into one line of text, so a single comparison covers them all. What
 * is accepted depends on the request as well as on the data: panel and compass requests follow
 * different rules for starts, tools and replays. No state is kept from one event to the next.
 */
#include "app/ask/ask_event_decoder.h"
#include "tests/ask/ask_test_support.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>
#include <QTest>

using namespace orvex;

namespace {

// Written in lower case and of version 4, so its upper-case form can serve as the same id in
// another spelling.
const QString kTurn = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kSession = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

AskRequest requestOf(const QString &kind)
{
    if (kind == u"compass")
        return CompassAskRequest {kSession, QStringLiteral("Why?"), std::nullopt, kTurn};
    // Without a turn id of its own the request has nothing to compare a start event with.
    if (kind == u"compass-no-turn")
        return CompassAskRequest {kSession, QStringLiteral("Why?"), std::nullopt, std::nullopt};
    // Any other word gives a panel request, so a misspelt kind in the table would go unnoticed
    // here.
    return PanelAskRequest {kSession, kSession, kTurn, QStringLiteral("Why?"), false, std::nullopt};
}

QString decodedText(const AskRequest &request, const QString &name, const QString &data)
{
    try {
        const auto event = decodeAskEvent(request, SseEvent(name, data));
        // An empty optional means the event was skipped on purpose, which is different from being
        // refused with a failure.
        return event ? test::describeAskEvent(*event) : QStringLiteral("nothing");
    } catch (const AskTurnBusy &busy) {
        return QStringLiteral("busy %1 '%2' %3")
            .arg(busy.turnId(), busy.partialText())
            .arg(busy.attempt());
    } catch (const AskProtocolFailure &failure) {
        return failure.message();
    }
}

} // namespace

class TestAskEvents : public QObject {
    Q_OBJECT

private slots:
    void decodesEachEventOrRefusesIt_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        const QString upper = kTurn.toUpper();
        const QString unreadable = QStringLiteral("The research stream could not be read.");
        const QString otherTurn = QStringLiteral("The server returned a different research turn.");
        const QString unknown = QStringLiteral("The server returned an unknown research outcome.");
        const QString stored = QStringLiteral("The stored research answer could not be read.");
        // The name is looked at before the data: for an unknown name the broken JSON "{" must not
        // cause a failure.
        QTest::newRow("unknown name, bad data") << "panel"
                                                << "usage"
                                                << "{"
                                                << "nothing";
        QTest::newRow("message name") << "panel"
                                      << "message"
                                      << "{}"
                                      << "nothing";
        // The data of a heartbeat is not read at all, so "x" does no harm.
        QTest::newRow("heartbeat, not JSON") << "panel"
                                             << "heartbeat"
                                             << "x"
                                             << "heartbeat";
        QTest::newRow("data not an object") << "panel"
                                            << "token"
                                            << "[1]" << unreadable;
        // An empty text is still a valid token; only a missing or non-text value is refused.
        QTest::newRow("empty token") << "panel"
                                     << "token"
                                     << R"({"text": ""})"
                                     << "token ''";
        QTest::newRow("numeric token") << "panel"
                                       << "token"
                                       << R"({"text": 5})" << unreadable;
        // Plain tokens are read without the parser; every other form reads as the parser reads it.
        QTest::newRow("plain token") << "panel"
                                     << "token"
                                     << R"({"text":"The margin rose."})"
                                     << "token 'The margin rose.'";
        // After C++ unescaping the data still holds JSON escapes, so the decoded text has real
        // quotes and a real line break.
        QTest::newRow("escaped token")
            << "panel"
            << "token" << QStringLiteral("{\"text\":\"a \\\"b\\\"\\nc\"}") << "token 'a \"b\"\nc'";
        QTest::newRow("token beyond ASCII") << "panel"
                                            << "token"
                                            << R"({"text":"5 €"})"
                                            << "token '5 €'";
        // JSON forbids a raw tab inside a string, so the quick way of reading plain tokens must
        // not let it through.
        QTest::newRow("token with a raw control")
            << "panel"
            << "token" << QStringLiteral("{\"text\":\"a\tb\"}") << unreadable;
        // This also begins with {"text":" and ends with "}, so judging by the two ends alone would
        // give the text a","x":"b instead of a.
        QTest::newRow("token with more members") << "panel"
                                                 << "token"
                                                 << R"({"text":"a","x":"b"})"
                                                 << "token 'a'";
        // These ten characters match the nine-character opening and the two-character ending only
        // because both use the same quote. Without a length check the text would have a length of
        // minus one.
        QTest::newRow("token cut short")
            << "panel"
            << "token" << QStringLiteral("{\"text\":\"}") << unreadable;
        QTest::newRow("thinking without note") << "panel"
                                               << "thinking"
                                               << "{}"
                                               << "thinking -";
        QTest::newRow("panel start")
            << "panel"
            << "start" << QStringLiteral(R"({"turn_id": "%1", "attempt": 2})").arg(kTurn)
            << QStringLiteral("start %1 2").arg(kTurn);
        // A panel start must repeat the turn id letter by letter; the same id in capitals counts
        // as another turn.
        QTest::newRow("panel start, other case")
            << "panel"
            << "start" << QStringLiteral(R"({"turn_id": "%1", "attempt": 1})").arg(upper)
            << otherTurn;
        // Attempts of a panel start count from 1, so 0 is refused.
        QTest::newRow("panel start, attempt 0")
            << "panel"
            << "start" << QStringLiteral(R"({"turn_id": "%1", "attempt": 0})").arg(kTurn)
            << unreadable;
        // A fraction is refused here and not cut down to 1.
        QTest::newRow("panel start, fractional attempt")
            << "panel"
            << "start" << QStringLiteral(R"({"turn_id": "%1", "attempt": 1.5})").arg(kTurn)
            << unreadable;
        // Unlike a panel start, a compass start may spell the turn id in capitals, and the event
        // keeps the server's spelling.
        QTest::newRow("compass start, other case")
            << "compass"
            << "start"
            << QStringLiteral(R"({"session_id": "%1", "turn_id": "%2"})").arg(kSession, upper)
            << QStringLiteral("start %1 -").arg(upper);
        // Turn id and attempt are optional for compass, and an explicit null counts as missing.
        QTest::newRow("compass start, bare")
            << "compass-no-turn"
            << "start" << QStringLiteral(R"({"session_id": "%1", "attempt": null})").arg(kSession)
            << "start - -";
        // The turn id is sent as session id here. The session must match even when the event names
        // no turn.
        QTest::newRow("compass start, other session")
            << "compass"
            << "start" << QStringLiteral(R"({"session_id": "%1"})").arg(kTurn)
            << "The server returned a different research session.";
        QTest::newRow("panel tool") << "panel"
                                    << "tool_use"
                                    << R"({"name": "quotes", "status": "loading"})"
                                    << "tool quotes loading";
        // A name made of blanks counts as no name, and the event is refused.
        QTest::newRow("panel tool, blank name")
            << "panel"
            << "tool_use"
            << R"({"name": " ", "status": "loading"})" << unreadable;
        // Compass events give the tool under "tool", panel events under "name". The status may be
        // missing here.
        QTest::newRow("compass tool") << "compass"
                                      << "tool_use"
                                      << R"({"tool": "news"})"
                                      << "tool news -";
        // One optional field of the wrong type refuses the whole event; it is not simply left out.
        QTest::newRow("tool, numeric summary") << "compass"
                                               << "tool_use"
                                               << R"({"tool": "news", "summary": 3})" << unreadable;
        // A null status is the same as none, while an unknown word, as in the next row, is
        // refused.
        QTest::newRow("error") << "panel"
                               << "error"
                               << R"({"message": "Model failed", "status": null})"
                               << "error Model failed -";
        QTest::newRow("error, unknown status") << "panel"
                                               << "error"
                                               << R"({"message": "x", "status": "odd"})" << unknown;
        QTest::newRow("done skipped") << "panel"
                                      << "done"
                                      << R"({"status": "skipped"})" << unknown;
        // Only a completed compass answer needs a message id; a failed one may come without.
        QTest::newRow("compass done failed, no id") << "compass"
                                                    << "done"
                                                    << R"({"status": "failed"})"
                                                    << "done failed -";
        // The blank id counts as missing, so the answer cannot be taken as completed.
        QTest::newRow("compass done completed, no id")
            << "compass"
            << "done"
            << R"({"status": "completed", "message_id": " "})"
            << "The answer finished without a saved message identifier.";
        // Placeholders in order: turn id, status, partial text and attempt. The attempt stands
        // without quotes and so arrives as a number.
        const QString replay = QStringLiteral(
            R"({"replay": true, "turn": {"id": "%1", "status": "%2", "partial_text": "%3", "attempt": %4}})");
        // Attempt 0 is accepted for a cancelled turn without any text. The last figure of a replay
        // line is the persistence as a number.
        QTest::newRow("replay cancelled, empty, attempt 0")
            << "panel"
            << "replay" << replay.arg(kTurn, "cancelled", "", "0") << "replay cancelled '' 2";
        // Text cannot exist before a first attempt, so the same replay with "abc" contradicts
        // itself and is refused.
        QTest::newRow("replay cancelled, text, attempt 0")
            << "panel"
            << "replay" << replay.arg(kTurn, "cancelled", "abc", "0") << unreadable;
        QTest::newRow("replay failed with text")
            << "panel"
            << "replay" << replay.arg(kTurn, "failed", "abc", "1") << "replay failed 'abc' 1";
        QTest::newRow("replay completed")
            << "panel"
            << "replay" << replay.arg(kTurn, "completed", "All done", "1")
            << "replay completed 'All done' 0";
        // A running turn has no outcome to replay, so the decoder throws AskTurnBusy with what is
        // stored so far.
        QTest::newRow("replay running") << "panel"
                                        << "replay" << replay.arg(kTurn, "running", "ab", "2")
                                        << QStringLiteral("busy %1 'ab' 2").arg(kTurn);
        QTest::newRow("replay of another turn")
            << "panel"
            << "replay" << replay.arg(kSession, "completed", "", "1")
            << "The stored answer belongs to a different turn.";
        // The flag has to be the boolean true; the number 1 is not enough.
        QTest::newRow("replay not true")
            << "panel"
            << "replay" << QStringLiteral(R"({"replay": 1, "turn": {}})") << stored;
        // Stored answers exist only for panel requests, so even a well-formed replay is refused
        // for compass.
        QTest::newRow("replay on compass")
            << "compass"
            << "replay" << replay.arg(kTurn, "completed", "", "1") << stored;
    }
    void decodesEachEventOrRefusesIt()
    {
        QFETCH(QString, request);
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QCOMPARE(decodedText(requestOf(request), name, data), expected);
    }

    void frozenPayloadKeepsTheWholeEventInOrder()
    {
        const auto event = decodeAskEvent(requestOf("panel"),
            SseEvent(QStringLiteral("tool_use"),
                QStringLiteral(
                    R"({"name": "quotes", "status": "done", "symbols": ["MSFT", "AAPL"]})")));
        // Copied out of the event, so the checks below work on the payload itself.
        const AskPayload payload = std::get<AskToolUse>(*event).payload;
        // Only const access is offered at every depth.
        static_assert(std::is_const_v<std::remove_reference_t<decltype(*payload)>>);
        const boost::json::array &symbols = payload->at("symbols").as_array();
        QCOMPARE(symbols.size(), 2u);
        // The symbols must stay as sent: sorting them would put AAPL first.
        QCOMPARE(symbols.at(0).as_string(), "MSFT");
        QCOMPARE(symbols.at(1).as_string(), "AAPL");
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower") << kTurn << true;
        QTest::newRow("upper") << kTurn.toUpper() << true;
        QTest::newRow("no dashes") << QString(kTurn).remove(u'-') << false;
        // In a regular expression a plain $ also matches before a final line break, so a check
        // built on it would accept this id.
        QTest::newRow("trailing line break") << kTurn + u'\n' << false;
        // Identifiers become parts of request paths, so text that could lead to another path must
        // be refused.
        QTest::newRow("path") << QStringLiteral("../../admin") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void identifiers()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        // Stays true unless the call throws. Only AskProtocolFailure counts as a refusal; another
        // exception would fail the test.
        bool accepted = true;
        try {
            validateAskId(id);
        } catch (const AskProtocolFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Invalid research identifier."));
            accepted = false;
        }
        QCOMPARE(accepted, valid);
    }

    void newTurnIdsAreVersionFourInLowerCase()
    {
        const QString first = newAskTurnId();
        for (const QString &id : {first, newAskTurnId()}) {
            QVERIFY(isAskId(id));
            QCOMPARE(id, id.toLower());
            // With groups of 8, 4, 4, 4 and 12 digits, index 14 is the first digit of the third
            // group, which holds the version, and index 19 the first of the fourth, which holds
            // the variant.
            QCOMPARE(id.at(14), u'4');
            QVERIFY(QStringLiteral("89ab").contains(id.at(19)));
        }
        // A third id is made here, so a generator that returned a fixed value would be caught.
        QVERIFY(first != newAskTurnId());
    }
};

ORVEX_TEST_MAIN(TestAskEvents)
#include "tst_ask_events.moc"
