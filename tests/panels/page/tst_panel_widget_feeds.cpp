/*
 * Runs the widget feeds and bodies against the sample backend, with a manual clock for periodic
 * refreshes and injected faults for delays and failures. A feed loads once attached, drops its
 * load when the page hides, keeps its last evidence beside a later error, and emits changed when
 * what it holds differs. The tests count those signals and the requests the backend saw, to catch
 * a needless redraw or request. The fixture is declared first in each test, as feeds and bodies
 * use its session, clock and visibility and have to be destroyed before it.
 */
#include "app/panels/widgets/panel_company.h"
#include "app/panels/widgets/panel_evidence_feed.h"
#include "app/panels/widgets/panel_generic_widget.h"
#include "app/panels/widgets/panels_visibility.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;

namespace {

// Bodies of the sample user's panels with a page that shows.
struct PanelBodiesFixture : test::PanelsWorkspaceFixture {
    PanelBodiesFixture()
    {
        load();
        visibility.setPageVisible(true);
    }
    PanelTabRef tab(const QString &title) const
    {
        for (const PanelTabRef &each : workspace->state()->tabs())
            if (each->title() == title)
                return each;
        // No tab has that title. widgetOf uses the tab it is given directly, so a title has to
        // match the sample data exactly.
        return nullptr;
    }
    // Takes the first widget of the type; an empty symbol matches any. When none fits, the result
    // is a widget read from an empty object and not an error, so a wrong type shows up later, as a
    // path without the expected id.
    PanelWidget widgetOf(
        const PanelTabRef &of, const QString &type, const QString &symbol = {}) const
    {
        for (const PanelWidget &widget : of->document().widgets())
            if (widget.type() == type && (symbol.isEmpty() || widget.symbol() == symbol))
                return widget;
        return PanelWidget::fromJson(panel_json::Object {});
    }
    PanelTabRef research() const { return tab(QStringLiteral("EMBR research")); }
    PanelTabRef compare() const
    {
        return tab(QStringLiteral("Compare ALPN vs BLUF vs CDRW vs DLTA"));
    }
    QString widgetPath(const PanelTabRef &of, const PanelWidget &widget) const
    {
        return QStringLiteral("/api/v1/panels/tabs/%1/widgets/%2/data").arg(of->id(), widget.id());
    }
    // The feed of a generic widget of the research panel, not attached.
    std::unique_ptr<PanelEvidenceFeed> feedOf(const QString &type)
    {
        const PanelTabRef of = research();
        // The ids are copied into the loader, which runs again at each refresh; the session is
        // reached through this, so the feed must not outlive the fixture.
        return std::make_unique<PanelEvidenceFeed>(
            visibility, clock,
            [this, tabId = of->id(), widgetId = widgetOf(of, type).id()] {
                return loadPanelWidgetEvidence(*session.api, tabId, widgetId);
            },
            PanelGenericWidget::kInterval);
    }
    PanelsScope scope() { return {.api = *session.api, .clock = clock, .visibility = visibility}; }
    // The queries of the tab-data requests of a panel, in order.
    QStringList dataQueries(const PanelTabRef &of) const
    {
        // Decoded so that a comma sent as %2C compares like a plain one.
        QStringList queries;
        for (const auto &request : seen(QStringLiteral("tabs/%1/data").arg(of->id())))
            queries.append(QUrl::fromPercentEncoding(request.query.toLatin1()));
        return queries;
    }

    PanelsVisibility visibility;
};

} // namespace

