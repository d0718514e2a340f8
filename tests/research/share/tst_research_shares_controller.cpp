/*
 * Drives the share link controller against a sample backend and checks what it keeps, sends and
 * says. The usual order is to choose layers, preview, publish and then revoke by id, since a
 * publish needs a current preview. Results are read from the controller, while requests are
 * counted per route to prove that something was or was not sent. Faults set on the backend make
 * its next answer wrong or unclear. The last test covers the function that joins an origin and a
 * link path.
 */
#include "app/research/share/orvex_research_share_messages.h"
#include "tests/research/share/share_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace orvex;
using orvex::test::await;

namespace {

using Layer = OrvexResearchShareLayer;

const QString kUnconfirmedLink = QStringLiteral(
    "The server did not confirm the link. It may or may not exist; the list below was re-read. "
    "It was not retried automatically.");

QString messageText(const OrvexResearchSharesController &controller)
{
    return controller.message() ? controller.message()->text : QString();
}

// The status and body of a plain GET, as a browser would send it.
QPair<int, QByteArray> fetchPage(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        reply->abort();
    // Status and body are copied out before the reply is deleted. Without a response the status
    // attribute is invalid and toInt() turns it into 0, so a failed fetch matches neither 200 nor
    // 404.
    const QPair<int, QByteArray> page {
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return page;
}

} // namespace

class ResearchSharesControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so request
    // counts, faults and published links begin anew every time.
    void init() { _f = std::make_unique<test::ShareFixture>(); }
    void cleanup() { _f.reset(); }

    void layersInEitherOrderPreviewAndPublishOneView()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        // Chosen in the order debate, analysts; the request and the preview below both carry
        // analysts, debate, so the order of choosing does not make a different view.
        _f->choose({Layer::debate, Layer::analysts});
        QVERIFY(!shares.canPublish());
        await(shares.requestPreview());
        const auto previews = _f->sent(test::ShareFixture::kPreviewRoute);
        QCOMPARE(previews.size(), size_t(1));
        QCOMPARE(QUrlQuery(previews[0].query).queryItemValue("layers", QUrl::FullyDecoded),
            QStringLiteral("analysts,debate"));
        QVERIFY(shares.preview());
        QCOMPARE(shares.previewedLayers(), (QStringList {"analysts", "debate"}));
        QVERIFY(shares.canPublish());

        // Changing the layers drops the preview, because it no longer shows what would be
        // published. The publish() that follows then ends without a request, which the empty
        // shares route proves.
        shares.toggleLayer(Layer::analysts, false);
        QVERIFY(!shares.preview());
        QVERIFY(!shares.canPublish());
        await(shares.publish());
        QVERIFY(_f->sent(test::ShareFixture::kSharesRoute).empty());

