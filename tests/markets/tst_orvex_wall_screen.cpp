/*
 * Runs the wall page as a user meets it, in a real window over the sample backend, and checks what
 * it paints, how it reacts to clicks and how it enters and leaves full screen. `WallPage` builds
 * the window, the page and the services beneath it, and its constructor already activates the
 * page, so the first request is under way when a test begins. Tests then find widgets by object
 * name, change the backend and let the event loop run until the page follows. The last test saves
 * pictures instead of checking behaviour.
 */
#include "app/markets/wall/orvex_wall_screen.h"
#include "app/shared/wall_card_parts.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/styled_text.h"
#include "sample_backend/wall_routes.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace orvex;
using namespace orvex::test;

namespace {

const QString kWallRoute = QStringLiteral("/api/v1/orvexwall/wall");

// The opacity `widget` is drawn at: that of the nearest dimmed widget around it.
qreal opacityOf(const QWidget *widget)
{
    // The walk starts at the widget itself and ends at the first opacity effect it meets. Nested
    // effects are not multiplied, so a widget at 0.45 inside another dimmed one still gives 0.45.
    for (; widget; widget = widget->parentWidget())
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
            return effect->opacity();
    return 1.0;
}

// Stands in for the window's full-screen switch and reports success. It is a free function because
// a coroutine keeps copies of its parameters, while a lambda's captures live only as long as the
// lambda. QCoro tasks start at once and nothing here suspends, so the call is recorded before the
// caller goes on.
QCoro::Task<bool> recordFullScreen(QList<bool> *calls, bool on)
{
    calls->append(on);
    co_return true;
}

// A shown wall page in a window of its own, over the sample backend.
struct WallPage {
    // `openedLater`: the page is made behind another in a shown window and then brought to the
    // front, as the shell opens pages.
    explicit WallPage(
        bool timersAllowed = true, QSize size = QSize(1440, 900), bool openedLater = false)
    {
        // Prices stand still at the sample's start until a test moves them.
        sample::SampleWall::of(session.backend).fixedElapsed = 0;
        // The lambda is no coroutine itself: it hands the list's address on and returns the task.
        pageContext.context.setFullScreen
            = [this](bool on) { return recordFullScreen(&fullScreenCalls, on); };
        window->resize(size);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *pages = new QStackedWidget;
        layout->addWidget(pages);
        if (openedLater) {
            // The blank widget becomes the stack's current page, so the wall added below starts
            // hidden in a window already on screen.
            pages->addWidget(new QWidget);
            window->show();
        }
        page = new OrvexWallScreen(pageContext.context, {.timersAllowed = timersAllowed});
        pages->addWidget(page);
        // Lets pending layout and show events run while the wall may still be behind the blank
        // page, which is the state that `openedLater` is meant to produce.
        QCoreApplication::processEvents();
        pages->setCurrentWidget(page);
        window->show();
        // Activation comes last, when the page is in front in a shown window. The request it
        // starts is answered only once the event loop runs, and tests rely on this to set faults
        // after construction.
        page->setActive(true);
    }
    // The window may have gone with a host it was shown in.
    ~WallPage() { delete window.data(); }

    void waitForData(OrvexWallScreen *wall)
    {
        QTRY_VERIFY_WITH_TIMEOUT(wall->controller().snapshot(), 10000);
    }

    // Waits for data first, so that the copy has a snapshot to take over. The copy is returned
    // straight after the click, with no event loop turn between, and can be null if the click had
    // no effect.
    OrvexWallScreen *enterFullScreen()
    {
        waitForData(page);
        page->findChild<QAbstractButton *>(QStringLiteral("orvexwall-fullscreen"))->click();
        return page->immersiveCopy();
    }

