/*
 * Checks the research client's argument rules and its readers of error answers and file name
 * headers. The argument test runs against a sample session and counts the requests its backend
 * saw, so it can tell a call refused locally from one the server answered. The error and header
 * tests are table driven and need no session: each row of a _data slot is fed to the slot of the
 * same name. Errors are built from responses put together by hand, so the mapping from body to
 * message, code and reason is tested without any network path.
 */
#include "app/core/raw_http_response.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"
#include "tests/models/json_fixture.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <functional>

using namespace orvex;
using orvex::test::await;
using orvex::test::jsonObject;

namespace {

// Well formed and lowercase, so it passes the id check, yet the sample backend has no run under
// it. It contains hex letters, so toUpper() really changes it and gives an invalid form.
const QString kUnknownRunId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Adds up the backend's counters for the run routes, one pattern per path depth, from the list of
// runs to three segments below it. A request on a route outside these patterns is not counted, so
// a new research path needs its pattern here before a zero means anything for it.
int researchRequests(const sample::SampleBackend &backend)
{
    int count = 0;
    for (const char *pattern : {"/api/v1/orvex-research/runs", "/api/v1/orvex-research/runs/{a}",
             "/api/v1/orvex-research/runs/{a}/{b}", "/api/v1/orvex-research/runs/{a}/{b}/{c}"})
        count += backend.requestCount(QLatin1String(pattern));
    return count;
}

// Builds a response as if it had been received. Without a body the text is empty and the parsed
// object stays absent; with one, the same text is given both raw and parsed, so it must be a JSON
// object.
OrvexRawHttpResponse answer(int status, std::optional<QString> body)
{
    std::optional<boost::json::object> object;
    if (body)
        object = jsonObject(*body);
    return OrvexRawHttpResponse(status, {}, body.value_or(QString()), object);
}

} // namespace

class ResearchClientChecksTest : public QObject {
    Q_OBJECT
private slots:
    // Makes each call with one bad argument, expects the argument error to name that argument and
    // give the exact text, then checks that no request left the client. Afterwards it sends values
    // at the edge of the accepted range, to show that the checks are not too strict.
    void refusesArgumentsBeforeSending()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        const auto client = OrvexResearchClient::fromApi(*session.api);
        OrvexResearchClient &c = *client;
        // One refused call: a label printed when the check fails, the call itself, and the
        // argument name and message the error must carry.
        struct Case {
            const char *what;
            std::function<void()> call;
            QString name;
            QString message;
        };
        const QString uuidText = QStringLiteral("Must be a lowercase canonical UUID.");
        const QString keyText = QStringLiteral(
            "Idempotency-Key must be 1..200 visible ASCII characters (0x21..0x7E).");
        const QString idText = QStringLiteral("Must be a non-negative integer string.");
        const QString upper = kUnknownRunId.toUpper();
        const QString braced = u'{' + kUnknownRunId + u'}';
        const QString spaced = u' ' + kUnknownRunId + u' ';
        // Valid on purpose: in the key cases the key is then the only argument that can be
        // refused.
        const OrvexResearchRecoverRequest generationOne {1};
        // The lambdas capture the locals by reference, so the table must not outlive this
        // function. Calls that return a task are awaited, which is where their exception comes
        // out; streamEvents is not awaited, so its check has to throw from the call itself.
        const std::vector<Case> cases {
            {"uppercase run id", [&] { await(c.getRun(upper)); }, "runId", uuidText},
            {"braced run id", [&] { await(c.listStages(braced)); }, "runId", uuidText},
            {"spaced run id", [&] { await(c.cancelRun(spaced)); }, "runId", uuidText},
            {"artifact id", [&] { await(c.getArtifact(kUnknownRunId, "final")); }, "artifactId",
                uuidText},
            {"export run id", [&] { await(c.exportMarkdown("")); }, "runId", uuidText},
            {"empty key", [&] { await(c.recoverRun(kUnknownRunId, generationOne, "")); },
                "idempotencyKey", keyText},
            {"key with a space", [&] { await(c.recoverRun(kUnknownRunId, generationOne, "a b")); },
                "idempotencyKey", keyText},
            {"key of 201 characters",
                [&] { await(c.recoverRun(kUnknownRunId, generationOne, QString(201, u'k'))); },
                "idempotencyKey", keyText},
            {"key outside ASCII", [&] { await(c.recoverRun(kUnknownRunId, generationOne, "clé")); },
                "idempotencyKey", keyText},
            {"generation 0", [&] { await(c.recoverRun(kUnknownRunId, {0}, "key-1")); },
                "expectedGeneration", "Must be positive."},
            {"negative cursor", [&] { c.streamEvents(kUnknownRunId, -1); }, "after",
                "Must be non-negative."},
            {"negative last event id", [&] { c.streamEvents(kUnknownRunId, 0, "-3"); },
                "lastEventId", idText},
            {"fractional last event id", [&] { c.streamEvents(kUnknownRunId, 0, "1.5"); },
                "lastEventId", idText},
            {"word as last event id", [&] { c.streamEvents(kUnknownRunId, 0, "seven"); },
                "lastEventId", idText},
            {"stream run id", [&] { c.streamEvents(upper, 0); }, "runId", uuidText},
        };
        for (const Case &check : cases) {
            try {
                check.call();
                // Reached only if the call was accepted. QFAIL leaves the test function, so the
                // first accepted case ends the test and the later ones are not tried.
                QFAIL(check.what);
            } catch (const OrvexResearchArgumentError &error) {
                QVERIFY2(error.name() == check.name, check.what);
                QVERIFY2(error.message() == check.message, check.what);
            }
        }
        // Must come before the accepted call below, which raises the count to one.
        QCOMPARE(researchRequests(session.backend), 0);

