/*
 * Checks how the briefing calls turn view, type and page into a query, and how the client's unread
 * count follows their answers. Most tests run against the sample backend, whose first page reports
 * 3 unread; two replace the page route with a fixed answer to control redirects and tab counts.
 * Page loads take the count from the answer, while opening or archiving a briefing adjusts the
 * client's own number. Failed calls must leave it alone.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/news_endpoints.h"
#include "app/core/endpoints/wire_endpoints.h"
#include "sample_backend/routes.h"
#include "tests/core/endpoints/endpoint_calls.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace orvex::sample;
using test::sample_wire::kNewestBriefing;
using test::sample_wire::kPagePath;
using test::sample_wire::kReadBriefing;

namespace {

using ContentFixture = test::EndpointFixture;

// A wire page route that always answers `answer`.
void scriptWirePage(ContentFixture &f, boost::json::object answer)
{
    // The handler holds its own copy of `answer`, so it can serve requests after this function has
    // returned. A repeated request gets the same answer again, which the test of the second
    // redirect relies on.
    f.backend.route(SampleBackend::Method::Get, kPagePath,
        [answer](const HttpRequest &) { return HttpResponse::json(answer); });
}

} // namespace

// The briefings' views and the unread count the client keeps from them.
class WireEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void wireViewsAndTypes_data()
    {
        QTest::addColumn<bool>("article");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("query");
        // The unread view is filled in only when view and type are empty and the page is 1. Page 1
        // itself is never written into the query.
        QTest::newRow("nothing asks for unread") << false << qint64(1) << ""
                                                 << ""
                                                 << "view=unread";
        QTest::newRow("saved is archived") << false << qint64(1) << "saved"
                                           << ""
                                           << "view=archived";
        QTest::newRow("changes type with a view, page 2") << false << qint64(2) << "all"
                                                          << "changes"
                                                          << "view=all&type=changes&page=2";
        // "changes" names a view to the caller but a type to the server, so it moves to the type
        // parameter and no view is sent.
        QTest::newRow("changes view is a type only") << false << qint64(1) << "changes"
                                                     << ""
                                                     << "type=changes";
        // A type or a later page is enough to leave the view out: this row and the next send no
        // view=unread.
        QTest::newRow("type alone, page 3") << false << qint64(3) << ""
                                            << "morning"
                                            << "type=morning&page=3";
        QTest::newRow("page 2 alone") << false << qint64(2) << ""
                                      << ""
                                      << "page=2";
        // Unlike a page load, an article with no view and no type gets no default view. The page
        // column is not used in article rows.
        QTest::newRow("article without view or type has no query") << true << qint64(0) << ""
                                                                   << ""
                                                                   << "";
        QTest::newRow("article in saved changes") << true << qint64(0) << "saved"
                                                  << "changes"
                                                  << "view=archived&type=changes";
        // The changes view wins over an explicit type: "closing" is dropped and type=changes is
        // sent.
        QTest::newRow("article in the changes view") << true << qint64(0) << "changes"
                                                     << "closing"
                                                     << "type=changes";
    }
    void wireViewsAndTypes()
    {
        QFETCH(bool, article);
        QFETCH(qint64, page);
        QFETCH(QString, view);
        QFETCH(QString, type);
        QFETCH(QString, query);
        ContentFixture f;
        if (article) {
            // The article call takes type before view, while the page call below takes view before
            // type. Both are strings, so a swap would still compile.
            test::await(endpoints::orvexWireArticle(*f.api, kReadBriefing, type, view));
            QCOMPARE(f.lastTo("/api/v1/orvexwire/101/page").query, query);
        } else {
            test::await(endpoints::orvexWirePage(*f.api, page, view, type));
            QCOMPARE(f.lastTo(kPagePath).query, query);
        }
    }

    void redirectIsFollowedOnceToTheUnreadView()
    {
        ContentFixture f;
        // The sample backend answers the view "pinned" with a redirect. The client asks once more
        // with view=unread but keeps the type and page of the first request.
        const OrvexWireFeedPage page
            = test::await(endpoints::orvexWirePage(*f.api, 2, "pinned", "morning"));
        const auto seen = f.backend.requestsTo(kPagePath);
        QCOMPARE(seen.size(), 2u);
        QCOMPARE(seen[0].query, "view=pinned&type=morning&page=2");
        QCOMPARE(seen[1].query, "view=unread&type=morning&page=2");
        QCOMPARE(page.currentView(), "unread");
        QCOMPARE(f.api->unreadNewsCount(), 3);
    }

    void secondRedirectFailsAndKeepsTheCount()
    {
        ContentFixture f(false);
        // With this route the second request is redirected as well, so the client must give up
        // after two requests instead of looping.
        scriptWirePage(f, {{"redirect", "/orvexwire?view=unread"}});
        // A count set by hand shows that the failed load does not overwrite it with 0 or any other
        // number.
        f.api->setUnreadNewsCount(5);
        try {
            test::await(endpoints::orvexWirePage(*f.api, 1, "all"));
            QFAIL("a redirect answer was read as a page");
        } catch (const ApiFailure &failure) {
            QVERIFY(failure.message().startsWith("The briefings could not be loaded"));
        }
        QCOMPARE(f.backend.requestsTo(kPagePath).size(), 2u);
        QCOMPARE(f.api->unreadNewsCount(), 5);
    }

    void redirectBesideArticlesIsAPage()
    {
        ContentFixture f(false);
        // An answer that has articles is read as a page even if it also carries a redirect, so one
        // request is enough and the count comes from tab_counts, here 4.
        scriptWirePage(f,
            {{"redirect", "/elsewhere"}, {"articles", boost::json::array {}},
                {"tab_counts", {{"unread", 4}}}});
        test::await(endpoints::orvexWirePage(*f.api, 1));
        QCOMPARE(f.backend.requestsTo(kPagePath).size(), 1u);
        QCOMPARE(f.api->unreadNewsCount(), 4);
    }

    void pageLoadsNotifyOnlyWhenTheCountChanges()
    {
        ContentFixture f;
        // The spy is attached before the first load, which raises the count to 3 and signals once.
        // The second load reports 3 again, so the number of signals must stay at 1.
        QSignalSpy changed(f.api.get(), &OrvexApi::changed);
        test::await(endpoints::orvexWirePage(*f.api, 1));
        QCOMPARE(f.api->unreadNewsCount(), 3);
        QCOMPARE(changed.size(), 1);
        test::await(endpoints::orvexWirePage(*f.api, 1, "all"));
        QCOMPARE(changed.size(), 1);
    }

    void articleViewLowersTheCountWhenMarkedRead_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::newRow("unread briefing marked read") << kNewestBriefing << qint64(3) << qint64(2);
        // Marking the briefing read would take 1 off, but the count stops at 0 and does not become
        // -1.
        QTest::newRow("count at 0 stays") << kNewestBriefing << qint64(0) << qint64(0);
        QTest::newRow("read briefing not marked") << kReadBriefing << qint64(3) << qint64(3);
    }
    void articleViewLowersTheCountWhenMarkedRead()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        ContentFixture f;
        // The count is set on the client only, so `after` shows what the article call does to that
        // number, whatever the backend would report.
        f.api->setUnreadNewsCount(before);
        test::await(endpoints::orvexWireArticle(*f.api, id));
        QCOMPARE(f.api->unreadNewsCount(), after);
    }

    void archivingLowersTheCountAndAgreesWithTheServer()
    {
        ContentFixture f;
        test::await(endpoints::orvexWirePage(*f.api, 1));
        test::await(endpoints::archiveArticle(*f.api, kNewestBriefing));
        QCOMPARE(f.api->unreadNewsCount(), 2);
        // Archiving lowered the client's count from 3 to 2 without a page load. This reload brings
        // the server's number, which must be 2 as well, or the two would drift apart.
        test::await(endpoints::orvexWirePage(*f.api, 1));
        QCOMPARE(f.api->unreadNewsCount(), 2);

        // The call returns 15, and the count drops from 2 to 0 with no page load in between.
        QCOMPARE(test::await(endpoints::archiveAllArticles(*f.api, "changes")), 15);
        QCOMPARE(f.api->unreadNewsCount(), 0);

        f.api->setUnreadNewsCount(0);
        // Archiving with the count at 0 must not take it below 0.
        test::await(endpoints::archiveArticle(*f.api, kReadBriefing));
        QCOMPARE(f.api->unreadNewsCount(), 0);
    }

    void failedWireCallsKeepTheCount()
    {
        ContentFixture f;
        f.api->setUnreadNewsCount(3);
        // No fault is needed here, as the id 9999 makes the call fail by itself. The next two
        // calls fail through a fault injected for their path just before each of them.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(endpoints::archiveArticle(*f.api, 9999)));
        f.backend.injectFault("/api/v1/news/articles/archive-all", Fault {});
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(endpoints::archiveAllArticles(*f.api)));
        f.backend.injectFault(kPagePath, Fault {});
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(endpoints::orvexWirePage(*f.api, 1)));
        // Checked once, after all three failures, so a change made by any of them shows up here.
        QCOMPARE(f.api->unreadNewsCount(), 3);
    }
};

ORVEX_TEST_MAIN(WireEndpointsTest)
#include "tst_wire_endpoints.moc"