    // Clicks the tappable surface inside the card with `key`.
    static void tap(QWidget *root, const QString &key)
    {
        QWidget *card = root->findChild<QWidget *>(key);
        QVERIFY2(card, qPrintable(key));
        // The card carries the key, but the click goes to a surface inside it. The check for
        // `tappable` keeps a card without a target from passing as a click that was merely
        // ignored.
        auto *surface = card->findChild<WallTapSurface *>();
        QVERIFY(surface && surface->tappable());
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // The sample's own moment, so that the cards' relative days read as a user sees them.
    ManualClock clock {QDateTime(QDate(2026, 12, 11), QTime(21, 42, 10), Qt::UTC)};
    // Order matters from here on: the session runs on the clock, the preferences file lies in the
    // temporary folder, and the page context takes the session's API and the preferences. The
    // clock's 21:42:10 UTC is 16:42:10 in New York in winter.
    SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    PageContextFixture pageContext {*session.api, preferences};
    QList<bool> fullScreenCalls;
    QPointer<QWidget> window = new QWidget;
    OrvexWallScreen *page = nullptr;
};

// Returns the full object name, prefix included, or an empty string if nothing fits. Hidden
// widgets are passed over, because a rotating stack can hold cards that aren't on show and can't
// be clicked.
QString firstKeyStartingWith(QWidget *root, const QString &prefix)
{
    for (QWidget *child : root->findChildren<QWidget *>())
        if (child->objectName().startsWith(prefix) && child->isVisibleTo(root))
            return child->objectName();
    return {};
}

} // namespace

class OrvexWallScreenTest : public QObject {
    Q_OBJECT
private slots:
    void fullScreenLaysACopyOverTheWindowAndEscapeBringsThePageBack()
    {
        WallPage wall;
        OrvexWallScreen *copy = wall.enterFullScreen();
        QVERIFY(copy && copy->immersive());
        QCOMPARE(copy->parentWidget(), wall.window.data());
        QCOMPARE(copy->geometry(), wall.window->rect());
        QCOMPARE(wall.fullScreenCalls, QList<bool> {true});
        // The copy shows the same data at once and polls by itself; the page beneath pauses.
        QCOMPARE(copy->controller().snapshot(), wall.page->controller().snapshot());
        QVERIFY(copy->controller().polling());
        QVERIFY(!wall.page->controller().polling() && !wall.page->controller().ticking());
        QCOMPARE(copy->findChild<QWidget *>(QStringLiteral("orvexwall-fullscreen"))->toolTip(),
            QStringLiteral("Exit full screen (Esc)"));
        // A very wide window scales the copy's text; it follows the window's size.
        wall.window->resize(3400, 1900);
        // The copy isn't placed by the test, so after the resize it has to take on the window's
        // new size by itself.
        QCOMPARE(copy->geometry(), wall.window->rect());
        QVERIFY(copy->findChild<QWidget *>(QStringLiteral("orvexwall-scaled")));

        // One request came from the page and one from the copy. Waiting for the second before
        // Escape keeps it from being mistaken for the page's reload, which has to be the third.
        QTRY_COMPARE(wall.session.backend.requestCount(kWallRoute), 2);
        QTest::keyClick(copy, Qt::Key_Escape);
        QCOMPARE(wall.fullScreenCalls, QList<bool>({true, false}));
        // The switch back is recorded right after the key press, but the copy may take further
        // turns of the event loop to disappear.
        QTRY_VERIFY(!wall.page->immersiveCopy());
        QVERIFY(wall.page->controller().polling());
        QTRY_COMPARE(wall.session.backend.requestCount(kWallRoute), 3);
        // Time for a surplus request to show: leaving full screen must reload the page once, not
        // twice.
        QTest::qWait(200);
        QCOMPARE(wall.session.backend.requestCount(kWallRoute), 3);
    }

    // A wall opened in a window wider than the scaling point paints its scaled columns.
    void aWallOpenedInAWideWindowIsPainted()
    {
        WallPage wall(true, QSize(3400, 1900), true);
        wall.waitForData(wall.page);
        QVERIFY(wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-scaled")));
        QTest::qWait(200);
        // Reads the pixels from the screen and not through `grab()`, which would make the widget
        // paint itself and so hide a page that was never painted.
        const QImage shown = wall.window->screen()->grabWindow(wall.window->winId()).toImage();
        // The clock's digits in the top bar's corner.
        const QRgb background = shown.pixel(2, 2);
        int inked = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 500; ++x)
                inked += shown.pixel(x, y) != background;
        // The area has 500 by 120, or 60000, pixels, and more than 500 of them must differ from
        // the corner's colour. An unpainted page would be one flat colour and give a count near 0;
        // the message prints the count on failure.
        QVERIFY2(inked > 500, qPrintable(QString::number(inked)));
    }