        await(shares.requestPreview());
        await(shares.publish());
        QVERIFY(shares.createdLink());
        QCOMPARE(shares.createdLink()->layerWires, QStringList {"debate"});
        QVERIFY(shares.createdLink()->path.startsWith(u"/s/"));
        QCOMPARE(messageText(shares),
            QStringLiteral("Link created. Copy it now: it is shown only once."));
        // The list is read again and holds the new link.
        QCOMPARE(shares.shares().size(), 1);
        QCOMPARE(shares.shares()[0].id, shares.createdLink()->id);
        // A successful publish uses the preview up; another publish needs a new one.
        QVERIFY(!shares.preview());
    }

    void previewForOtherLayersIsDiscarded()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        _f->choose({Layer::debate});
        // The backend answers the next preview with analysts and debate although only debate was
        // chosen. Keeping that answer would let the user publish a view other than the chosen one,
        // so the controller must end with no preview and an error.
        _f->shares->faults().nextPreviewLayers = QStringList {"analysts", "debate"};
        await(shares.requestPreview());
        QVERIFY(!shares.preview());
        QVERIFY(shares.previewedLayers().isEmpty());
        QCOMPARE(messageText(shares),
            QStringLiteral("The preview did not match the layers you chose. Preview again."));
        QVERIFY(shares.message()->isError);
    }

    void refusedPublishIsDefiniteAndUnclearPublishRereadsTheList()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        await(shares.requestPreview());
        await(shares.publish());
        // The baseline already holds the first publish and the list read after it, as creating and
        // listing share one route. The refused publish adds 1, and the unclear one adds 2, its own
        // post and the re-read, which gives lists + 3.
        const size_t lists = _f->sent(test::ShareFixture::kSharesRoute).size();

        // The same view again: 409, said plainly, nothing re-read.
        await(shares.requestPreview());
        await(shares.publish());
        QCOMPARE(messageText(shares),
            QStringLiteral("An active link already exists for this exact view. Revoke it first "
                           "to create a new one."));
        QVERIFY(!shares.uncertain());
        QCOMPARE(_f->sent(test::ShareFixture::kSharesRoute).size(), lists + 1);

        // 503 after the server made the link: unclear, the list shows it, no retry.
        shares.forgetCreatedLink();
        // The first link is still active, so the same layers would be refused with 409 again.
        // Adding analysts makes another view and lets the publish reach the injected failure.
        shares.toggleLayer(Layer::analysts, true);
        await(shares.requestPreview());
        _f->shares->faults().failNextPublish = true;
        await(shares.publish());
        QCOMPARE(messageText(shares), kUnconfirmedLink);
        QVERIFY(shares.uncertain());
        QVERIFY(!shares.createdLink());
        QCOMPARE(shares.shares().size(), 2);
        QCOMPARE(_f->sent(test::ShareFixture::kSharesRoute).size(), lists + 3);
        QVERIFY(!shares.operation());
    }

    void changedResearchDropsThePreview()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        await(shares.requestPreview());
        // The run changes on the backend between preview and publish, while the controller still
        // holds the older preview. The refusal has to clear it; otherwise canPublish() would stay
        // true for content the user has not seen.
        _f->shares->reviseRun(_f->runId);
        await(shares.publish());
        QCOMPARE(messageText(shares),
            QStringLiteral("The research changed since you previewed it. Preview again before "
                           "publishing."));
        QVERIFY(!shares.preview());
        QVERIFY(!shares.canPublish());
        QVERIFY(!shares.createdLink());
    }

    void revokeOutcomes()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        await(shares.requestPreview());
        await(shares.publish());
        // The id is kept apart because createdLink() is empty after the first revoke, yet the
        // second one needs the same id.
        const QString first = shares.createdLink()->id;

        _f->shares->faults().ignoreNextRevoke = true;
        await(shares.revoke(first));
        QCOMPARE(messageText(shares), QStringLiteral("The server did not revoke this link."));
        QVERIFY(shares.message()->isError);
        QVERIFY(!shares.createdLink());

        await(shares.revoke(first));
        QCOMPARE(messageText(shares),
            QStringLiteral("Link revoked. Anyone who opens it now sees nothing."));
        QVERIFY(!shares.shares()[0].active);

        // A new view, revoked without a clear answer: the list tells the truth.
        shares.toggleLayer(Layer::debate, true);
        await(shares.requestPreview());
        await(shares.publish());
        const QString second = shares.createdLink()->id;
        _f->shares->faults().failNextRevoke = true;
        await(shares.revoke(second));
        QCOMPARE(messageText(shares),
            QStringLiteral("The server did not confirm the revocation. The list below was re-read "
                           "and shows the link's current status."));
        QCOMPARE(shares.shares().size(), 2);
        // The newest link comes first, so index 0 is the second link. Its inactive state shows
        // that the backend did revoke it although the answer failed.
        QCOMPARE(shares.shares()[0].id, second);
        QVERIFY(!shares.shares()[0].active);
        // The one-time link stays until "Done" when the revocation is unconfirmed.
        QVERIFY(shares.createdLink());
    }

    void checkFailureSendsNothingAndSaysSo()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        // Loads the list once to settle the baseline; the unusable id must then cause neither a
        // revoke request nor a re-read. As nothing left the client, the outcome is not uncertain.
        await(shares.loadShares());
        const size_t lists = _f->sent(test::ShareFixture::kSharesRoute).size();
        await(shares.revoke(QStringLiteral("not-a-share-id")));
        QVERIFY(messageText(shares).startsWith(u"Nothing was sent"));
        QVERIFY(!shares.uncertain());
        QVERIFY(_f->sent(test::ShareFixture::kRevokeRoute).empty());
        QCOMPARE(_f->sent(test::ShareFixture::kSharesRoute).size(), lists);
    }

    void listFailureTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("signed out") << 401 << "unauthorized"
                                    << "Sign in again to manage share links.";
        QTest::newRow("other code") << 404 << "share_not_found"
                                    << "Share links could not be loaded.";
        QTest::newRow("sharing off") << 503 << "share_unavailable"
                                     << "Sharing is not available right now.";
    }
    void listFailureTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, text);
        sample::Fault fault;
        fault.status = status;
        fault.code = code;
        _f->session->backend.injectFault(
            QString::fromLatin1(test::ShareFixture::kSharesRoute), fault);
        await(_f->controller->loadShares());
        QCOMPARE(messageText(*_f->controller), text);
        QVERIFY(!_f->controller->operation());
    }

    void answersOfAnotherRunAreDropped()
    {
        OrvexResearchSharesController &shares = *_f->controller;
        await(shares.requestPreview());
        await(shares.publish());
        // Setting the run that is already set keeps the created link, which could not be shown a
        // second time.
        shares.setRun(_f->runId);
        QVERIFY(shares.createdLink());

        // The task is held, not awaited, so the run is taken away before the answer is handled.
        // The late list belongs to the old run and must not fill the now empty controller.
        auto pending = shares.loadShares();
        shares.setRun(std::nullopt);
        await(std::move(pending));
        QVERIFY(shares.shares().isEmpty());
        QVERIFY(!shares.createdLink());
        QVERIFY(!shares.operation());

        // The controller going first leaves the answer with nobody to tell.
        shares.setRun(_f->runId);
        // Here the controller is destroyed while its task is pending, and the await must still end
        // without touching the dead object. The local reference shares dangles from the reset on
        // and must not be used after it.
        auto orphaned = shares.loadShares();
        _f->controller.reset();
        await(std::move(orphaned));
    }

    void publicPageShowsTheLinkEscapedUntilRevoked()
    {
        sample::SampleResearchRun &run = *_f->runs->find(_f->runId);
        for (boost::json::object &artifact : run.artifacts) {
            if (artifact.at("kind") == "final_dossier")
                artifact.at("payload").as_object()["executive_summary"]
                    = "<script>alert(1)</script> & more";
        }
        OrvexResearchSharesController &shares = *_f->controller;
        await(shares.requestPreview());
        await(shares.publish());
        // The path starts at the root, so resolving it against the origin keeps scheme, host and
        // port. The address is worked out before the revoke and used again after it, when the same
        // page must give 404.
        const QUrl link = _f->session->backend.origin().resolved(QUrl(shares.createdLink()->path));
        const auto [status, body] = fetchPage(link);
        QCOMPARE(status, 200);
        QVERIFY(body.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more"));
        QVERIFY(!body.contains("<script>"));

        await(shares.revoke(shares.createdLink()->id));
        QCOMPARE(fetchPage(link).first, 404);
    }

    // An empty address means the path is refused. Joined as plain text, the row with @ would turn
    // the origin's host into a user name and the text after @ into the host. A path starting with
    // // names a new host, and browsers read a backslash there like a slash.
    void linkAddressKeepsTheOrigin_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "http://127.0.0.1:8765"
                               << "/s/x"
                               << "http://127.0.0.1:8765/s/x";
        QTest::newRow("origin with a slash") << "https://app.example/"
                                             << "/s/x"
                                             << "https://app.example/s/x";
        QTest::newRow("another host") << "https://app.example"
                                      << "//other.example/x"
                                      << "";
        QTest::newRow("user part") << "https://app.example"
                                   << "@other.example/x"
                                   << "";
        QTest::newRow("relative") << "https://app.example"
                                  << "s/x"
                                  << "";
        QTest::newRow("empty") << "https://app.example"
                               << ""
                               << "";
        QTest::newRow("backslash") << "https://app.example"
                                   << "/\\other.example/x"
                                   << "";
    }
    void linkAddressKeepsTheOrigin()
    {
        QFETCH(QString, origin);
        QFETCH(QString, path);
        QFETCH(QString, address);
        const auto built = orvexResearchShareLinkAddress(origin, path);
        // A refused path gives no value, which value_or() maps to the empty address of the table.
        QCOMPARE(built.value_or(QString()), address);
    }

private:
    std::unique_ptr<test::ShareFixture> _f;
};

ORVEX_TEST_MAIN(ResearchSharesControllerTest)
#include "tst_research_shares_controller.moc"