class PanelWidgetFeedsTest : public QObject {
    Q_OBJECT
private slots:
    void feedRedrawsOnlyOnRealChanges()
    {
        PanelBodiesFixture f;
        auto feed = f.feedOf("stock_tldr");
        // The spy is set before attach, which starts the loading state; set later it could miss
        // the first of the two signals.
        QSignalSpy changed(feed.get(), &PanelEvidenceFeed::changed);
        feed->attach();
        // The loading hint first, then the evidence.
        QVERIFY(feed->loading());
        QVERIFY(f.until([&] { return changed.count() == 2; }));
        QCOMPARE(QString::fromStdString(std::string(feed->evidence()->at("status").as_string())),
            "needs_review");

        // Equal evidence again: nothing to redraw.
        test::await(feed->refresh());
        QCOMPARE(changed.count(), 2);

        const QString path = f.widgetPath(f.research(), f.widgetOf(f.research(), "stock_tldr"));
        f.session.backend.injectFault(path,
            {.kind = sample::Fault::Kind::Fail,
                .status = 503,
                .sentence = "Evidence is being rebuilt."});
        test::await(feed->refresh());
        QCOMPARE(changed.count(), 3);
        QVERIFY(feed->error()->contains("Evidence is being rebuilt."));
        // A failed refresh adds the error and leaves the earlier evidence in place, so the widget
        // can go on showing it.
        QVERIFY(feed->evidence());
        // The same failure again: no redraw.
        test::await(feed->refresh());
        QCOMPARE(changed.count(), 3);

        f.session.backend.clearFaults();
        test::await(feed->refresh());
        // The evidence is the same as before, but the error going away is a change of its own.
        QCOMPARE(changed.count(), 4);
        QVERIFY(!feed->error());
    }

    void hidingMidLoadDropsTheAnswer()
    {
        PanelBodiesFixture f;
        const QString path = f.widgetPath(f.research(), f.widgetOf(f.research(), "stock_tldr"));
        f.session.backend.injectFault(path, {.kind = sample::Fault::Kind::Delay, .delayMs = 150});
        auto feed = f.feedOf("stock_tldr");
        QSignalSpy changed(feed.get(), &PanelEvidenceFeed::changed);
        feed->attach();
        // One load at a time: a refresh while the first runs sends nothing.
        test::await(feed->refresh());
        QVERIFY(f.until([&] { return f.session.backend.requestCount(path) == 1; }));
        // Time for a second request to appear, had the refresh started one.
        QTest::qWait(50);
        QCOMPARE(f.session.backend.requestCount(path), 1);

        f.visibility.setPageVisible(false);
        QVERIFY(!feed->loading());
        // Longer than the injected 150 ms, so the answer would have come by now. The one signal
        // counted is the loading hint; hiding drops the answer without another.
        QTest::qWait(400);
        QVERIFY(!feed->evidence());
        QCOMPARE(changed.count(), 1);

        f.session.backend.clearFaults();
        f.visibility.setPageVisible(true);
        // Showing the page starts a new load, but its request leaves once the event loop runs, so
        // the count is still 1 here and 2 after the wait.
        QCOMPARE(f.session.backend.requestCount(path), 1);
        QVERIFY(f.until([&] { return feed->evidence().has_value(); }));
        QCOMPARE(f.session.backend.requestCount(path), 2);
    }

    void aFailingWidgetOffersRetryAndDisposalIsFinal()
    {
        PanelBodiesFixture f;
        const PanelTabRef tab = f.research();
        auto *body = new PanelGenericWidget(f.scope(), tab, f.widgetOf(tab, "special_situation"));
        std::unique_ptr<QWidget> owner(body);
        // This widget's evidence fails in the sample data without an injected fault.
        QVERIFY(f.until([&] { return body->feed().error().has_value(); }));
        const QString id = f.widgetOf(tab, "special_situation").id();
        auto *row = body->findChild<StyledText *>();
        QVERIFY(row);
        QVERIFY(body->findChild<QWidget *>("panels-evidence-error-" + id + "-retry"));
        QVERIFY(row->text().startsWith(
            "Evidence unavailable: Evidence for this widget is being rebuilt."));

        body->feed().dispose();
        const int sent = f.session.backend.requestCount(
            f.widgetPath(tab, f.widgetOf(tab, "special_situation")));
        // One whole interval passes on the clock and a refresh is asked for by hand; after dispose
        // neither may send a request, and the awaited refresh still finishes.
        f.clock.advance(PanelGenericWidget::kInterval);
        test::await(body->feed().refresh());
        QCOMPARE(
            f.session.backend.requestCount(f.widgetPath(tab, f.widgetOf(tab, "special_situation"))),
            sent);
    }

