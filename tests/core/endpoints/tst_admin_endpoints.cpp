/*
 * Checks the admin endpoint wrappers against a sample backend: the requests they send, how they
 * read the answers and which exceptions come out. Qt Test runs the private slots as tests, and a
 * slot ending in _data supplies the rows for the slot with the same stem. A test that sends
 * requests builds its own AdminFixture as a local, so session state, canned answers and injected
 * faults do not carry over from one row to the next. Where success and failure share a table,
 * outcomeOf turns both into one line of text for comparison.
 */
#include "tests/core/endpoints/admin_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using orvex::endpoints::ClientFlagUpdate;
using orvex::test::AdminFixture;
using orvex::test::adminJson;
using orvex::test::await;
using orvex::test::kAdminExportPath;
using orvex::test::toldBy;
using orvex::test::WrapperCall;

// addColumn and QFETCH handle cells through Qt's meta-type system, so the struct is declared to it
// before clientFlagUpdateBody_data uses it as a column type. The macro specializes a Qt template
// and must stand at global scope, hence the full name.
Q_DECLARE_METATYPE(orvex::endpoints::ClientFlagUpdate)

class AdminEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void relativePathsLoseOneSlash_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("sent");
        // Exactly one leading slash is absorbed when the prefix is joined. "/dashboard" and
        // "dashboard" end up the same, while "//dashboard" keeps its second slash and is sent as
        // "/api/v1/admin//dashboard".
        QTest::newRow("leading slash") << "/dashboard"
                                       << "/api/v1/admin/dashboard";
        QTest::newRow("bare") << "dashboard"
                              << "/api/v1/admin/dashboard";
        QTest::newRow("two slashes") << "//dashboard"
                                     << "/api/v1/admin//dashboard";
    }

    void relativePathsLoseOneSlash()
    {
        QFETCH(QString, relative);
        QFETCH(QString, sent);
        AdminFixture f;
        await(endpoints::adminRequest(*f.api, orvex::HttpMethod::Get, relative));
        // The lookup uses the plain path for all three rows, even the one sent with a double
        // slash; the recorded path of the last request found is what shows the exact spelling.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/v1/admin/dashboard")).back().path, sent);
    }

    void clientFlagUpdateBody_data()
    {
        QTest::addColumn<ClientFlagUpdate>("update");
        QTest::addColumn<QString>("body");
        // Fields left unset are omitted from the body, so an update that changes nothing
        // serializes to an empty object, not to a set of nulls.
        QTest::newRow("nothing") << ClientFlagUpdate {} << "{}";
        QTest::newRow("owner only")
            << ClientFlagUpdate {.owner = QStringLiteral("research")} << R"({"owner":"research"})";
        // The retire date has three states: absent leaves the key out, a date sends the text, and
        // the clear flag sends an explicit null. With both flag and date set, the null is sent and
        // "2027-01-31" is dropped.
        QTest::newRow("clearing wins over a date") << ClientFlagUpdate {.clearTargetRetireOn = true,
            .targetRetireOn = QStringLiteral("2027-01-31")}
                                                   << R"({"target_retire_on":null})";
        // Designated initializers must follow the declaration order of the struct, but the body
        // has its own order: description and owner come before default_enabled. The false value
        // also has to appear, which separates "set to false" from "not set".
        QTest::newRow("everything, in order")
            << ClientFlagUpdate {.defaultEnabled = false,
                   .description = QStringLiteral("d"),
                   .owner = QStringLiteral("o"),
                   .status = QStringLiteral("active"),
                   .targetRetireOn = QStringLiteral("2027-01-31")}
            << R"({"description":"d","owner":"o","default_enabled":false,"status":"active","target_retire_on":"2027-01-31"})";
    }

    void clientFlagUpdateBody()
    {
        QFETCH(ClientFlagUpdate, update);
        QFETCH(QString, body);
        // The comparison is on serialized text, so a change in key order fails here even if the
        // JSON means the same.
        QCOMPARE(adminJson(endpoints::adminClientFlagUpdateBody(update)), body);
    }

    void promptGapsExport()
    {
        AdminFixture f;
        // The null QString adds no parameter to the query expected below; only the days, the
        // status and the fixed format=csv are sent.
        const AdminDownload download = await(
            endpoints::adminPromptGapsExport(*f.api, QString(), 30, QStringLiteral("open")));
        QCOMPARE(download.fileName, QStringLiteral("open last 30 days.csv"));
        // Counts line breaks, not rows: the break that ends the header line checked next is one of
        // the 33.
        QCOMPARE(download.content.count(u'\n'), 33);
        QVERIFY(
            download.content.startsWith(u"created_at,user_id,category,capability,source,prompt\n"));
        test::verifyLastRequest(f.backend, QStringLiteral("GET"), kAdminExportPath,
            QStringLiteral("days=30&status=open&format=csv"), QByteArray());
    }

    void exportAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // Expected outcomes read "name: content" on success and "failed: sentence (status)" on
        // failure. The first rows cover how the name is taken from the header, the last two what
        // is reported for an error status.
        QTest::newRow("quoted name") << 200 << QByteArray(R"(attachment; filename="gaps.csv")")
                                     << QByteArray("a,b") << "gaps.csv: a,b";
        // An unquoted name runs up to the next semicolon, so the space in "gaps 2.csv" is kept and
        // the size parameter is left out.
        QTest::newRow("bare name") << 200 << QByteArray("attachment; filename=gaps 2.csv; size=3")
                                   << QByteArray("a") << "gaps 2.csv: a";
        QTest::newRow("no name") << 200 << QByteArray("attachment") << QByteArray("a")
                                 << "prompt-gaps.csv: a";
        QTest::newRow("no header") << 200 << QByteArray() << QByteArray("") << "prompt-gaps.csv: ";
        // Only the last path component of a name from the server may survive, as the name is meant
        // for a local file. "../../.ssh/authorized_keys" is cut to "authorized_keys"; the next row
        // expects the same with backslashes.
        QTest::newRow("folders dropped")
            << 200 << QByteArray(R"(attachment; filename="../../.ssh/authorized_keys")")
            << QByteArray("k") << "authorized_keys: k";
        QTest::newRow("backslash folders dropped")
            << 200 << QByteArray(R"(attachment; filename="..\..\evil.csv")") << QByteArray("e")
            << "evil.csv: e";
        // Here the last component is itself "..", which is no usable file name, so the default
        // prompt-gaps.csv takes its place, as it does when no name is given.
        QTest::newRow("parent only") << 200 << QByteArray("attachment; filename=..")
                                     << QByteArray("p") << "prompt-gaps.csv: p";
        // The tab is removed and the rest of the name kept: "gaps", tab, ".csv" becomes
        // "gaps.csv".
        QTest::newRow("control characters dropped")
            << 200 << QByteArray("attachment; filename=\"gaps\t.csv\"") << QByteArray("t")
            << "gaps.csv: t";
        // A JSON error body supplies the sentence shown. The 502 row has a body that is not JSON,
        // so the sentence is built from the status instead and the number appears twice.
        QTest::newRow("server error text")
            << 500 << QByteArray() << QByteArray(R"({"error":"Export broke.","code":"x"})")
            << "failed: Export broke. (500)";
        QTest::newRow("HTML error page")
            << 502 << QByteArray() << QByteArray("<html>Bad gateway</html>")
            << "failed: Export failed (502). (502)";
    }

    void exportAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, disposition);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        AdminFixture f({{SampleBackend::Method::Get, kAdminExportPath}});
        // Error rows are labelled text/html even when the body is JSON, so the row with "Export
        // broke." also shows that the error sentence is found without a JSON content type.
        f.answerWith(status, body, status < 300 ? "text/csv" : "text/html");
        // An empty cell stands for an answer without the header, not for a header with an empty
        // value.
        if (!disposition.isEmpty())
            f.answer.headers.append({"Content-Disposition", disposition});
        // The lambda is a coroutine and captures nothing, so its suspended body does not depend on
        // the closure object staying alive.
        const WrapperCall call = [](OrvexApi &api) -> QCoro::Task<QString> {
            QCoro::Task<AdminDownload> exporting = endpoints::adminPromptGapsExport(
                api, QStringLiteral("x"), 7, QStringLiteral("all"));
            const AdminDownload download = co_await std::move(exporting);
            co_return download.fileName + QStringLiteral(": ") + download.content;
        };
        QCOMPARE(test::outcomeOf(call, *f.api), outcome);
    }

    void exportAfterTheSessionEndedSignsOut()
    {
        AdminFixture f({{SampleBackend::Method::Get, kAdminExportPath}});
        // A 401 on the export must act as the end of the session: the caller gets SessionExpired
        // instead of an ordinary failure, and the client drops its session, which the last check
        // reads.
        f.answerWith(401, R"({"error":"Sign in to continue.","code":"unauthenticated"})");
        QVERIFY_THROWS_EXCEPTION(SessionExpired,
            await(endpoints::adminPromptGapsExport(*f.api, QString(), 30, QStringLiteral("open"))));
        QVERIFY(!f.api->hasSession());
    }

    void cannedAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<WrapperCall>("call");
        QTest::addColumn<QString>("outcome");
        const WrapperCall reauth = toldBy<qint64>(
            endpoints::adminReauth, [](const qint64 &at) { return QString::number(at); });
        // The wrapper takes a second argument, so a lambda fixes it to false to give toldBy a call
        // that needs only the api. adminReauth can be passed directly.
        const WrapperCall generate = toldBy<qint64>(
            [](OrvexApi &api) { return endpoints::generateBlogArticle(api, false); },
            [](const qint64 &job) { return QString::number(job); });
        const QString reauthPath = QStringLiteral("/api/v1/admin/reauth");
        const QString generatePath = QStringLiteral("/api/v1/admin/orvexblog/generate");
        // The time arrives as a fraction and is cut, not rounded: 1765900000.7 becomes 1765900000.
        // If the time is missing, the next row expects 0 and still counts as confirmed.
        QTest::newRow("reauth confirmed")
            << reauthPath << QByteArray(R"({"ok":true,"reauth_at":1765900000.7})") << reauth
            << "1765900000";
        QTest::newRow("reauth without time")
            << reauthPath << QByteArray(R"({"ok":true})") << reauth << "0";
        // Only a JSON true confirms; the text "true" is refused. The status is 200 in this table,
        // so such failures come from reading the body, and "(-)" stands where a status would be.
        QTest::newRow("reauth ok as text")
            << reauthPath << QByteArray(R"({"ok":"true","reauth_at":1})") << reauth
            << "failed: The server did not confirm the re-authentication. (-)";
        // 17.0 is a whole number in floating-point form and is accepted as 17. The same digits as
        // text are refused, just like a missing id.
        QTest::newRow("job id with a fraction mark")
            << generatePath << QByteArray(R"({"job_id":17.0})") << generate << "17";
        QTest::newRow("job id as text")
            << generatePath << QByteArray(R"({"job_id":"17"})") << generate
            << "failed: The server did not return a job id. (-)";
        QTest::newRow("no job id") << generatePath << QByteArray("{}") << generate
                                   << "failed: The server did not return a job id. (-)";
    }

    void cannedAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(WrapperCall, call);
        QFETCH(QString, outcome);
        AdminFixture f({{SampleBackend::Method::Post, path}});
        f.answerWith(200, answer);
        QCOMPARE(test::outcomeOf(call, *f.api), outcome);
    }

    void probeBlogAdminAccess_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("outcome");
        // Status 0 means that no fault is injected and the sample backend answers by itself. The
        // probe asks about job 0, and not finding that job still counts as access.
        QTest::newRow("administrator, job 0 unknown")
            << QByteArray(SampleAccounts::kAdministratorId) << 0 << ""
            << "granted";
        QTest::newRow("routes hidden") << QByteArray(SampleAccounts::kOrdinaryUserId) << 0 << ""
                                       << "failed: Not found (404)";
        // A 404 by itself does not mean denial. The refusal above reads "Not found", while this
        // one reads "Not found." with a full stop and leaves access granted, as does the 500 in
        // the last row.
        QTest::newRow("other 404")
            << QByteArray(SampleAccounts::kAdministratorId) << 404 << "Not found."
            << "granted";
        QTest::newRow("server error")
            << QByteArray(SampleAccounts::kAdministratorId) << 500 << "Broken."
            << "granted";
    }

    void probeBlogAdminAccess()
    {
        QFETCH(QByteArray, user);
        QFETCH(int, status);
        QFETCH(QString, sentence);
        QFETCH(QString, outcome);
        AdminFixture f({}, user.constData());
        // The fault is registered under the route pattern with {id}, not under the path of a
        // particular job.
        if (status)
            f.backend.injectFault(QStringLiteral("/api/v1/admin/orvexblog/jobs/{id}/status"),
                Fault {.status = status, .sentence = sentence});
        // The probe yields no value, so reaching the line after the co_await is the sign of
        // access; a denial arrives as an exception and outcomeOf puts it into words.
        const WrapperCall call = [](OrvexApi &api) -> QCoro::Task<QString> {
            QCoro::Task<> probing = endpoints::probeBlogAdminAccess(api);
            co_await std::move(probing);
            co_return QStringLiteral("granted");
        };
        QCOMPARE(test::outcomeOf(call, *f.api), outcome);
    }

    void otherUsersMeetTheGate()
    {
        AdminFixture f({}, SampleAccounts::kOrdinaryUserId);
        try {
            await(endpoints::adminDashboard(*f.api));
            QFAIL("the dashboard answered an ordinary user");
        } catch (const ApiFailure &) {
            // isAdminGateDenial takes an exception pointer, and std::current_exception() refers to
            // the caught failure only while this handler is active.
            QVERIFY(isAdminGateDenial(std::current_exception()));
        }
    }

    void writesWaitForConfirmation()
    {
        AdminFixture f;
        // A lambda, so that the same write can be sent twice, before and after the confirmation;
        // both calls go through the same fixture and session.
        const auto expire = [&f] {
            return await(endpoints::adminExpireCache(*f.api, QStringLiteral("expired")));
        };
        QVERIFY_THROWS_EXCEPTION(AdminReauthRequired, expire());
        f.confirm();
        // The deleted count must be the sum of the three parts, 31 + 4 + 65 = 100.
        QCOMPARE(expire().deleted, 31 + 4 + 65);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the code moc generates for it must be included
// here, after the class definition.
ORVEX_TEST_MAIN(AdminEndpointsTest)
#include "tst_admin_endpoints.moc"
