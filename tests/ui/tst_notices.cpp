/*
 * Checks the short texts and prompts the application shows: price changes, empty states,
 * monograms, market status, update times and confirmation dialogs. Text functions are compared row
 * by row with exact wording, while the dialog tests act as the user. Those queue their answer
 * first and then await the dialog, because the answer can only run while the await turns the event
 * loop. They share one window, so an overlay has to be gone before the next dialog opens on it.
 */
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "app/shared/external_url_dialog.h"
#include "app/shell/shell_market_status.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "sample_backend/market_routes.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTimer>

using namespace orvex;

using OptionalPercent = std::optional<double>;

namespace {

// Finds the overlay on `window` once it is up and runs `act` on it.
void whenOverlayShows(QWidget *window, std::function<void(ModalOverlay *)> act)
{
    // The zero timer fires at the next turn of the event loop, so this must be called before the
    // dialog is opened and awaited. It looks once: if no overlay exists by then, `act` does not
    // run. With `window` as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, window, [window, act] {
        if (auto *overlay = window->findChild<ModalOverlay *>())
            act(overlay);
    });
}

// `key` must be the object name of a button inside the overlay. The click goes to the button
// itself, wherever it is placed.
void click(ModalOverlay *overlay, const char *key)
{
    overlay->findChild<QAbstractButton *>(QLatin1String(key))->click();
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT

    QWidget _window;

private slots:
    void initTestCase()
    {
        _window.resize(600, 400);
        _window.show();
        // The dialog tests send mouse and key events to overlays on this window, so it has to be
        // on screen before they start.
        QVERIFY(QTest::qWaitForWindowExposed(&_window));
    }

    void changeLabelTexts_data()
    {
        QTest::addColumn<OptionalPercent>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << OptionalPercent() << QStringLiteral("—");
        QTest::newRow("zero is a gain") << OptionalPercent(0.0) << QStringLiteral("+0.00%");
        // 1.255 has no exact binary form; the stored double lies slightly below it, so two
        // decimals give 1.25 and not 1.26.
        QTest::newRow("gain") << OptionalPercent(1.255) << QStringLiteral("+1.25%");
        QTest::newRow("loss") << OptionalPercent(-0.4) << QStringLiteral("-0.40%");
        // The sign follows the value and not the rounded digits: -0.001 prints as zero but keeps
        // its minus, whereas a true zero gets a plus.
        QTest::newRow("tiny loss") << OptionalPercent(-0.001) << QStringLiteral("-0.00%");
    }
    void changeLabelTexts()
    {
        QFETCH(OptionalPercent, percent);
        QFETCH(QString, text);
        QCOMPARE(ChangeLabel::textFor(percent, 2), text);
    }

    // A message longer than its column wraps and gets the height of every line, in a wide page.
    void emptyStateMessageWrapsInFull()
    {
        EmptyState state(0xE8B6, QStringLiteral("Start with a company you know"),
            QStringLiteral("Look up a ticker to explore its business and price history. Press "
                           "Enter to open the first result."));
        // The page is far wider than the message needs for wrapping to be forced by the window, so
        // the line breaks come from the message's own column.
        state.resize(1000, 700);
        state.show();
        QCoreApplication::processEvents();
        const auto *message = state.findChild<StyledText *>(QStringLiteral("empty-state-message"));
        QVERIFY(message);
        QVERIFY(message->visibleLines().size() > 1);
        // The label's real height must equal what its width calls for, or the last lines would be
        // cut off.
        QCOMPARE(message->height(), message->heightForWidth(message->width()));
    }

    void logoVisibilityOnPaleTile()
    {
        QImage white(10, 10, QImage::Format_RGBA8888);
        white.fill(QColor(0, 0, 0, 0));
        // One row of near-white pixels on a clear ground: only pixels that can be seen count, and
        // these would vanish on a pale tile.
        for (int x = 0; x < 10; ++x)
            white.setPixelColor(x, 5, QColor(250, 250, 250));
        QVERIFY(logoInvisibleOnPale(white));
        QImage transparent(4, 4, QImage::Format_RGBA8888);
        // Black at alpha 10 of 255 is too faint to count as visible, whatever its colour.
        transparent.fill(QColor(0, 0, 0, 10));
        QVERIFY(logoInvisibleOnPale(transparent));
        QImage dark = white;
        // One opaque dark pixel is enough to make the same logo count as visible.
        dark.setPixelColor(0, 0, QColor(20, 20, 20));
        QVERIFY(!logoInvisibleOnPale(dark));
        // A null image is not reported as invisible, so callers have to handle a missing picture
        // separately.
        QVERIFY(!logoInvisibleOnPale(QImage()));

        // Blank addresses show the monogram; others are trimmed.
        StockMark blank(QStringLiteral("X"), false, QStringLiteral("   "));
        QVERIFY(!blank.logoUrl());
        QVERIFY(blank.showsMonogram());
        StockMark mark(QStringLiteral("ACME"), true, QStringLiteral(" https://x.example/a.png "));
        QCOMPARE(*mark.logoUrl(), QStringLiteral("https://x.example/a.png"));
        QCOMPARE(monogramText(QStringLiteral("X")), QStringLiteral("X"));
        // A monogram is at most the first two letters, and a one-letter symbol stays as it is.
        QCOMPARE(monogramText(QStringLiteral("ACME")), QStringLiteral("AC"));
    }

    void marketChip()
    {
        // With no status yet, the chip already says closed, and only the tooltip tells that the
        // hours are still being checked.
        MarketChipTexts unknown = marketChipTexts(std::nullopt, QString(), std::nullopt);
        QCOMPARE(unknown.label, QStringLiteral("US Market Closed"));
        QCOMPARE(unknown.tooltip, QStringLiteral("US Market Closed • Checking US market hours…"));
        QVERIFY(!unknown.open);

        const QDateTime saved(QDate(2024, 3, 7), QTime(14, 5), Qt::UTC);
        MarketChipTexts open = marketChipTexts(true, QStringLiteral("Closes in 2h 5m"), saved);
        // Passing the time of a saved copy is what sets this flag and adds the second tooltip
        // line.
        QVERIFY(open.savedData);
        const QStringList lines = open.tooltip.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("US Market Open • Closes in 2h 5m"));
        QVERIFY(lines[1].startsWith(QStringLiteral("Showing saved data from ")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" while the server is slow or unreachable")));
    }

    void indicatorFollowsTheSourceAndTheClient()
    {
        ManualClock clock;
        // 15:00 UTC on this Wednesday is 10:00 in New York, within trading hours. The backend's
        // market clock is set to the same instant, so client and server agree on the time.
        clock.setNow(QDateTime(QDate(2024, 3, 6), QTime(15, 0), Qt::UTC));
        test::SampleSession session(clock);
        sample::SampleMarketClock::of(session.backend).setNow(clock.now());
        OrvexApi &api = *session.api;
        auto indicator = std::make_unique<MarketStatusIndicator>(api);
        // Read before the event loop has turned, so no answer can have arrived.
        QCOMPARE(indicator->texts().tooltip,
            QStringLiteral("US Market Closed • Checking US market hours…"));
        // Under the test binding the indicator asks once and holds nothing.
        QTRY_COMPARE(indicator->texts().label, QStringLiteral("US Market Open"));
        QVERIFY(!indicator->texts().summary.isEmpty());
        QCOMPARE(MarketStatusSource::of(api).holders(), 0);

        // The client answers from its saved copy while the server fails.
        const QString indices = QStringLiteral("/api/v1/market-indices");
        // This first request leaves an answer to fall back on. A day later by the manual clock the
        // same path answers 503, and the second request is served from that copy.
        test::await(api.request(QStringLiteral("GET"), indices));
        clock.advance(Millis(24LL * 3600 * 1000));
        session.backend.injectFault(indices, {sample::Fault::Kind::Fail, 0, 503, "down", "Down."});
        test::await(api.request(QStringLiteral("GET"), indices));
        // Checked without a wait: the indicator must have switched to saved data by the time the
        // request completes. The single line break in its tooltip is the one before the saved-data
        // line.
        QVERIFY(indicator->texts().savedData);
        QCOMPARE(indicator->texts().tooltip.count(QLatin1Char('\n')), 1);

        // The client may go first.
        session.api.reset();
        // `api` no longer refers to a live client here, so the indicator's destructor has to
        // manage without it.
        indicator.reset();
    }

    void updatedTimes_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("text");
        // The tests run in America/New_York.
        QTest::newRow("utc instant")
            << std::optional<QString>(QStringLiteral("2024-03-07T15:05:00Z"))
            << QStringLiteral("Updated 3/7 at 10:05");
        // The offset is New York's own in winter, so the time stays 23:30 on 11/20, although in
        // UTC it is already 04:30 on the 21st. The row above moves five hours back, from 15:05 to
        // 10:05.
        QTest::newRow("offset") << std::optional<QString>(
            QStringLiteral("2024-11-20T23:30:00-05:00"))
                                << QStringLiteral("Updated 11/20 at 23:30");
        // A text that is no timestamp reads the same as a missing one.
        QTest::newRow("garbage") << std::optional<QString>(QStringLiteral("yesterday"))
                                 << QStringLiteral("Update time unavailable");
        QTest::newRow("none") << std::optional<QString>()
                              << QStringLiteral("Update time unavailable");
    }
    void updatedTimes()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, text);
        QCOMPARE(updatedTime(input), text);
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        // The first two actions are object names of buttons; "barrier" and "escape" are words the
        // test itself turns into a mouse click or a key press.
        QTest::newRow("confirm") << QStringLiteral("confirmation-confirm-btn") << true;
        QTest::newRow("cancel") << QStringLiteral("confirmation-cancel-btn") << false;
        QTest::newRow("tap outside") << QStringLiteral("barrier") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
    }
    void confirmationAnswers()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        // `action` is captured by value because the lambda runs later, from inside the await
        // below.
        whenOverlayShows(&_window, [action](ModalOverlay *overlay) {
            QCOMPARE(overlay->accessibleName(), QStringLiteral("Dismiss"));
            // The point (2, 2) is in the corner of the overlay, clear of the dialog in its middle.
            if (action == QLatin1String("barrier"))
                QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
            else if (action == QLatin1String("escape"))
                QTest::keyClick(overlay, Qt::Key_Escape);
            else
                click(overlay, action.toLatin1().constData());
        });
        const bool result = test::await(showConfirmationDialog(&_window,
            QStringLiteral("Delete panel?"), QStringLiteral("This cannot be undone."),
            QStringLiteral("Delete"), {0xE872, true}));
        QCOMPARE(result, answer);
        // The answer can arrive before the overlay is deleted. Without this wait the next row
        // could find the old overlay and act on that one.
        QTRY_VERIFY(!_window.findChild<ModalOverlay *>());
    }

    void externalUrlAnswers()
    {
        using Result = std::optional<ExternalUrlConfirmation>;
        whenOverlayShows(&_window, [](ModalOverlay *overlay) {
            // The box is ticked before confirming, since the answer carries its state at that
            // moment.
            overlay->findChild<QCheckBox *>(QStringLiteral("dont-ask-again-checkbox"))->click();
            QVERIFY(overlay->findChild<QWidget *>(QStringLiteral("external-url-confirm-btn"))
                        ->findChild<QAbstractButton *>(QStringLiteral("confirmation-confirm-btn")));
            click(overlay, "confirmation-confirm-btn");
        });
        Result opened = test::await(
            showExternalUrlConfirmationDialog(&_window, QStringLiteral("https://example.com/a")));
        QVERIFY(opened && opened->confirmed && opened->dontAskAgain);

        whenOverlayShows(
            &_window, [](ModalOverlay *overlay) { click(overlay, "confirmation-cancel-btn"); });
        Result cancelled = test::await(
            showExternalUrlConfirmationDialog(&_window, QStringLiteral("https://example.com/a")));
        // Cancel still yields an answer, one with `confirmed` false, while Escape further down
        // yields no value. Callers can thus tell a refusal from a dismissal.
        QVERIFY(cancelled && !cancelled->confirmed && !cancelled->dontAskAgain);

        whenOverlayShows(
            &_window, [](ModalOverlay *overlay) { QTest::keyClick(overlay, Qt::Key_Escape); });
        QVERIFY(!test::await(
            showExternalUrlConfirmationDialog(&_window, QStringLiteral("https://example.com/a"))));
    }

    void closingTheWindowDismisses()
    {
        // Created on the heap because deleteLater destroys it while the dialog is still open. The
        // timer is queued before the dialog starts and fires during the await, which must then end
        // with false rather than hang. `window` must not be used afterwards.
        auto *window = new QWidget;
        window->resize(300, 200);
        window->show();
        QTimer::singleShot(0, window, [window] { window->deleteLater(); });
        QVERIFY(!test::await(showConfirmationDialog(
            window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("OK"))));
    }
};

ORVEX_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