    void tapsInTheCopyLeaveFullScreenFirst()
    {
        WallPage wall;
        OrvexWallScreen *copy = wall.enterFullScreen();
        const QString stockKey = firstKeyStartingWith(copy, QStringLiteral("r-stock-"));
        QVERIFY(!stockKey.isEmpty());
        WallPage::tap(copy, stockKey);
        // The window must have left full screen by the time the click returns; removal of the copy
        // is waited for separately.
        QCOMPARE(wall.fullScreenCalls, QList<bool>({true, false}));
        QTRY_VERIFY(!wall.page->immersiveCopy());
        // "r-stock-" has 8 characters, so `mid(8)` leaves the symbol: "r-stock-ACME" gives "ACME".
        // Comparing the whole list also proves that the tap opened one page only.
        QCOMPARE(wall.pageContext.navigator.stocks, QStringList {stockKey.mid(8)});

        // The first copy is gone, so its pointer must not be used again; a new one is made for the
        // news card.
        copy = wall.enterFullScreen();
        const QString newsKey = firstKeyStartingWith(copy, QStringLiteral("mn-https://"));
        QVERIFY(!newsKey.isEmpty());
        WallPage::tap(copy, newsKey);
        QTRY_VERIFY(!wall.page->immersiveCopy());
        // Only the 3 characters of "mn-" are cut off, because the article's address begins right
        // after them.
        QCOMPARE(wall.pageContext.navigator.newsArticles, QStringList {newsKey.mid(3)});
    }

    void aPollUpdatesTheCardsInPlace()
    {
        WallPage wall(false);
        wall.waitForData(wall.page);
        const QString key = firstKeyStartingWith(wall.page, QStringLiteral("r-index-"));
        // Both pointers are kept across the poll. Finding the same addresses afterwards proves
        // that the widgets were updated and not replaced, which a check by name alone would miss.
        QWidget *stack = wall.page->findChild<QWidget *>(QStringLiteral("rot-indexes-0"));
        QWidget *tile = wall.page->findChild<QWidget *>(key);
        QVERIFY(stack && tile);
        // No flash is set after the first load, so the property seen later can only come from the
        // changed price.
        QVERIFY(!tile->property("flash").isValid());
        sample::SampleWall::of(wall.session.backend).fixedElapsed = 900;
        wall.page->controller().load(true);
        QTRY_VERIFY(tile->property("flash").isValid());
        QCOMPARE(wall.page->findChild<QWidget *>(QStringLiteral("rot-indexes-0")), stack);
        QCOMPARE(wall.page->findChild<QWidget *>(key), tile);
    }

    void staleColumnsAndDelayedPolls()
    {
        WallPage wall(false);
        // The page has already asked for its data, but the event loop hasn't run since, so the
        // first answer still carries this flag.
        sample::SampleWall::of(wall.session.backend).faults.stale = true;
        wall.waitForData(wall.page);
        // Children added to a shown layout show on the next turn of the event loop.
        QCoreApplication::processEvents();
        // The column's widgets are named after its title, which is read from the answer instead of
        // being assumed.
        const QString title = wall.page->controller().snapshot()->favorites.title;
        for (const QString &key : {QStringLiteral("placeholder-") + title,
                 QStringLiteral("stale-") + title, QStringLiteral("orvexwall-stale")})
            QVERIFY2(wall.page->findChild<QWidget *>(key)->isVisibleTo(wall.page), qPrintable(key));
        QCOMPARE(wall.page->findChild<StyledText *>(QStringLiteral("placeholder-") + title)->text(),
            QStringLiteral("—"));
        QCOMPARE(wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-stale"))->toolTip(),
            QStringLiteral("Some columns can’t refresh right now"));
        QCOMPARE(opacityOf(wall.page->findChild<QWidget *>(QStringLiteral("placeholder-") + title)),
            0.45);

        // Two failed polls in a row turn the warning into the "Delayed" chip; the data stays.
        wall.session.backend.injectFault(kWallRoute, sample::Fault {.status = 503});
        // Each failure is waited for before the next load starts, so that the two polls can't
        // merge into one.
        for (int failures = 1; failures <= 2; ++failures) {
            wall.page->controller().load(true);
            QTRY_COMPARE(wall.page->controller().failures(), failures);
        }
        QCoreApplication::processEvents();
        auto *chip = wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-delayed"));
        QVERIFY(chip && chip->isVisibleTo(wall.page));
        QVERIFY(chip->findChild<StyledText *>()->text().startsWith(
            QStringLiteral("Delayed. Last update ")));
        // The chip takes the place of the stale sign; the two are not shown together.
        QVERIFY(!wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-stale")));
        QVERIFY(wall.page->controller().snapshot());

        // Fresh again, the columns show their rows undimmed.
        wall.session.backend.clearFaults();
        sample::SampleWall::of(wall.session.backend).faults.stale = false;
        wall.page->controller().load(true);
        QTRY_COMPARE(wall.page->controller().failures(), 0);
        QCoreApplication::processEvents();
        // The search goes through the column first, so the stack is the one inside it. 1.0 means
        // that no widget from the stack up to the window has an opacity effect.
        QCOMPARE(opacityOf(wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-col-indexes"))
                               ->findChild<QWidget *>(QStringLiteral("rot-indexes-0"))),
            1.0);
    }

    void failureViews_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("retry");
        // Only the outage offers a retry button; a wall that is switched off shows the notice
        // alone.
        QTest::newRow("off") << 404 << "OrvexWall is turned off" << false;
        QTest::newRow("outage") << 503 << "The wall can’t load right now" << true;
    }

