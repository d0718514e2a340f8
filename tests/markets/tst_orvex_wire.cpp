#include "app/core/api_failure.h"
#include "app/markets/wire/orvex_wire_cards.h"
#include "app/markets/wire/orvex_wire_controller.h"
#include "app/markets/wire/orvex_wire_generation.h"
#include "app/markets/wire/orvex_wire_screen.h"
#include "app/ui/display_mode_host.h"
#include "sample_backend/wire_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QUrlQuery>

using namespace orvex;
using namespace orvex::test;
using Generate = sample::SampleWire::Generate;

namespace {

const QString kPagePath = QStringLiteral("/api/v1/orvexwire/page");
const QString kArticlePath = QStringLiteral("/api/v1/orvexwire/{id}/page");
// The sample's newest briefing; a generated one is the next id.
constexpr qint64 kNewest = 145;
constexpr qint64 kGenerated = 146;

struct WireFixture {
    explicit WireFixture(Generate generate = Generate::normally)
    {
        sample::SampleWire::of(fixture.backend).generate = generate;
        await(wire.loadFeed(1));
    }

    // Lets the next poll fall due and waits until it has run.
    bool pollOnce()
    {
        const int before = wire.polls();
        fixture.clock.advance(OrvexWireController::kPollInterval);
        const auto done = [&] { return wire.polls() == before + 1 && !wire.pollRunning(); };
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // The views of the feed pages asked for since `from`, as "view:page".
    QStringList pagesAsked(size_t from) const
    {
        QStringList asked;
        const auto seen = fixture.backend.requestsTo(kPagePath);
        for (size_t i = from; i < seen.size(); ++i) {
            const QUrlQuery query(seen[i].query);
            // The first page goes without a page number.
            const QString page = query.queryItemValue(QStringLiteral("page"));
            asked << query.queryItemValue(QStringLiteral("view")) + u':'
                    + (page.isEmpty() ? QStringLiteral("1") : page);
        }
        return asked;
    }

    EndpointFixture fixture;
    OrvexWireController wire {*fixture.api, fixture.clock, true};
};

OrvexWireArticle articleOf(const WireFixture &f, qint64 id)
{
    for (const OrvexWireArticle &article : f.wire.feed()->articles()) {
        if (article.id() == id)
            return article;
    }
    throw std::runtime_error("no such article on the page");
}

} // namespace

class OrvexWireTest : public QObject {
    Q_OBJECT
private slots:
    void generationIsFollowedUntilTheBriefingIsWritten()
    {
        WireFixture f;
        QCOMPARE(f.wire.tab(), QStringLiteral("unread"));
        await(f.wire.generateBriefing(QStringLiteral("closing")));
        QVERIFY(f.wire.generating());
        QCOMPARE(f.wire.trackedId(), kGenerated);
        QCOMPARE(f.wire.tab(), QStringLiteral("all"));
        QCOMPARE(f.wire.feed()->articles().first().status(), QStringLiteral("generating"));
        QVERIFY(f.wire.generationLocked(kGenerated));
        // Archiving the briefing being written is refused until it is done.
        const size_t archives
            = f.fixture.backend.requestsTo(QStringLiteral("/api/v1/news/articles/{id}/archive"))
                  .size();
        await(f.wire.archiveSingleArticle(articleOf(f, kGenerated)));
        QCOMPARE(f.fixture.backend.requestsTo(QStringLiteral("/api/v1/news/articles/{id}/archive"))
                     .size(),
            archives);
        QVERIFY(f.wire.pollScheduled());
        // The sample writes it on the third read after the request.
        QVERIFY(f.pollOnce());
        QVERIFY(f.wire.generating());
        QVERIFY(f.pollOnce());
        QVERIFY(!f.wire.generating());
        QCOMPARE(f.wire.polls(), 2);
        QVERIFY(!f.wire.generationError());
        QVERIFY(!f.wire.pollScheduled());
        QCOMPARE(f.wire.feed()->articles().first().status(), QStringLiteral("completed"));
        QVERIFY(!f.wire.generationLocked(kGenerated));
    }

    void generateAnswersEndAtOnceOrAreTracked_data()
    {
        QTest::addColumn<Generate>("generate");
        QTest::addColumn<bool>("followed");
        QTest::addColumn<QString>("banner");
        const QString noBriefing = QStringLiteral(
            "The server did not return a briefing to track. Refresh the feed and try again.");
        QTest::newRow("id 0") << Generate::idZero << false << noBriefing;
        QTest::newRow("id as numeric text") << Generate::idAsText << true << QString();
        QTest::newRow("completed at once") << Generate::completedAtOnce << false << QString();
        QTest::newRow("409 without a sentence")
            << Generate::conflict << false
            << "A briefing is already generating. Refresh the feed to check its progress.";
        QTest::newRow("429") << Generate::rateLimited << false
                             << "Rate limited. Please wait before generating another briefing.";
        QTest::newRow("503") << Generate::unavailable << false
                             << "OrvexWire article generation is currently unavailable.";
        QTest::newRow("turned off")
            << Generate::disabled << false << "OrvexWire article generation is turned off.";
    }