        // Accepted forms go out: a key of 200 visible characters, any UUID version, a padded
        // or blank last event id (the stream sends nothing until it is listened to).
        try {
            // Both limits at once: 200 is the greatest length and '~' is 0x7E, the last visible
            // character. A runNotFound answer can only come from the server, so it proves that the
            // key passed the client's check and the request went out.
            await(c.recoverRun(kUnknownRunId, generationOne, QString(200, u'~')));
            QFAIL("an unknown run was recovered");
        } catch (const OrvexResearchApiException &error) {
            QCOMPARE(error.errorCode(), OrvexResearchErrorCode::runNotFound);
        }
        // The nil UUID has neither a version nor a variant, so the check looks at form only:
        // lowercase hex digits and hyphens in the right places.
        QVERIFY(isValidOrvexResearchUuid(QStringLiteral("00000000-0000-0000-0000-000000000000")));
        // Padding is cut off, so " 42 " is sent as "42". Text that is blank after trimming counts
        // as no id at all, just like an absent value, and gives no header.
        QCOMPARE(orvexResearchLastEventIdHeader(QStringLiteral(" 42 ")), QStringLiteral("42"));
        QCOMPARE(orvexResearchLastEventIdHeader(QStringLiteral("  ")), std::nullopt);
        QCOMPARE(orvexResearchLastEventIdHeader(std::nullopt), std::nullopt);
        // An empty id is accepted here, unlike "-3" or "seven" above. The returned stream is
        // dropped without a listener, so the total below is still the single request of
        // recoverRun.
        c.streamEvents(kUnknownRunId, 0, QStringLiteral(""));
        QCOMPARE(researchRequests(session.backend), 1);
    }

    // Each row gives a status and a body, then the message, raw code, code enum and reason
    // expected from them. The message is the first non-empty text of "error" and "message", or
    // else a sentence made from the status.
    void buildsErrorsFromAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<OrvexResearchErrorCode>("errorCode");
        QTest::addColumn<std::optional<QString>>("reason");
        using Code = OrvexResearchErrorCode;
        // Has the exact column type, since QTest rows must stream values of the declared types. It
        // serves both as an absent body and as an expected absent value.
        const std::optional<QString> none;
        QTest::newRow("empty error falls to message")
            << 404 << std::optional<QString>(R"({"error": "", "message": "Run missing"})")
            << "Run missing" << none << Code::unknown << none;
        // Only an empty text is passed over. Two spaces are not trimmed, so they win over "m".
        QTest::newRow("error of spaces is kept")
            << 400 << std::optional<QString>(R"({"error": "  ", "message": "m"})") << "  " << none
            << Code::unknown << none;
        QTest::newRow("neither text") << 503 << std::optional<QString>("{}")
                                      << "Request failed (503)." << none << Code::unknown << none;
        QTest::newRow("no body") << 500 << none << "Request failed (500)." << none << Code::unknown
                                 << none;
        QTest::newRow("known code")
            << 409
            << std::optional<QString>(R"({"error": "Too late.", "code": "lifecycle_conflict"})")
            << "Too late." << std::optional<QString>("lifecycle_conflict")
            << Code::lifecycleConflict << none;
        // The raw code is kept as sent, but the match with known codes is case sensitive:
        // "Lifecycle_Conflict" stays readable in code() while errorCode() is unknown.
        QTest::newRow("code in other letter case")
            << 409 << std::optional<QString>(R"({"code": "Lifecycle_Conflict"})")
            << "Request failed (409)." << std::optional<QString>("Lifecycle_Conflict")
            << Code::unknown << none;
        // A code of another JSON type is dropped rather than turned into "7", so the result is the
        // same as with no code.
        QTest::newRow("code not a string")
            << 422 << std::optional<QString>(R"({"code": 7})") << "Request failed (422)." << none
            << Code::unknown << none;
        // Code and reason are read separately, even when both hold the same word. The message uses
        // neither and falls back to the status sentence.
        QTest::newRow("preflight reason kept as sent")
            << 429
            << std::optional<QString>(
                   R"({"code": "quota_unavailable", "reason": "quota_unavailable"})")
            << "Request failed (429)." << std::optional<QString>("quota_unavailable")
            << Code::quotaUnavailable << std::optional<QString>("quota_unavailable");
    }
    // Turns each row into an exception and compares every field on its own, then the combined
    // text.
    void buildsErrorsFromAnswers()
    {
        QFETCH(int, status);
        QFETCH(std::optional<QString>, body);
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, code);
        QFETCH(OrvexResearchErrorCode, errorCode);
        QFETCH(std::optional<QString>, reason);
        const auto error = OrvexResearchApiException::fromAnswer(answer(status, body));
        QCOMPARE(error.message(), message);
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        QCOMPARE(error.code(), code);
        QCOMPARE(error.errorCode(), errorCode);
        QCOMPARE(error.rawPreflightReason(), reason);
        // No row has status 401, so none of these answers may be taken for a change of account.
        QVERIFY(!error.isAccountChanged());
        // An absent code is printed as "none": the first row gives "OrvexResearchApiException(404,
        // code: none, message: Run missing)". Code and message go in by one arg() call, so a
        // percent sign in the code could not be taken for the message's place.
        QCOMPARE(error.toString(),
            QStringLiteral("OrvexResearchApiException(%1, code: %2, message: %3)")
                .arg(status)
                .arg(code.value_or(QStringLiteral("none")), message));
    }

    // The account change is raised by the client without an answer to read, so its status and text
    // are fixed in the type. The second half checks the error for an unexpected answer, which is
    // built from the status alone and carries it in the message too.
    void accountChangedErrorIsA401()
    {
        const OrvexResearchAccountChangedException error;
        QCOMPARE(error.statusCode(), std::optional<int>(401));
        QVERIFY(error.isAccountChanged());
        QCOMPARE(error.message(), QStringLiteral("Research account changed. Reopen the session."));
        QCOMPARE(unexpectedOrvexResearchAnswer(200).toString(),
            QStringLiteral("OrvexResearchApiException(200, code: none, message: The Go server "
                           "returned an unexpected response (200).)"));
    }

    // Rows pair a Content-Disposition value with the file name expected from it. A missing header,
    // an empty one and one without a filename parameter all give no name rather than an empty one.
    void readsTheExportFileName_data()
    {
        QTest::addColumn<std::optional<QString>>("header");
        QTest::addColumn<std::optional<QString>>("name");
        const std::optional<QString> none;
        QTest::newRow("absent") << none << none;
        QTest::newRow("empty") << std::optional<QString>("") << none;
        // Inside quotes a space belongs to the name, and the quotes themselves are removed.
        QTest::newRow("quoted with a space")
            << std::optional<QString>(R"(attachment; filename="my report.md")")
            << std::optional<QString>("my report.md");
        // An unquoted name stops at the semicolon, so "size=10" does not become part of it.
        QTest::newRow("bare before more parameters")
            << std::optional<QString>("attachment; filename=report.md; size=10")
            << std::optional<QString>("report.md");
        // Without quotes white space ends the name as well: "a.md b" gives "a.md".
        QTest::newRow("bare up to white space") << std::optional<QString>(
            "attachment; filename=a.md b") << std::optional<QString>("a.md");
        QTest::newRow("no file name") << std::optional<QString>("attachment") << none;
        // The reader only extracts: path parts come back just as the header has them, so its
        // result is not necessarily a plain file name.
        QTest::newRow("not cleaned")
            << std::optional<QString>(R"(attachment; filename="../../etc/x.md")")
            << std::optional<QString>("../../etc/x.md");
    }
    void readsTheExportFileName()
    {
        QFETCH(std::optional<QString>, header);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(orvexResearchDispositionFilename(header), name);
    }
};

ORVEX_TEST_MAIN(ResearchClientChecksTest)
#include "tst_research_client_checks.moc"
