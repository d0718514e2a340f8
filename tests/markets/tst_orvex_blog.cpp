/*
 * Drives the blog controller, the narration bar and the blog screen against an in-process sample
 * backend and a fake audio host. Controller tests start a coroutine, look at the state it sets
 * before its first suspension, then await it and look again once the server has answered.
 * Narration tests follow a call from the bar over the method channel into the host's list of
 * recorded calls, and send host reports back the same way. The bar must go before the host it
 * talks to, so the fixtures depend on declaration order. The last test joins both halves in a real
 * window and saves pictures of it.
 */
#include "app/markets/blog/narration_bar.h"
#include "app/markets/blog/orvex_blog_controller.h"
#include "app/markets/blog/orvex_blog_screen.h"
#include "app/ui/display_mode_host.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "sample_backend/blog_routes.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QVariantMap>

using namespace orvex;
using namespace orvex::test;

namespace {

// The route is a template: `{slug}` stays literal here, so one scripted answer serves the route
// whatever article is asked for.
const QString kArticleRoute = QStringLiteral("/api/v1/orvexblog/articles/{slug}");
const QString kLikeRoute = QStringLiteral("/api/v1/orvexblog/articles/{slug}/like");

// Builds the slug from the company's symbol in lower case plus a fixed ending, so the tests name
// articles by index and not by spelling out sample data.
QString slugAt(std::size_t index)
{
    return sample::SampleUniverse::instance().companies().at(index).symbol.toLower()
        + QStringLiteral("-revenue-run-rate");
}

// Loads the feed while constructing, so a test starts with the cards in place. `blog` is built
// from `*fixture.api` and so must stay declared after `fixture`: it is then created later and
// destroyed earlier.
struct BlogFixture {
    BlogFixture() { await(blog.loadFeed()); }

    EndpointFixture fixture;
    OrvexBlogController blog {*fixture.api};
};

// The host's end of the narration channel: records each call and answers with `answer`.
struct FakeHost {
    // The handler captures `this`, so a FakeHost must stay where it was built. The call is
    // recorded before the failure is thrown, which lets tests count and read calls that were
    // refused.
    FakeHost()
    {
        channel.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls << call.method + u' ' + describe(call.arguments);
            if (failWith)
                throw engine::PlatformException(QStringLiteral("narration_failed"), *failWith);
            co_return QVariant();
        });
    }

    // Flattens the arguments to `key=value` pairs joined by commas. QVariantMap iterates in key
    // order, so the text is the same whatever order the sender filled it in: position, rate, url.
    // A call without arguments leaves nothing after the space, which is why tests look for "stop "
    // with a trailing space.
    static QString describe(const QVariant &arguments)
    {
        QStringList parts;
        const QVariantMap map = arguments.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << it.key() + u'=' + it.value().toString();
        return parts.join(u',');
    }

    // A report from the host, delivered on later turns of the event loop.
    void report(const QString &method, const QVariantMap &arguments = {})
    {
        // Waiting for the task means the bar has already handled the report when this returns, so
        // a test can check the bar on the next line.
        auto task = channel.invokeMethod(method, arguments);
        await(std::move(task));
    }

    // The channel is built on the messenger, so the messenger has to be declared first.
    engine::BinaryMessenger messenger;
    engine::MethodChannel channel {messenger, engine::BinaryMessenger::Side::Host,
        QStringLiteral("orvextolvin/narration_audio")};
    QStringList calls;
    // Being set is what makes calls fail; the text is passed on in the exception and does not
    // decide anything.
    std::optional<QString> failWith;
};

// Pairs one bar with its own fake host. The factory lambda captures `this` and hands the bar an
// audio object that speaks over the host's messenger. An `articleSeconds` of 0 stands for an
// unknown length.
struct BarFixture {
    explicit BarFixture(qint64 articleSeconds = 0,
        const QString &file = QStringLiteral("daily pulse.wav"),
        const QString &origin = QStringLiteral("http://127.0.0.1:8765/"))
        : bar(std::make_unique<NarrationBar>(file, articleSeconds, origin,
            [this] { return new ChannelNarrationAudio(&host.messenger); }))
    {
    }