    void generateAnswersEndAtOnceOrAreTracked()
    {
        QFETCH(Generate, generate);
        QFETCH(bool, followed);
        QFETCH(QString, banner);
        WireFixture f(generate);
        const size_t pagesBefore = f.fixture.backend.requestsTo(kPagePath).size();
        await(f.wire.generateBriefing(QStringLiteral("morning")));
        QCOMPARE(f.wire.generating(), followed);
        QCOMPARE(f.wire.pollScheduled(), followed);
        QCOMPARE(f.wire.generationError().value_or(QString()), banner);
        if (followed) {
            QCOMPARE(f.wire.trackedId(), kGenerated);
            return;
        }
        // A briefing answered as written is read once, silently, and not polled for.
        const bool reloaded = generate == Generate::completedAtOnce;
        QCOMPARE(f.pagesAsked(pagesBefore), reloaded ? QStringList {"all:1"} : QStringList {});
        QCOMPARE(f.fixture.clock.pendingTimers(), 0);
    }

    void generationErrorsAreDescribed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString off = QStringLiteral("OrvexWire article generation is turned off.");
        QTest::newRow("off, HTTP text") << 403 << "orvexwire_generation_disabled"
                                        << "HTTP 403" << off;
        QTest::newRow("off, blank") << 403 << "orvexwire_generation_disabled"
                                    << "  " << off;
        QTest::newRow("off, readable") << 403 << "orvexwire_generation_disabled"
                                       << "Briefings are paused today."
                                       << "Briefings are paused today.";
        QTest::newRow("409 readable") << 409 << "busy"
                                      << "Wait for the one running."
                                      << "Wait for the one running.";
        QTest::newRow("409 HTTP text")
            << 409 << "busy"
            << " HTTP 409 "
            << "A briefing is already generating. Refresh the feed to check its progress.";
        QTest::newRow("500 HTTP text") << 500 << "oops"
                                       << "HTTP 500"
                                       << "HTTP 500";
    }