    void failureViews()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(bool, retry);
        WallPage wall(false);
        // Set after construction but before the event loop runs, so the very first answer is the
        // failure.
        wall.session.backend.injectFault(kWallRoute, sample::Fault {.status = status});
        QTRY_VERIFY(wall.page->controller().failed());
        auto *notice = wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-error"));
        QVERIFY(notice && notice->isVisibleTo(wall.page));
        // The title is the first text in the notice, so this depends on the order in which the
        // notice creates its labels.
        QCOMPARE(notice->findChildren<StyledText *>().first()->text(), title);
        auto *retryButton = notice->findChild<QAbstractButton *>(QStringLiteral("orvexwall-retry"));
        QCOMPARE(bool(retryButton), retry);
        // The row without a button ends here. For the other, timers are off, so the data that
        // follows can only come from the click.
        if (!retryButton)
            return;
        wall.session.backend.clearFaults();
        retryButton->click();
        wall.waitForData(wall.page);
        QVERIFY(wall.page->findChild<QWidget *>(QStringLiteral("orvexwall-columns-5")));
    }

    // Not a check: the wall at 1440 by 900, the "Delayed" chip, the switched-off view and the
    // full-screen copy at 3400 by 1900, in both palettes, for the eye.
    void pictures()
    {
        const QString folder = outputPath(QStringLiteral("orvex-wall")) + u'/';
        // `mkpath` also succeeds if the folder exists, so a repeated run writes over its earlier
        // pictures.
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            PictureDisplayMode palette(mode);
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            {
                WallPage wall(false);
                // The host is declared after `wall` and so is destroyed first. If it takes the
                // window along, the guarded pointer in `WallPage` turns null and the window isn't
                // deleted twice.
                DisplayModeHost host(palette.display, nullptr);
                host.setContent(wall.window);
                host.resize(1440, 900);
                host.show();
                wall.waitForData(wall.page);
                // Moves each rotating stack on by one step, so the picture shows a later set of
                // cards than the first.
                for (QAbstractButton *next : wall.page->findChildren<QAbstractButton *>(
                         QStringLiteral("wall-rotating-next")))
                    next->click();
                QTest::qWait(100);
                QVERIFY(host.grab().save(folder + QStringLiteral("wall") + suffix));
                wall.session.backend.injectFault(kWallRoute, sample::Fault {.status = 503});
                // Two failures in a row are needed before the "Delayed" chip appears.
                for (int failures = 1; failures <= 2; ++failures) {
                    wall.page->controller().load(true);
                    QTRY_COMPARE(wall.page->controller().failures(), failures);
                }
                QTest::qWait(100);
                // The top 120 pixels are enough, as the chip sits in the top bar.
                QVERIFY(host.grab(QRect(0, 0, 1440, 120))
                            .save(folder + QStringLiteral("delayed") + suffix));
                // Cleared before the copy opens, because the copy polls by itself and would
                // otherwise run into the fault.
                wall.session.backend.clearFaults();
                wall.page->findChild<QAbstractButton *>(QStringLiteral("orvexwall-fullscreen"))
                    ->click();
                host.resize(3400, 1900);
                QTest::qWait(200);
                // Saved at exactly half size, 3400 by 1900 to 1700 by 950, so the aspect ratio is
                // unchanged.
                QVERIFY(host.grab()
                            .scaled(1700, 950, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .save(folder + QStringLiteral("full-screen") + suffix));
            }
            // A second page over a backend of its own, since the switched-off view appears only
            // when the first load fails.
            WallPage off(false);
            off.session.backend.injectFault(kWallRoute, sample::Fault {.status = 404});
            DisplayModeHost host(palette.display, nullptr);
            host.setContent(off.window);
            host.resize(1000, 500);
            host.show();
            QTRY_VERIFY(off.page->controller().failed());
            QVERIFY(host.grab().save(folder + QStringLiteral("off") + suffix));
        }
    }
};

ORVEX_TEST_MAIN(OrvexWallScreenTest)
#include "tst_orvex_wall_screen.moc"