    void companiesOfATabShareOneRequestPerFieldSet()
    {
        PanelBodiesFixture f;
        const PanelTabRef tab = f.compare();
        // Slow enough that both widgets' loads overlap.
        f.session.backend.injectFault(QStringLiteral("/api/v1/panels/tabs/{tab}/data"),
            {.kind = sample::Fault::Kind::Delay, .delayMs = 100});
        QWidget window;
        auto *alpn
            = new PanelCompany(f.scope(), tab, f.widgetOf(tab, "company", "ALPN"), false, &window);
        auto *cdrw
            = new PanelCompany(f.scope(), tab, f.widgetOf(tab, "company", "CDRW"), false, &window);
        QVERIFY(f.until([&] {
            return alpn->details()->evidence() && cdrw->details()->evidence()
                && alpn->quotes().evidence() && cdrw->quotes().evidence();
        }));
        // Two widgets with two feeds each make four loads, yet two requests go out. Loads that ask
        // for the same fields while one is running share it, which is why the delay above has to
        // make them overlap.
        QCOMPARE(f.dataQueries(tab), (QStringList {"fields=quote", "fields=chart,earnings,news"}));

        // A later refresh starts a request of its own.
        test::await(alpn->quotes().refresh());
        // Sharing lasts as long as the request does: with the first ones finished, this refresh
        // adds a third.
        QCOMPARE(f.dataQueries(tab).size(), 3);

        const QString id = f.widgetOf(tab, "company", "ALPN").id();
        QVERIFY(alpn->findChild<QWidget *>("panels-company-spark-" + id));
        QVERIFY(alpn->findChild<StyledText *>("panels-company-earnings-" + id)
                    ->text()
                    .startsWith("Earnings: 20"));
        // Three articles, the third at an http address and disabled.
        QVERIFY(alpn->findChild<KitButton *>(QStringLiteral("panels-company-news-%1-0").arg(id))
                    ->isEnabled());
        QVERIFY(!alpn->findChild<KitButton *>(QStringLiteral("panels-company-news-%1-2").arg(id))
                     ->isEnabled());
        QVERIFY(!alpn->findChild<KitButton *>(QStringLiteral("panels-company-news-%1-3").arg(id)));
    }

    void aChartWithoutCurrencyAsksForAQuote()
    {
        PanelBodiesFixture f;
        const PanelTabRef tab = f.compare();
        const PanelWidget chart = PanelWidget::fromJson(
            boost::json::parse(R"({"id": "c", "type": "stock_chart", "symbol": "CDRW"})")
                .as_object());
        f.session.backend.injectFault(QStringLiteral("/api/v1/panels/tabs/{tab}/data"),
            {.kind = sample::Fault::Kind::Delay, .delayMs = 100});
        PanelCompany body(f.scope(), tab, chart, true);
        // Built as a chart, the body has no details feed and relies on its quotes.
        QVERIFY(!body.details());
        const auto text
            = [&body] { return body.findChild<StyledText *>("panels-chart-currency-c")->text(); };
        QCOMPARE(text(), "Loading chart currency…");
        QVERIFY(f.until([&] { return body.quotes().evidence().has_value(); }));
        // The quote arrived, but without a currency for this chart, so the text moves from loading
        // to the advice to retry.
        QCOMPARE(text(), "Chart currency unavailable. Refresh the quote to retry.");
        f.session.backend.injectFault(QStringLiteral("/api/v1/panels/tabs/{tab}/data"),
            {.kind = sample::Fault::Kind::Fail, .status = 503, .sentence = "Quotes are late."});
        // Retry refreshes the quotes feed, which now fails; the backend's sentence then takes the
        // place of the advice.
        QTest::mouseClick(body.findChild<QWidget *>("panels-chart-retry-c"), Qt::LeftButton);
        QVERIFY(f.until([&] { return body.quotes().error().has_value(); }));
        QVERIFY(text().startsWith("Chart currency unavailable: Quotes are late."));
    }
};

ORVEX_TEST_MAIN(PanelWidgetFeedsTest)
#include "tst_panel_widget_feeds.moc"