    void generationErrorsAreDescribed()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(
            describeGenerationError(std::make_exception_ptr(ApiFailure(message, status, code))),
            shown);
        QCOMPARE(describeGenerationError(std::make_exception_ptr(std::runtime_error("plain"))),
            QStringLiteral("plain"));
    }

    void pollsFromAnotherTabCheckTheNewestPageThenReloadThatTab()
    {
        WireFixture f;
        await(f.wire.generateBriefing(QStringLiteral("changes")));
        f.wire.switchTab(QStringLiteral("saved"));
        QTRY_VERIFY(!f.wire.loading());
        const size_t before = f.fixture.backend.requestsTo(kPagePath).size();
        QVERIFY(f.pollOnce());
        QCOMPARE(f.pagesAsked(before), (QStringList {"all:1", "archived:1"}));
        QCOMPARE(f.wire.tab(), QStringLiteral("saved"));
        // The sample wrote it by the third read of the feed: the check on the newest page ended
        // the generation from another tab.
        QVERIFY(!f.wire.generating());
        QVERIFY(!f.wire.generationError());
    }

    void theFortiethPollGivesUp()
    {
        WireFixture f(Generate::stuck);
        await(f.wire.generateBriefing(QStringLiteral("closing")));
        for (int poll = 1; poll < OrvexWireController::kMaxPolls; ++poll)
            QVERIFY(f.pollOnce());
        QVERIFY(f.wire.generating());
        QVERIFY(!f.wire.generationError());
        QVERIFY(f.pollOnce());
        QCOMPARE(f.wire.polls(), 40);
        QVERIFY(!f.wire.generating());
        QVERIFY(!f.wire.pollScheduled());
        QCOMPARE(f.wire.generationError(),
            QStringLiteral("Briefing is still generating. Use Refresh to check again shortly."));
    }

    void aFailedBriefingEndsTheGeneration()
    {
        WireFixture f(Generate::fails);
        await(f.wire.generateBriefing(QStringLiteral("closing")));
        QVERIFY(!f.wire.generating());
        QCOMPARE(f.wire.generationError(),
            QStringLiteral("Briefing generation failed. Please try again."));
    }

    void archivingTheBriefingInTheReaderKeepsItOpen()
    {
        WireFixture f;
        const OrvexWireArticle newest = articleOf(f, kNewest);
        QVERIFY(newest.unread());
        await(f.wire.openArticle(newest));
        QVERIFY(f.wire.reader()->markedRead());
        QVERIFY(!f.wire.reader()->article().contentHtml().value_or(QString()).isEmpty());
        await(f.wire.archiveSingleArticle(f.wire.reader()->article()));
        QVERIFY(f.wire.reader());
        QCOMPARE(f.wire.reader()->article().archivedAt(), f.fixture.clock.now());
        QVERIFY(f.wire.reader()->markedRead());
        QVERIFY(!f.wire.reader()->article().contentHtml().value_or(QString()).isEmpty());
        QVERIFY(!f.wire.archivingId());
        // The list was read again: the briefing left the unread tab.
        for (const OrvexWireArticle &article : f.wire.feed()->articles())
            QVERIFY(article.id() != kNewest);
    }

    void aLateFullArticleNeverReopensOrReplacesTheReader()
    {
        WireFixture f;
        const OrvexWireArticle first = f.wire.feed()->articles().at(0);
        const OrvexWireArticle second = f.wire.feed()->articles().at(1);
        // Closed before the answer came.
        auto closed = f.wire.openArticle(first);
        f.wire.closeReader();
        await(std::move(closed));
        QVERIFY(!f.wire.reader());
        // Another briefing opened before the first one's answer came; its own answer comes later.
        f.fixture.backend.injectFault(QStringLiteral("/api/v1/orvexwire/%1/page").arg(second.id()),
            sample::Fault {.kind = sample::Fault::Kind::Delay, .delayMs = 500});
        auto replaced = f.wire.openArticle(first);
        auto shown = f.wire.openArticle(second);
        await(std::move(replaced));
        QCOMPARE(f.wire.reader()->article().id(), second.id());
        QVERIFY(f.wire.readerLoading());
        await(std::move(shown));
        QCOMPARE(f.wire.reader()->article().id(), second.id());
        QVERIFY(!f.wire.readerLoading());
    }

    void aRequestNumberOpensItsBriefingOnce()
    {
        WireFixture f;
        f.wire.openRequested(kNewest, 1);
        QCOMPARE(f.wire.reader()->article().displayTitle(), QStringLiteral("Market Briefing"));
        QTRY_VERIFY(!f.wire.readerLoading());
        QCOMPARE(f.wire.reader()->article().articleType(), QStringLiteral("closing"));
        f.wire.closeReader();
        f.wire.openRequested(kNewest, 1);
        QVERIFY(!f.wire.reader());
        f.wire.openRequested(kNewest, 2);
        QVERIFY(f.wire.reader());
        QTRY_COMPARE(f.fixture.backend.requestsTo(kArticlePath).size(), size_t(2));
    }

    void badgesCompareStatesExactlyAndTypesInAnyCase_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("generating") << "morning"
                                    << "generating"
                                    << "Generating…";
        QTest::newRow("GENERATING") << "morning"
                                    << "GENERATING"
                                    << "Morning Briefing";
        QTest::newRow("failed") << "closing"
                                << "failed"
                                << "Failed";
        QTest::newRow("Morning") << "Morning"
                                 << "completed"
                                 << "Morning Briefing";
        QTest::newRow("closing") << "closing"
                                 << "completed"
                                 << "Closing Summary";
        QTest::newRow("CHANGES") << "CHANGES"
                                 << "completed"
                                 << "Changes";
        QTest::newRow("empty") << ""
                               << "completed"
                               << "Briefing";
    }

    void badgesCompareStatesExactlyAndTypesInAnyCase()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(orvexWireBadge(type, status).label, label);
    }

    void pagePicturesInBothPalettes()
    {
        const QString folder = outputPath(QStringLiteral("orvexwire")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            const QString suffix = mode == DisplayMode::light ? QStringLiteral("-light.png")
                                                              : QStringLiteral("-dark.png");
            PictureDisplayMode palette(mode);
            EndpointFixture fixture;
            sample::SampleWire::of(fixture.backend).generate = Generate::conflict;
            PageContextFixture page(*fixture.api, palette.preferences);
            DisplayModeHost window(palette.display, nullptr);
            window.resize(1100, 900);
            auto *screen = new OrvexWireScreen(page.context, false);
            window.setContent(screen);
            window.show();
            QTRY_VERIFY(screen->controller().feed().has_value());
            await(screen->controller().generateBriefing(QStringLiteral("morning")));
            QVERIFY(screen->findChild<QWidget *>(QStringLiteral("orvexwire-generation-error")));
            QVERIFY(screen->findChild<QWidget *>(QStringLiteral("article-card-145")));
            QTest::qWait(50);
            QVERIFY(window.grab().save(folder + QStringLiteral("list") + suffix));

            // A dashboard card's link opens the briefing in the reader.
            page.commands.openWireArticle(kNewest - 1);
            QTRY_VERIFY(screen->controller().reader() && !screen->controller().readerLoading());
            QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("briefing-body")));
            QVERIFY(screen->findChild<QWidget *>(QStringLiteral("reader-ticker-")
                + screen->controller().reader()->article().tickers().value(0)));
            QTest::qWait(50);
            QVERIFY(window.grab().save(folder + QStringLiteral("reader") + suffix));
        }
    }
};

ORVEX_TEST_MAIN(OrvexWireTest)

#include "tst_orvex_wire.moc"
