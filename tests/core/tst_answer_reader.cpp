#include "app/core/answer_reader.h"
#include "app/core/orvex_api.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/heap_peak.h"
#include "tests/support/test_main.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = orvex::json;

class AnswerReaderTest : public QObject {
    Q_OBJECT
private slots:
    // Both passes must agree with the parser on every shape of document it takes or refuses.
    void readsAsTheParserDoes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("wrappedUnder"); // empty: the document is the answer
        QTest::newRow("object") << QByteArray(R"({"b":1,"a":2.5})") << "";
        QTest::newRow("list") << QByteArray("[1,[2,[]],{}]") << "data";
        QTest::newRow("scalar") << QByteArray(" true ") << "value";
        QTest::newRow("null") << QByteArray("null") << "value";
        QTest::newRow("text") << QByteArray(R"("x")") << "value";
        QTest::newRow("large numbers")
            << QByteArray("[18446744073709551615,-9223372036854775808,1e300,-0.0]") << "data";
        QTest::newRow("repeated key") << QByteArray(R"({"a":[1,2,3],"b":0,"a":{"c":null}})") << "";
        // Escapes make the parser hand text over in parts.
        const QByteArray escaped = QByteArray(R"(\u00e9\n)").repeated(2000);
        QTest::newRow("escaped key and text")
            << QByteArray("{\"" + escaped + "\":[\"" + escaped + "\"]}") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("broken") << QByteArray(R"({"a":)") << "";
        QTest::newRow("trailing text") << QByteArray("[1] x") << "";
        QTest::newRow("not UTF-8") << QByteArray("[\"\xff\"]") << "";
    }
    void readsAsTheParserDoes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, wrappedUnder);
        const std::string text = body.toStdString();
        boost::json::error_code ec;
        const boost::json::value parsed = boost::json::parse(text, ec);
        const json::AnswerRead read = json::readAnswer(text, 1 << 20);
        QVERIFY(!read.pastBudget);
        QCOMPARE(read.object.has_value(), !ec);
        if (!read.object)
            return;
        const boost::json::value &answer = wrappedUnder.isEmpty()
            ? boost::json::value(*read.object)
            : read.object->at(wrappedUnder.toStdString());
        QCOMPARE(boost::json::serialize(answer), boost::json::serialize(parsed));
        QVERIFY(answer == parsed);
    }

    // A large body is read in steps whose text goes back to the system as it is read: keys,
    // texts and numbers that straddle a step come out whole.
    void readsLargeBodiesInSteps()
    {
        QByteArray body = R"({"rows":[)";
        for (int i = 0; body.size() < 3 * json::kReadOnWorkerFrom * 4 + 100; ++i) {
            if (i > 0)
                body += ',';
            body += "{\"k" + QByteArray(i % 37, 'x') + "\":\"" + QByteArray(i % 1013, 'y')
                + "\\n\",\"n\":" + QByteArray::number(123456.789 + i, 'f', 3) + '}';
        }
        body += "]}";
        const boost::json::value parsed = boost::json::parse(body.toStdString());
        // A copy of its own, as a network answer is: the reader may give its pages back.
        QByteArray own(body.constData(), body.size());
        const std::optional<boost::json::object> answer
            = orvex::test::await(json::readAnswerAside(std::move(own)));
        QVERIFY(answer);
        QVERIFY(boost::json::value(*answer) == parsed);
    }

    // A value takes one element, an object member three, a non-empty table one more.
    void elementBudget_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("elements");
        QTest::newRow("list") << QByteArray("[0,0,0]") << 5;
        QTest::newRow("empty list") << QByteArray("[]") << 1;
        QTest::newRow("object") << QByteArray(R"({"a":"x"})") << 5;
        QTest::newRow("nested") << QByteArray(R"([{"a":[null]}])") << 9;
    }
    void elementBudget()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, elements);
        const json::AnswerRead within = json::readAnswer(body.toStdString(), elements);
        QVERIFY(within.object);
        QVERIFY(!within.pastBudget);
        const json::AnswerRead past = json::readAnswer(body.toStdString(), elements - 1);
        QVERIFY(!past.object);
        QVERIFY(past.pastBudget);
    }

    // A body of tiny values is refused by the budget of its own size; one of ordinary values
    // passes it and is built in little more than the space its elements take.
    void answerMemory()
    {
        const std::string zeros = "[" + QByteArray("0,").repeated(1 << 20).toStdString() + "0]";
        QVERIFY(json::readAnswer(zeros, json::answerElementBudget(zeros.size())).pastBudget);

        const std::string prices
            = "[" + QByteArray("123.456,").repeated(1 << 20).toStdString() + "0]";
        orvex::test::HeapPeak peak;
        const json::AnswerRead read
            = json::readAnswer(prices, json::answerElementBudget(prices.size()));
        QVERIFY(read.object);
        QCOMPARE(read.object->at("data").as_array().size(), std::size_t(1 << 20) + 1);
        // Each element is a 24-byte value, three times its text, and nothing more is held (the
        // old parser held each element twice, and more).
        QCOMPARE_LT(peak.growth(), qint64(prices.size()) * 3 + (64 << 10));
    }

    // The cache keeps an answer on its arena; a caller's own copy of it lives on the default
    // storage, so that it neither keeps the arena alive nor is copied again when moved into an
    // object of the default storage.
    void ownCopyOfACachedAnswerIsOnTheDefaultStorage()
    {
        using namespace orvex;
        const QString path = QStringLiteral("/api/v1/stock/ORX/sections/overview");
        sample::SampleBackend backend;
        backend.route(sample::SampleBackend::Method::Get, path, [](const sample::HttpRequest &) {
            return sample::HttpResponse::json({{"name", "Orvex sample company"}, {"n", 1}});
        });
        backend.start();
        OrvexApi api(ApiOptions {.origin = backend.origin().toString()});
        const JsonAnswer shared = test::await(api.requestShared(HttpMethod::Get, path));
        QVERIFY(shared->storage().is_shared());
        const boost::json::object own = test::await(api.get(path));
        QCOMPARE(own, *shared);
        QVERIFY(!own.storage().is_shared());
    }
};

ORVEX_TEST_MAIN(AnswerReaderTest)
#include "tst_answer_reader.moc"
