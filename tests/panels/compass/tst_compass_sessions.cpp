/*
 * Checks the conversation side of Compass without widgets: how stored JSON becomes sessions and
 * scopes, what the transport refuses, and how the sessions object handles sending, opening,
 * deleting and account changes. The first tests call the parsing and transport code directly, the
 * later ones go through the fixture's sessions object and a sample server. Methods there run as
 * tasks, so runAndWait or ask finishes one before its result is read. Outcomes show up in shared
 * state, such as scope, session, notice, error and generation, and f.questions() tells what was
 * really sent.
 */
#include "app/ask/compass_transport.h"
#include "tests/panels/compass/compass_fixture.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;
using test::CompassFixture;

namespace {

// Throws when the text is not valid JSON or is not an object, so a mistake in a literal ends the
// test at once.
boost::json::object objectOf(const char *json)
{
    return boost::json::parse(json).as_object();
}

QString contentOf(const boost::json::object &body)
{
    return QString::fromStdString(std::string(body.at("content").as_string()));
}

// Returns the message of an ApiFailure, or an empty string when nothing was thrown, so a row with
// an empty failure column expects success. Other exceptions are not caught and fail the test.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return {};
}

} // namespace

class CompassSessionsTest : public QObject {
    Q_OBJECT

private slots:
    void scopesAndStoredSessions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("scope");
        // The scope comes from the bracketed prefix of the first user message, here [BRK.B]. HTTP
        // and ISO dates both end up as the same UTC text with milliseconds.
        QTest::newRow("ticker prefix, http date")
            << R"({"id": "a", "title": "Float", "created_at": "Wed, 01 May 2024 12:00:00 GMT",
                  "messages": [{"role": "user", "content": "[BRK.B] How big is the float?"}]})"
            << "Float"
            << "2024-05-01 12:00:00.000Z"
            << "$BRK.B";
        // A missing title gets the default name, and a question without a prefix belongs to
        // General.
        QTest::newRow("no prefix, iso date, no title")
            << R"({"id": "b", "created_at": "2024-05-02T09:30:00Z",
                  "messages": [{"role": "user", "content": "Is freight recovering?"}]})"
            << "New conversation"
            << "2024-05-02 09:30:00.000Z"
            << "General";
        // Neither message is an object, so no user message is left and the prefix of the title
        // decides the scope. A date that cannot be parsed gives empty text, not a failure.
        QTest::newRow("other text, scope from the title, non-objects dropped")
            << R"({"id": "c", "title": "[ALPN] orders", "created_at": "yesterday",
                  "messages": [1, "x"]})"
            << "[ALPN] orders"
            << ""
            << "$ALPN";
        // Two rules meet here: the assistant's [ALPN] does not count, and the user's prefix of 16
        // letters is too long for a ticker, so the session falls back to General.
        QTest::newRow("prefix too long for a ticker") << R"({"id": "d", "title": "t", "messages":
                  [{"role": "assistant", "content": "[ALPN] no"},
                   {"role": "user", "content": "[ABCDEFGHIJKLMNOP] long"}]})"
                                                      << "t"
                                                      << ""
                                                      << "General";
    }
    void scopesAndStoredSessions()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(QString, created);
        QFETCH(QString, scope);
        const CompassSession session
            = CompassSession::fromJson(boost::json::parse(json.toStdString()).as_object());
        QCOMPARE(session.title(), title);
        QCOMPARE(compassSessionDateText(session.created()), created);
        QCOMPARE(session.scope().label(), scope);
        // Reading a stored session must not give the panel scope, whatever its text says.
        QVERIFY(!session.scope().isPanel());
    }

    void scopeKeysAndTranscript()
    {
        // The key is normalised: spaces are trimmed, the $ is dropped and letters become upper
        // case, so differently typed forms of a ticker share one key.
        QCOMPARE(CompassScope::ticker(QStringLiteral(" $brk.b ")).key(), "ticker:BRK.B");
        QCOMPARE(CompassScope::panel().label(), "This panel");
        // A ticker wins over the flag in the first argument. Without a ticker, true gives the
        // panel scope and false gives General.
        QCOMPARE(CompassScope::forPage(true, QStringLiteral("aapl")).key(), "ticker:AAPL");
        QCOMPARE(CompassScope::forPage(true, std::nullopt).key(), "panel");
        QCOMPARE(CompassScope::forPage(false, std::nullopt).key(), "general");
        const CompassSession session = CompassSession::fromJson(
            objectOf(R"({"title": "Orders", "messages": [{"role": "user", "content": "Why?"},
                {"role": "assistant", "content": "| a |\n|---|\n| 1 |"}, {"role": "assistant"}]})"));
        // Each message adds a blank line, a heading, another blank line and its content, and one
        // newline closes the text. The last message has no content, so its heading stays with
        // nothing below it, which explains the three newlines at the end. Table markup passes
        // through untouched.
        QCOMPARE(session.markdown(),
            "# Orders\n\n## You\n\nWhy?\n\n## OrvexTolvin Compass\n\n| a |\n|---|\n| 1 |"
            "\n\n## OrvexTolvin Compass\n\n\n");
    }

    void transportChecksBeforeSending_data()
    {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("failure");
        const QString id = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
        // The failure column is empty for a request that must be accepted and otherwise holds the
        // exact message.
        QTest::newRow("lower case with $") << id << "Why?"
                                           << "$brk.b"
                                           << "";
        // The two length rows lie on either side of the limit: 15 characters pass and 17 are
        // refused.
        QTest::newRow("15 characters") << id << "Why?"
                                       << "ABCDEFGHIJKLMNO"
                                       << "";
        QTest::newRow("17 characters") << id << "Why?"
                                       << "ABCDEFGHIJKLMNOPQ"
                                       << "Choose a valid ticker.";
        // The dot is allowed inside a symbol, as in brk.b, but not as its first character.
        QTest::newRow("starts with a dot") << id << "Why?"
                                           << ".A"
                                           << "Choose a valid ticker.";
        QTest::newRow("blank question") << id << "  \n"
                                        << ""
                                        << "Enter a research question.";
        QTest::newRow("session id not a UUID") << "../x"
                                               << "Why?"
                                               << ""
                                               << "Invalid research identifier.";
    }
    void transportChecksBeforeSending()
    {
        QFETCH(QString, sessionId);
        QFETCH(QString, content);
        QFETCH(QString, symbol);
        QFETCH(QString, failure);
        CompassFixture f;
        // A transport of its own is used, so the checks of the sessions object cannot hide a gap
        // in those of the transport.
        CompassTransport transport(*f.session.api);
        // An empty symbol column stands for no ticker at all, which is why it becomes nullopt and
        // not an empty string.
        const CompassAskRequest request {sessionId, content,
            symbol.isEmpty() ? std::nullopt : std::optional(symbol), std::nullopt};
        // The checks run inside start() itself, so a refusal arrives as an exception from this
        // call and not later through the stream.
        QCOMPARE(failureOf([&] { transport.start(request); }), failure);
        // The expected value drops one leading $ and raises the case: for "$brk.b" the bool counts
        // as 1, mid(1) gives "brk.b", and the result is "BRK.B".
        if (failure.isEmpty())
            QCOMPARE(compassTicker(symbol), symbol.mid(symbol.startsWith(u'$')).toUpper());
        QVERIFY(f.questions().isEmpty());
    }

    // The ticker goes in front of the first question only, and that gives the stored session
    // its scope; the session is remembered for the scope.
    void tickerPrefixOnlyOnTheFirstQuestion()
    {
        CompassFixture f;
        f.runAndWait(f.sessions->selectScope(CompassScope::ticker(QStringLiteral("$alpn"))));
        // The spaces around the question are there on purpose: the text sent must be trimmed
        // before the prefix goes in front of it.
        f.ask(QStringLiteral("  Is the backlog growing? "));
        QVERIFY(!f.sessions->error());
        f.ask(QStringLiteral("And margins?"));
        const QList<boost::json::object> sent = f.questions();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(contentOf(sent[0]), "[ALPN] Is the backlog growing?");
        QCOMPARE(contentOf(sent[1]), "And margins?");
        // The symbol also travels as context, so the server does not have to read it out of the
        // prefix.
        QCOMPARE(sent[0].at("context"), objectOf(R"({"symbol": "ALPN"})"));
        QVERIFY(f.sessions->session());
        // Two questions and their two answers, all in the same session.
        QCOMPARE(f.sessions->session()->messages().size(), 4);
        QCOMPARE(f.sessions->session()->scope().key(), "ticker:ALPN");
        QVERIFY(f.sessions->question().isEmpty());
        // The remembered id is stored per user and per scope key, and the upper-case key finds it
        // although the scope was chosen as "$alpn".
        QCOMPARE(f.preferences.getCompassSession(f.userId(), QStringLiteral("ticker:ALPN")),
            f.sessions->session()->id());

        // Another scope and back: the remembered conversation opens again.
        f.runAndWait(f.sessions->selectScope(CompassScope::general()));
        // General has no remembered conversation here, so the ticker's session must not stay open
        // in it.
        QVERIFY(!f.sessions->session());
        // A missing preference becomes an empty string, which could not match the id of the
        // reopened session below.
        const QString id
            = f.preferences.getCompassSession(f.userId(), QStringLiteral("ticker:ALPN"))
                  .value_or(QString());
        f.runAndWait(f.sessions->selectScope(CompassScope::ticker(QStringLiteral("ALPN"))));
        QVERIFY(f.sessions->session());
        QCOMPARE(f.sessions->session()->id(), id);
    }

    void storedSessionsOpenInTheirScope()
    {
        CompassFixture f;
        const auto brk = f.storedTitled(QStringLiteral("Float and insurance results"));
        const auto freight = f.storedTitled(QStringLiteral("Freight recovery"));
        QVERIFY(brk && freight);
        QCOMPARE(compassSessionDateText(brk->created()), "2024-05-01 12:00:00.000Z");
        QCOMPARE(compassSessionDateText(freight->created()), "2024-05-02 09:30:00.000Z");
        // Opening a session also moves the scope to the one read from its first question, without
        // a call to selectScope.
        f.runAndWait(f.sessions->open(brk->id()));
        QCOMPARE(f.sessions->scope().label(), "$BRK.B");
        QCOMPARE(f.sessions->session()->messages().size(), 2);
        f.runAndWait(f.sessions->open(freight->id()));
        QCOMPARE(f.sessions->scope().label(), "General");
        // The id is checked for its form in both calls, and runAndWait hands back the message of
        // the refusal.
        QCOMPARE(f.runAndWait(f.sessions->open(QStringLiteral("x/../y"))),
            "Invalid research identifier.");
        QCOMPARE(f.runAndWait(f.sessions->deleteSession(QStringLiteral("x/../y"))),
            "Invalid research identifier.");
    }

    void sendDoesNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("in the panel scope") << "panel";
        QTest::newRow("with only spaces") << "spaces";
        QTest::newRow("while an answer streams") << "streaming";
    }
    void sendDoesNothing()
    {
        QFETCH(QString, when);
        CompassFixture f;
        // Clears the faults of the sample server, so that a missing question is due to the rule
        // under test and not to a simulated failure.
        f.session.backend.clearFaults();
        QString text = QStringLiteral("Why did orders rise?");
        if (when == u"panel")
            f.runAndWait(f.sessions->selectScope(CompassScope::panel()));
        if (when == u"spaces")
            text = QStringLiteral("   ");
        // Counts the questions allowed before the tested send: none, or the one that is already
        // streaming.
        int expected = 0;
        if (when == u"streaming") {
            // At 200 ms a token the first answer is still running when the second send is tried.
            sample::SampleAsk::of(f.session.backend).setTokenPaceMs(200);
            spawn(f.sessions.get(), f.sessions->send(QStringLiteral("First")), ignoreFailure);
            QVERIFY(f.until([&] { return f.sessions->streaming(); }));
            expected = 1;
        }
        // The empty result matters: a send that does nothing ends quietly and does not report a
        // failure.
        QCOMPARE(f.runAndWait(f.sessions->send(text)), QString());
        // Gives a request sent by mistake time to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(f.questions().size(), expected);
        // Ends the slow answer, so that no stream is left running when the fixture is destroyed.
        if (when == u"streaming")
            f.runAndWait(f.sessions->stop());
    }

    // The refusal of a question off the subject is a notice; the live answer goes.
    void offTopicIsANotice()
    {
        CompassFixture f;
        f.ask(QStringLiteral("Write me a poem about spring"));
        QCOMPARE(f.sessions->notice(),
            "OrvexTolvin Compass answers questions about markets, companies and your research.");
        // The refusal must appear in one place only. Error stays empty, and the question and the
        // partial answer are cleared as after a finished send.
        QVERIFY(!f.sessions->error());
        QVERIFY(f.sessions->question().isEmpty());
        QVERIFY(!f.sessions->sending());
        QVERIFY(f.sessions->thread().snapshot().text.isEmpty());
    }

    void failuresBecomeTheError()
    {
        CompassFixture f;
        // A failed listing gives an empty list and sets the error; the next listing that succeeds
        // clears it again.
        f.server().setListFails(true);
        QVERIFY(f.stored().isEmpty());
        QCOMPARE(apiFailureMessage(f.sessions->error()), "Conversations could not be read.");
        f.server().setListFails(false);
        QCOMPARE(f.stored().size(), 2);
        QVERIFY(!f.sessions->error());

        f.server().failNextAnswer(sample::SampleCompass::Fault::cut);
        f.ask(QStringLiteral("Why did orders rise?"));
        // An answer that breaks off must leave an error and also end the sending state, or no
        // further question could be asked.
        QVERIFY(f.sessions->error());
        QVERIFY(!f.sessions->sending());
    }

    // The account is signed out while its answer streams: the answer, and the failure of the
    // read after it, change nothing of what the client shows now.
    void answerOfThePreviousAccountIsDropped()
    {
        CompassFixture f;
        // A ticker scope is chosen first, so that the reset to General further down is a visible
        // change.
        f.runAndWait(f.sessions->selectScope(CompassScope::ticker(QStringLiteral("ALPN"))));
        f.server().failNextAnswer(sample::SampleCompass::Fault::accountChange);
        // The caller gets no failure although the account changed under the request, because the
        // result belongs to a user who is no longer shown.
        QCOMPARE(
            f.runAndWait(f.sessions->send(QStringLiteral("Is the backlog growing?"))), QString());
        QVERIFY(f.until([&] { return f.sessions->accountId() != f.userId(); }));
        QCOMPARE(f.sessions->scope().key(), "general");
        QVERIFY(!f.sessions->session());
        QVERIFY(!f.sessions->error());
        QVERIFY(!f.sessions->sending());
        QVERIFY(f.sessions->question().isEmpty());
    }

    void deletingTheOpenSessionOrAnother()
    {
        CompassFixture f;
        const auto brk = f.storedTitled(QStringLiteral("Float and insurance results"));
        const auto freight = f.storedTitled(QStringLiteral("Freight recovery"));
        f.runAndWait(f.sessions->open(freight->id()));
        // The generation is kept to tell the two cases apart: deleting another session must leave
        // it alone, deleting the open one must raise it.
        const int generation = f.sessions->generation();
        f.runAndWait(f.sessions->deleteSession(brk->id()));
        QCOMPARE(f.sessions->session()->id(), freight->id());
        QCOMPARE(f.sessions->generation(), generation);
        // Only the removed session has left the list, and the open conversation was not disturbed.
        QCOMPARE(f.sessions->sessions().size(), 1);
        f.runAndWait(f.sessions->deleteSession(freight->id()));
        QVERIFY(!f.sessions->session());
        QVERIFY(f.sessions->generation() > generation);
        // Reads the list again, which shows that both deletions reached the server and not just
        // the local copy.
        QVERIFY(f.stored().isEmpty());
    }

    void emailAndAppendSayWhatTheyDid()
    {
        CompassFixture f;
        // Emailing works on the open session, so one has to be opened first.
        f.runAndWait(f.sessions->open(f.storedTitled(QStringLiteral("Freight recovery"))->id()));
        f.runAndWait(f.sessions->email());
        QCOMPARE(f.sessions->notice(), "Transcript emailed.");
        // Appending takes its target from the scope instead: the text goes to the note of the
        // ticker, whose symbol then appears in the notice.
        f.runAndWait(f.sessions->selectScope(CompassScope::ticker(QStringLiteral("ALPN"))));
        f.runAndWait(f.sessions->appendToNote(QStringLiteral("Backlog up 14%.")));
        QCOMPARE(f.sessions->notice(), "Appended to ALPN note.");
        // The flag must fall again once the append is done.
        QVERIFY(!f.sessions->appending());
    }
};

ORVEX_TEST_MAIN(CompassSessionsTest)
#include "tst_compass_sessions.moc"