    // A bar that goes stops the host's playback; the host stays until it heard so.
    ~BarFixture()
    {
        // The bar is destroyed by hand so that the event loop can still run afterwards and carry
        // its stop call to the host. If a stop was recorded earlier the loop ends at once, and
        // after five seconds it gives up, so a lost call cannot hang the run.
        bar.reset();
        QDeadlineTimer deadline(5000);
        while (!host.calls.contains(QStringLiteral("stop ")) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Waits until the host has seen `count` calls.
    bool sent(int count)
    {
        // The count covers all calls since the fixture was built, not those since the last check.
        // Waiting ends once the count is reached, but the result demands equality, so a surplus
        // call fails the test just as a missing one does.
        QDeadlineTimer deadline(5000);
        while (host.calls.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return host.calls.size() == count;
    }

    // Declared before `bar` because the bar's audio uses the host's messenger.
    FakeHost host;
    std::unique_ptr<NarrationBar> bar;
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in `_data` is not a test itself:
// it fills the table from which the slot of the same name is run once per row.
class OrvexBlogTest : public QObject {
    Q_OBJECT
private slots:
    void likesChangeAtOnceAndTheServerWins()
    {
        BlogFixture f;
        await(f.blog.openArticle(slugAt(0)));
        QCOMPARE(f.blog.article()->likeCount(), 5);
        // The task is kept, not awaited, so the next checks see the state set before the server
        // has answered: 5 likes become 6 at once.
        auto liking = f.blog.toggleLike();
        QVERIFY(f.blog.article()->isLiked());
        QCOMPARE(f.blog.article()->likeCount(), 6);
        QVERIFY(f.blog.liking());
        // A second tap while one runs is ignored.
        await(f.blog.toggleLike());
        // The count is still 6 after the answer. Had the second tap been taken as an unlike, it
        // would be back at 5.
        await(std::move(liking));
        QCOMPARE(f.blog.article()->likeCount(), 6);
        QVERIFY(!f.blog.liking());
        // With nothing running any more, this tap counts and takes the like back, 6 to 5.
        await(f.blog.toggleLike());
        QVERIFY(!f.blog.article()->isLiked());
        QCOMPARE(f.blog.article()->likeCount(), 5);
    }

    void likeArithmeticAndExactRollback_data()
    {
        // `liked` and `count` are the state the server first reports, `answer` is the scripted
        // reply to the tap, and the last two columns are what must be shown once that reply is in.
        QTest::addColumn<bool>("liked");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("shownCount");
        QTest::addColumn<bool>("shownLiked");
        // An answer without fields leaves the local guess standing: 0 + 1 = 1, liked.
        QTest::newRow("like from 0") << false << 0 << QByteArray("{}") << 1 << true;
        // The local guess is 0 - 1, which is held at 0 so that no negative count is shown.
        QTest::newRow("unlike at 0 stays 0") << true << 0 << QByteArray("{}") << 0 << false;
        // The local guess would be 4; the server's 9 replaces it.
        QTest::newRow("server count wins")
            << false << 3 << QByteArray(R"({"liked":true,"like_count":9})") << 9 << true;
        // The two fields are judged separately: `liked` is taken from the answer, while a count
        // that is not a number is ignored and the guess 3 + 1 = 4 stays.
        QTest::newRow("server refusal wins")
            << false << 3 << QByteArray(R"({"liked":false,"like_count":"x"})") << 4 << false;
        // The tap first shows 6 and not liked; the failure brings back both old values, 7 and
        // liked.
        QTest::newRow("failure restores") << true << 7 << QByteArray("503") << 7 << true;
    }

    void likeArithmeticAndExactRollback()
    {
        QFETCH(bool, liked);
        QFETCH(int, count);
        QFETCH(QByteArray, answer);
        QFETCH(int, shownCount);
        QFETCH(bool, shownLiked);
        EndpointFixture fixture(false);
        const QByteArray article = QStringLiteral(
            R"({"article":{"slug":"s","title":"T","dek":"D"},"liked":%1,"like_count":%2})")
                                       .arg(liked ? "true" : "false")
                                       .arg(count)
                                       .toUtf8();
        fixture.script(sample::SampleBackend::Method::Get, kArticleRoute, {article});
        // The tap reverses the present state, so a liked article is unliked with DELETE and one
        // not yet liked is liked with POST. The script has to sit on the method that will be used.
        fixture.script(
            liked ? sample::SampleBackend::Method::Delete : sample::SampleBackend::Method::Post,
            kLikeRoute, {answer});
        OrvexBlogController blog(*fixture.api);
        QStringList messages;
        connect(&blog, &OrvexBlogController::message, &blog,
            [&](const QString &text) { messages << text; });
        await(blog.openArticle(QStringLiteral("s")));
        await(blog.toggleLike());
        QCOMPARE(blog.article()->likeCount(), shownCount);
        QCOMPARE(blog.article()->isLiked(), shownLiked);
        // A like answer touches the like fields alone, so the title from the article answer must
        // survive it.
        QCOMPARE(blog.article()->title(), QStringLiteral("T"));
        // Only the failed row may tell the user something, and it does so exactly once.
        QCOMPARE(messages.size(), answer == "503" ? 1 : 0);
        if (!messages.isEmpty())
            QVERIFY(messages.first().startsWith(QStringLiteral("Failed to update like: ")));
    }

    void answersApplyOnlyToTheArticleTheyWereFor()
    {
        BlogFixture f;
        // An article answer that comes after another article was opened is dropped; the other's
        // own answer comes later.
        f.fixture.backend.injectFault(QStringLiteral("/api/v1/orvexblog/articles/") + slugAt(1),
            sample::Fault {.kind = sample::Fault::Kind::Delay, .delayMs = 500});
        // Both requests are under way together. The delay sits on the second article, so the
        // answer for the first one arrives while the second is still loading.
        auto first = f.blog.openArticle(slugAt(0));
        auto second = f.blog.openArticle(slugAt(1));
        await(std::move(first));
        // The outdated answer must neither replace the selected article nor clear its loading
        // flag.
        QCOMPARE(f.blog.article()->slug(), slugAt(1));
        QVERIFY(f.blog.articleLoading());
        await(std::move(second));
        // Body text shows that the second article's own answer was applied, not merely its
        // preview.
        QVERIFY(f.blog.article()->contentMarkdown() || f.blog.article()->contentHtml());
        // Nor does one come back after going back to the feed.
        auto late = f.blog.openArticle(slugAt(2));
        // This clears the selection while a request is running, so the answer that follows has
        // nothing left to apply to.
        f.blog.backToFeed();
        await(std::move(late));
        QVERIFY(!f.blog.selectedSlug());
        QVERIFY(!f.blog.article());

        // A like's answer, and its rollback, stay with the article it was sent for.
        await(f.blog.openArticle(slugAt(0)));
        // The like is still running when another article is opened. Its answer says liked, and
        // must not mark the article now on screen.
        auto like = f.blog.toggleLike();
        auto other = f.blog.openArticle(slugAt(3));
        await(std::move(like));
        await(std::move(other));
        QCOMPARE(f.blog.article()->slug(), slugAt(3));
        QVERIFY(!f.blog.article()->isLiked());
        // From here on the backend refuses likes, so the next one takes the rollback path.
        sample::SampleBlog::of(f.fixture.backend).failLikes = true;
        auto failing = f.blog.toggleLike();
        auto third = f.blog.openArticle(slugAt(4));
        await(std::move(third));
        await(std::move(failing));
        QCOMPARE(f.blog.article()->slug(), slugAt(4));
        // The running flag has to clear even though the article it began with is no longer open;
        // otherwise later taps would be ignored.
        QVERIFY(!f.blog.liking());
    }

    void failedArticleKeepsThePreviewAndSubscriptionReachesTheFeed()
    {
        BlogFixture f;
        // Set after the fixture has loaded the feed, so the cards are there and just the article
        // request fails.
        sample::SampleBlog::of(f.fixture.backend).failArticles = true;
        const BlogCard card = f.blog.payload()->articles().at(1);
        await(f.blog.openArticle(card.slug()));
        // The title can come from nothing but the feed's card here, since the article itself
        // failed to load.
        QCOMPARE(f.blog.article()->title(), card.title());
        QVERIFY(f.blog.articleError());
        QVERIFY(!f.blog.payload()->isSubscribed());
        await(f.blog.handleSubscription(true));
        QVERIFY(f.blog.article()->isSubscribed());
        QVERIFY(f.blog.payload()->isSubscribed());
        // Updating the subscription flag must leave the loaded cards in place.
        QCOMPARE(f.blog.payload()->articles().size(), 10);
    }

    void fileAddresses_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // A name that is already a whole address is returned as it is, without escaping its space.
        QTest::newRow("whole https address") << "http://o"
                                             << "https://cdn.example/a b.png"
                                             << "https://cdn.example/a b.png";
        // Without dropping the slash the address would hold `//` after the host.
        QTest::newRow("origin's slash dropped") << "http://o/"
                                                << "pic.png"
                                                << "http://o/orvexblog/images/pic.png";
        QTest::newRow("space escaped") << "http://o"
                                       << "a b.png"
                                       << "http://o/orvexblog/images/a%20b.png";
        // Slashes, the question mark and the hash are escaped, so the name stays a single path
        // segment: `/x/` becomes `%2Fx%2F`, and the dots between escaped slashes do not act as a
        // step up.
        QTest::newRow("one segment") << "http://o"
                                     << "/x/../y?.png#z"
                                     << "http://o/orvexblog/images/%2Fx%2F..%2Fy%3F.png%23z";
        QTest::newRow("kept marks") << "http://o"
                                    << "it's(1)!~*.png"
                                    << "http://o/orvexblog/images/it's(1)!~*.png";
        QTest::newRow("none") << "http://o"
                              << ""
                              << "";
    }

    void fileAddresses()
    {
        QFETCH(QString, origin);
        QFETCH(QString, name);
        QFETCH(QString, address);
        // `value_or` turns a missing address into an empty string, so the table can hold that case
        // in the same column.
        QCOMPARE(blogFileUrl(origin, QStringLiteral("images"), name).value_or(QString()), address);
    }

    void narrationPlaysFromWhereTheBarStands()
    {
        BarFixture f;
        // With no length given by the article, the bar assumes 180 seconds until the host reports
        // a real one.
        QCOMPARE(f.bar->totalSeconds(), 180);
        QCOMPARE(NarrationBar::formatClock(f.bar->totalSeconds(), 180), QStringLiteral("3:00"));
        QCOMPARE(f.bar->audioUrl(),
            QStringLiteral("http://127.0.0.1:8765/orvexblog/audio/daily%20pulse.wav"));
        f.bar->togglePlayPause();
        QVERIFY(f.sent(1));
        QCOMPARE(f.host.calls.last(),
            QStringLiteral("play position=0,rate=1,url=http://127.0.0.1:8765/orvexblog/audio/"
                           "daily%20pulse.wav"));
        // The reported 95.6 seconds round to a length of 96, while the clock cuts fractions off:
        // 95.6 shows as 1:35 and the rounded 96 as 1:36.
        f.host.report(QStringLiteral("position"),
            {{QStringLiteral("position"), 4.0}, {QStringLiteral("duration"), 95.6}});
        QCOMPARE(f.bar->totalSeconds(), 96);
        QCOMPARE(NarrationBar::formatClock(95.6, f.bar->totalSeconds()), QStringLiteral("1:35"));
        QCOMPARE(NarrationBar::formatClock(f.bar->totalSeconds(), f.bar->totalSeconds()),
            QStringLiteral("1:36"));
        // Skips stay within the narration.
        f.bar->rewind();
        // The report had put the bar at 4 seconds, and the skip back stops at 0.
        QCOMPARE(f.bar->position(), 0.0);
        f.bar->seekTo(90);
        f.bar->fastForward();
        // Skipping on from 90 stops at the rounded length, 96.
        QCOMPARE(f.bar->position(), 96.0);
        // One play and three seeks, to 0, 90 and 96.
        QVERIFY(f.sent(4));
        QCOMPARE(f.host.calls.last(), QStringLiteral("seek position=96"));
        // Reports do not move a held scrubber; letting go seeks there.
        f.bar->startDrag();
        f.bar->dragTo(30);
        f.host.report(QStringLiteral("position"), {{QStringLiteral("position"), 50.0}});
        QCOMPARE(f.bar->position(), 30.0);
        f.bar->endDrag(31);
        // Holding and dragging sent nothing: the fifth call is the seek made on letting go, with
        // the position given to `endDrag` and not the last one dragged to.
        QVERIFY(f.sent(5));
        QCOMPARE(f.host.calls.last(), QStringLiteral("seek position=31"));
        // Paused, a report changes the length only.
        f.bar->togglePlayPause();
        f.host.report(QStringLiteral("position"),
            {{QStringLiteral("position"), 70.0}, {QStringLiteral("duration"), 120.2}});
        QCOMPARE(f.bar->position(), 31.0);
        QCOMPARE(f.bar->totalSeconds(), 120);
        // Values that are not finite are ignored, so the length stays at 120.
        f.host.report(QStringLiteral("position"),
            {{QStringLiteral("position"), qQNaN()}, {QStringLiteral("duration"), qInf()}});
        QCOMPARE(f.bar->totalSeconds(), 120);
        f.bar->cycleSpeed();
        f.bar->togglePlayPause();
        // The three actions since the seek to 31 bring the count from 5 to 8. The new speed
        // travels with the play call, along with the position kept during the pause.
        QVERIFY(f.sent(8));
        QVERIFY2(f.host.calls.last().startsWith(QStringLiteral("play position=31,rate=1.25")),
            qPrintable(f.host.calls.last()));
        // The end puts the bar back to the start, and play starts there.
        f.host.report(QStringLiteral("completed"));
        QVERIFY(!f.bar->playing());
        QCOMPARE(f.bar->position(), 0.0);
        f.bar->togglePlayPause();
        // Nine calls with a play as the last show that reaching the end sent nothing to the host.
        QVERIFY(f.sent(9));
        QVERIFY(f.host.calls.last().startsWith(QStringLiteral("play position=0,")));
    }

    void narrationFailuresShowUnderTheControls()
    {
        BarFixture f(75);
        QCOMPARE(f.bar->totalSeconds(), 75);
        f.bar->togglePlayPause();
        // An error reported by the host and a refused play call have different texts, so both ways
        // are tried.
        f.host.report(QStringLiteral("error"));
        QVERIFY(!f.bar->playing());
        QCOMPARE(f.bar->error(), QStringLiteral("Narration audio failed to load."));
        f.host.failWith = QString();
        f.bar->togglePlayPause();
        // Pressing play clears the old error at once; the refusal arrives on a later turn, hence
        // the polling below.
        QVERIFY(!f.bar->error());
        QTRY_COMPARE(f.bar->error(), QStringLiteral("Narration audio failed to play."));
        QVERIFY(!f.bar->playing());
        // Without a host the bar still keeps its own state.
        NarrationBar alone(QStringLiteral("x.wav"), 0, QStringLiteral("http://o"),
            [] { return new ChannelNarrationAudio(nullptr); });
        alone.togglePlayPause();
        QVERIFY(alone.playing());
        // The stop is sent although the bar is not playing. The host still refuses calls at this
        // point, but it records them first.
        f.bar.reset();
        QTRY_COMPARE(f.host.calls.last(), QStringLiteral("stop "));
    }

    void pagePicturesInBothPalettes()
    {
        const QString folder = outputPath(QStringLiteral("orvexblog")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        // Backend, session, host and window are built anew for each palette, so nothing carries
        // over from light to dark.
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            const QString suffix = mode == DisplayMode::light ? QStringLiteral("-light.png")
                                                              : QStringLiteral("-dark.png");
            PictureDisplayMode palette(mode);
            EndpointFixture fixture;
            // An administrator, who gets the blog administration from the page.
            const QString session
                = sample::SampleAccounts::of(fixture.backend)
                      .openSession(QLatin1String(sample::SampleAccounts::kAdministratorId));
            // The session is handed over as JSON holding the origin, the cookies and the user.
            // Naming `boost::json::array` keeps the cookies a list with one object in it.
            std::unique_ptr<OrvexApi> api = OrvexApi::fromSession(
                {{"origin", fixture.backend.origin().toString().toStdString()},
                    {"cookies",
                        boost::json::array {{{"name", sample::SampleAccounts::kSessionCookie},
                            {"value", session.toStdString()}}}},
                    {"user",
                        {{"id", sample::SampleAccounts::kAdministratorId}, {"is_admin", true}}}},
                &fixture.clock);
            PageContextFixture page(*api, palette.preferences);
            // Declared before the window, so it is destroyed after it; the factory lambda below
            // holds a reference to it.
            FakeHost host;
            DisplayModeHost window(palette.display, nullptr);
            window.resize(1100, 1000);
            auto *screen = new OrvexBlogScreen(
                page.context, [&host] { return new ChannelNarrationAudio(&host.messenger); });
            window.setContent(screen);
            window.show();
            QTRY_VERIFY(screen->controller().payload().has_value());
            QVERIFY(screen->findChild<QWidget *>(QStringLiteral("feed-admin-button")));
            QTest::qWait(300);
            QVERIFY(window.grab().save(folder + QStringLiteral("feed") + suffix));

            const QString slug = slugAt(0);
            QTest::mouseClick(
                screen->findChild<QWidget *>(QStringLiteral("blog-card-") + slug), Qt::LeftButton);
            // An article alone is not enough, as the card's preview fills it while the request is
            // still running.
            QTRY_VERIFY(screen->controller().article() && !screen->controller().articleLoading());
            QTRY_VERIFY(screen->reader() && screen->reader()->narrationBar());
            NarrationBar *bar = screen->reader()->narrationBar();
            bar->togglePlayPause();
            QTRY_COMPARE(host.calls.size(), 1);
            host.report(QStringLiteral("position"),
                {{QStringLiteral("position"), 42.0}, {QStringLiteral("duration"), 95.0}});
            // A like keeps the narration playing.
            QTest::mouseClick(
                screen->findChild<QWidget *>(QStringLiteral("blog-like-button")), Qt::LeftButton);
            QTRY_VERIFY(!screen->controller().liking());
            // The same pointer means the reader kept its bar. A rebuilt one would have stopped the
            // sound, since a bar that goes stops playback.
            QCOMPARE(screen->reader()->narrationBar(), bar);
            QVERIFY(bar->playing());
            QTest::qWait(300);
            QVERIFY(window.grab().save(folder + QStringLiteral("reader") + suffix));

            // The administration stands in for the page; its jobs stay with the page.
            QTest::mouseClick(
                screen->findChild<QWidget *>(QStringLiteral("blog-reader-admin-button")),
                Qt::LeftButton);
            QTRY_VERIFY(screen->admin() && screen->admin()->isVisible());
            QTest::qWait(100);
            QVERIFY(window.grab().save(folder + QStringLiteral("admin") + suffix));
            // Leaving the reader stops the narration.
            screen->controller().closeAdmin();
            screen->controller().backToFeed();
            QTRY_COMPARE(host.calls.last(), QStringLiteral("stop "));
        }
    }
};

// The class uses Q_OBJECT inside a .cpp, so the .moc include below has to stay, or its meta-object
// code is missing when linking.
ORVEX_TEST_MAIN(OrvexBlogTest)

#include "tst_orvex_blog.moc"
