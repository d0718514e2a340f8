/*
 * Calls the research client directly and compares what reached the sample backend with what was
 * passed in. One test covers the tidying of layer names and hash, the other the refusal of a
 * malformed hash before a request is made.
 */
#include "app/research/orvex_research_errors.h"
#include "tests/research/share/share_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QTest>
#include <QUrlQuery>

using namespace orvex;
using orvex::test::await;

// What the research client sends for share links.
class ResearchShareClientTest : public QObject {
    Q_OBJECT
private slots:
    void layerNamesAreTrimmedAndBlankOnesLeftOut()
    {
        test::ShareFixture f;
        // One name is only a space and the other is a null string. Both are dropped, and the query
        // is then wholly empty, without even a bare "layers" key.
        const QStringList blank {QStringLiteral(" "), QString()};
        const OrvexResearchSharePreview preview = await(f.research->previewShare(f.runId, blank));
        QCOMPARE(f.sent(test::ShareFixture::kPreviewRoute).back().query, QString());
        QVERIFY(preview.sharingAvailable);
        QCOMPARE(preview.projection.symbol, QStringLiteral("MRDN"));

        // " debate " is sent as "debate", and the null entry beside it adds no separator or empty
        // name.
        const QStringList padded {QStringLiteral(" debate "), QString()};
        const QString hash = await(f.research->previewShare(f.runId, padded)).projectionHash;
        QCOMPARE(QUrlQuery(f.sent(test::ShareFixture::kPreviewRoute).back().query)
                     .queryItemValue(QStringLiteral("layers")),
            QStringLiteral("debate"));
        const OrvexResearchShareCreated created
            = await(f.research->createShare(f.runId, QStringLiteral(" %1 ").arg(hash), padded));
        // The hash was passed with a space on either side and arrives without them. The comparison
        // is byte for byte, so it also fixes the order of the keys and the lack of spaces between
        // them.
        QCOMPARE(f.sent(test::ShareFixture::kSharesRoute).back().body,
            QByteArray(R"({"layers":["debate"],"expected_projection_hash":")") + hash.toLatin1()
                + "\"}");
        QCOMPARE(created.layerWires, QStringList {QStringLiteral("debate")});
        QVERIFY(created.active);
    }

    void badHashSendsNothing_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("name");
        // Each row breaks one rule only: the first has the full 64 characters in the wrong case,
        // the second has lowercase letters but just 63 of them.
        QTest::newRow("capitals") << QString(64, u'A') << "expectedProjectionHash";
        QTest::newRow("short") << QString(63, u'a') << "expectedProjectionHash";
    }
    void badHashSendsNothing()
    {
        QFETCH(QString, hash);
        QFETCH(QString, name);
        test::ShareFixture f;
        try {
            await(f.research->createShare(f.runId, hash, {}));
            QFAIL("the hash was accepted");
        } catch (const OrvexResearchArgumentError &error) {
            QCOMPARE(error.name(), std::optional(name));
            QCOMPARE(error.message(),
                QStringLiteral("Must be a 64-character lowercase hex SHA-256 hash."));
        }
        // Having no request on this route shows that the hash is checked before sending, and not
        // refused by the backend.
        QVERIFY(f.sent(test::ShareFixture::kSharesRoute).empty());
    }
};

ORVEX_TEST_MAIN(ResearchShareClientTest)
#include "tst_research_share_client.moc"
