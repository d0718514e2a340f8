/*
 * Checks the host's placement rules as plain functions: screens, sizes and saved values go in, and
 * a frame, title or verdict comes out, with no window shown. Most cases are table rows against the
 * two fixed screens below, so the expected numbers can be worked out by hand. Saved frames, specs
 * and symbols arrive as QVariant, and many rows give them a wrong type or a value out of range to
 * pin down what is used instead.
 */
#include "host/detail_window_entry.h"
#include "host/placement.h"
#include "host/stock_symbol.h"
#include "tests/support/test_main.h"

using namespace orvex::host;

// Lets a test table hold an optional frame, so that a row can also expect no frame. It must stand
// at global scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

const QRectF kVisible(0, 30, 1440, 870); // one screen below a 30-point panel
// Starts at the first screen's right edge and reaches to x = 3360, so a frame at x = 2000 lies on
// this screen alone.
const QRectF kSecondVisible(1440, 0, 1920, 1080);

QVariantMap frame(double x, double y, double width, double height)
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

} // namespace

// Where windows go, as arithmetic: centring with the cascade, saved frames and their screens,
// the article cascade and the panel's remembered frame.
class HostPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // The first window is centred: x = (1440 − 520) / 2 = 460 and y = 30 + (870 − 720) / 2 = 105.
    // Each cascade step adds 24 to both, so step 7 adds 168 and gives 628 and 273, and step 8
    // counts as 0 again. Clamping concerns the size, not the shift: at step 7 the bottom edge is
    // 993, below the screen's 900.
    void centringCascadesAndClamps_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("cascade");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("first") << QSizeF(520, 720) << 0 << QRectF(460, 105, 520, 720);
        QTest::newRow("second: 24 right and down")
            << QSizeF(520, 720) << 1 << QRectF(484, 129, 520, 720);
        QTest::newRow("eighth") << QSizeF(520, 720) << 7 << QRectF(628, 273, 520, 720);
        QTest::newRow("ninth starts over") << QSizeF(520, 720) << 8 << QRectF(460, 105, 520, 720);
        // In C++ the remainder of a negative number is negative, so without this rule −3 would
        // shift the window left and up.
        QTest::newRow("negative counts as 0")
            << QSizeF(520, 720) << -3 << QRectF(460, 105, 520, 720);
        // The size is cut to 1440 by 870 before centring, which leaves exactly the visible area.
        QTest::newRow("larger than the screen") << QSizeF(3000, 2000) << 0 << kVisible;
        QTest::newRow("odd sizes keep halves")
            << QSizeF(521, 721) << 0 << QRectF(459.5, 104.5, 521, 721);
    }
    void centringCascadesAndClamps()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, cascade);
        QFETCH(QRectF, expected);
        QCOMPARE(centredFrame(kVisible, size, cascade), expected);
    }

    void savedFramesAreReadStrictly_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("usable");
        QTest::newRow("numbers") << QVariant(frame(10, 20, 600, 400)) << true;
        QTest::newRow("integers") << QVariant(QVariantMap {
            {"x", qint64(10)}, {"y", qint64(20)}, {"width", qint64(600)}, {"height", qint64(400)}})
                                  << true;
        QTest::newRow("width 0") << QVariant(frame(10, 20, 0, 400)) << false;
        QTest::newRow("negative height") << QVariant(frame(10, 20, 600, -1)) << false;
        // A plain test for "0 or less" is false for NaN and would let it through, so it needs a
        // row of its own.
        QTest::newRow("not-a-number size") << QVariant(frame(10, 20, qQNaN(), 400)) << false;
        QVariantMap missing = frame(10, 20, 600, 400);
        missing.remove("height");
        QTest::newRow("height missing") << QVariant(missing) << false;
        // QVariant could convert "10" to a number. Strict reading refuses it, and one bad field
        // makes the whole frame unusable.
        QVariantMap text = frame(10, 20, 600, 400);
        text["x"] = "10";
        QTest::newRow("text") << QVariant(text) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void savedFramesAreReadStrictly()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, usable);
        QCOMPARE(savedFrame(value).has_value(), usable);
    }

    void detailWindowsGoToTheirSavedFrameOrAreCentred_data()
    {
        QTest::addColumn<QVariant>("savedFrame");
        QTest::addColumn<QVariant>("display");
        QTest::addColumn<int>("cascade");
        QTest::addColumn<std::optional<QRectF>>("expected");
        const QVariant onFirst = frame(100, 100, 600, 400);
        const QVariant onSecond = frame(2000, 100, 600, 400);
        // Two steps from the centred position: 460 + 48 = 508 and 105 + 48 = 153.
        QTest::newRow("no frame: centred with the cascade")
            << QVariant() << QVariant() << 2 << std::optional(QRectF(508, 153, 520, 720));
        QTest::newRow("unusable frame counts as none") << QVariant(
            frame(1, 1, 0, 10)) << QVariant() << 1 << std::optional(QRectF(484, 129, 520, 720));
        QTest::newRow("frame on its numbered screen")
            << onFirst << QVariant(qint64(11)) << 3 << std::optional(QRectF(100, 100, 600, 400));
        // The saved size survives although the position is dropped: x = (1440 − 600) / 2 = 420 and
        // y = 30 + (870 − 400) / 2 = 265. The cascade of 3 is ignored here.
        QTest::newRow("numbered screen gone: centred at the saved size, no cascade")
            << onFirst << QVariant(qint64(99)) << 3 << std::optional(QRectF(420, 265, 600, 400));
        // The named screen exists but ends at x = 1440, and the frame starts at 2000. The number
        // decides, so the second screen is not tried even though the frame lies on it.
        QTest::newRow("numbered screen misses the frame")
            << onSecond << QVariant(qint64(11)) << 3 << std::optional(QRectF(420, 265, 600, 400));
        QTest::newRow("no number: the second screen that meets it")
            << onSecond << QVariant() << 0 << std::optional(QRectF(2000, 100, 600, 400));
        // The frame runs past the first screen's right and bottom edges. An overlap is enough, and
        // the frame is neither moved nor shrunk.
        QTest::newRow("partly visible frame is kept")
            << QVariant(frame(1300, 500, 600, 700)) << QVariant() << 0
            << std::optional(QRectF(1300, 500, 600, 700));
        QTest::newRow("frame larger than its screen is kept")
            << QVariant(frame(0, 0, 4000, 3000)) << QVariant(qint64(11)) << 0
            << std::optional(QRectF(0, 0, 4000, 3000));
        QTest::newRow("display as a double")
            << onFirst << QVariant(11.0) << 0 << std::optional(QRectF(100, 100, 600, 400));
        // NaN counts as no display, so the frame is matched by overlap. Taken as an unknown screen
        // number, it would have sent the window to the centre.
        QTest::newRow("display not a number is no display")
            << onSecond << QVariant(qQNaN()) << 0 << std::optional(QRectF(2000, 100, 600, 400));
    }
    void detailWindowsGoToTheirSavedFrameOrAreCentred()
    {
        QFETCH(QVariant, savedFrame);
        QFETCH(QVariant, display);
        QFETCH(int, cascade);
        QFETCH(std::optional<QRectF>, expected);
        DetailPlacementInput input;
        input.frame = savedFrame;
        input.display = display;
        input.currentSize = QSizeF(520, 720);
        input.cascade = cascade;
        // The middle screen has no number. A frame saved without a display must not be paired with
        // it for that reason: the frame at x = 2000 would miss that screen and be centred, whereas
        // the rows expect it to stay.
        input.screens
            = {{11, kVisible}, {std::nullopt, QRectF(-1000, 0, 1000, 800)}, {22, kSecondVisible}};
        input.centring = kVisible;
        QCOMPARE(detailWindowFrame(input), expected);
    }

    // With neither screens nor a centring area there is no frame to give, and even a usable saved
    // frame is not applied unchecked.
    void withoutAnyScreenTheWindowSystemPlaces()
    {
        DetailPlacementInput input;
        input.currentSize = QSizeF(520, 720);
        QCOMPARE(detailWindowFrame(input), std::nullopt);
        input.frame = frame(100, 100, 600, 400);
        QCOMPARE(detailWindowFrame(input), std::nullopt);
    }

    void detailWindowSizesComeFromTheSpec_data()
    {
        QTest::addColumn<QVariantMap>("spec");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("initial");
        QTest::newRow("defaults") << QVariantMap() << QSize(520, 320) << QSize(520, 720);
        QTest::newRow("card sizes") << QVariantMap {{"min_width", 640}, {"default_width", 900.0},
            {"min_height", 320}, {"default_height", 720}}
                                    << QSize(640, 320) << QSize(900, 720);
        // The initial size is raised to the minimum in each direction separately: 500 becomes 700
        // and 600 becomes 800.
        QTest::newRow("default below minimum") << QVariantMap {{"min_width", 700},
            {"default_width", 500}, {"min_height", 800}, {"default_height", 600}}
                                               << QSize(700, 800) << QSize(700, 800);
        // Each field falls back on its own. The text gives the default minimum width of 520, and
        // NaN gives the default height of 720.
        QTest::newRow("unusable numbers")
            << QVariantMap {{"min_width", "wide"}, {"default_height", qQNaN()}} << QSize(520, 320)
            << QSize(520, 720);
    }
    void detailWindowSizesComeFromTheSpec()
    {
        QFETCH(QVariantMap, spec);
        QFETCH(QSize, minimum);
        QFETCH(QSize, initial);
        const DetailWindowSizes sizes = detailWindowSizes(spec);
        QCOMPARE(sizes.minimum, minimum);
        QCOMPARE(sizes.initial, initial);
    }

    // A title that is missing or not text is replaced by the application's name, but an empty one
    // stays empty. The separator appears only with a ticker that is not empty.
    void detailWindowTitles_data()
    {
        QTest::addColumn<QVariantMap>("spec");
        QTest::addColumn<QString>("title");
        QTest::newRow("title and ticker")
            << QVariantMap {{"title", "Valuation"}, {"ticker", "KSTL"}} << "Valuation · KSTL";
        QTest::newRow("ticker only") << QVariantMap {{"ticker", "KSTL"}} << "OrvexTolvin · KSTL";
        QTest::newRow("empty title, no ticker") << QVariantMap {{"title", ""}} << "";
        QTest::newRow("market card")
            << QVariantMap {{"title", "Market Movers"}, {"ticker", ""}} << "Market Movers";
        QTest::newRow("title not text") << QVariantMap {{"title", 3}} << "OrvexTolvin";
    }
    void detailWindowTitles()
    {
        QFETCH(QVariantMap, spec);
        QFETCH(QString, title);
        QCOMPARE(detailWindowTitle(spec), title);
    }

    // A null `from` means that no window has been placed yet, so the window keeps its place.
    // Otherwise it goes to `from`, or to the screen's top-left if that is too far, and `next` is
    // 24 further right and down: after (0, 30) comes (24, 54).
    void articleWindowsCascadeOnScreen_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QPoint>("next");
        QTest::addColumn<QSize>("size");
        QTest::newRow("the first stays where it is")
            << QPoint() << QPoint(220, 70) << QPoint(244, 94) << QSize(1000, 800);
        QTest::newRow("the next goes to the point")
            << QPoint(244, 94) << QPoint(244, 94) << QPoint(268, 118) << QSize(1000, 800);
        // At height 800 the window fits entirely only down to y = 900 − 800 = 100, yet 222 is
        // accepted. That is 192, or eight steps of 24, below the screen's top at 30. One point
        // more, 223, starts over.
        QTest::newRow("on screen to the last step")
            << QPoint(300, 222) << QPoint(300, 222) << QPoint(324, 246) << QSize(1000, 800);
        QTest::newRow("off the bottom starts at the top-left")
            << QPoint(300, 223) << QPoint(0, 30) << QPoint(24, 54) << QSize(1000, 800);
        // Here the width decides: 441 + 1000 = 1441 passes the right edge at 1440.
        QTest::newRow("off the right starts at the top-left")
            << QPoint(441, 100) << QPoint(0, 30) << QPoint(24, 54) << QSize(1000, 800);
        // A window this large fits nowhere, so fitting alone would put each one in the same
        // corner. It may still cascade: (168, 198) is seven steps from the corner and accepted,
        // while (216, 246) is nine and starts over.
        QTest::newRow("larger than the screen: one cycle")
            << QPoint(168, 198) << QPoint(168, 198) << QPoint(192, 222) << QSize(2000, 1200);
        QTest::newRow("larger than the screen: then over")
            << QPoint(216, 246) << QPoint(0, 30) << QPoint(24, 54) << QSize(2000, 1200);
    }
    void articleWindowsCascadeOnScreen()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, topLeft);
        QFETCH(QPoint, next);
        QFETCH(QSize, size);
        const CascadeStep step
            = cascadeTopLeft(QRect(QPoint(220, 70), size), from, kVisible.toRect());
        QCOMPARE(step.topLeft, topLeft);
        QCOMPARE(step.next, next);
    }

    void theRememberedPanelFrameMustMeetAScreen()
    {
        const QList<QRect> screens {kVisible.toRect(), kSecondVisible.toRect()};
        QCOMPARE(usableRememberedFrame(QRect(2000, 40, 330, 460), screens),
            std::optional(QRect(2000, 40, 330, 460)));
        // This frame spans x from −900 to −570, left of both screens. A null rectangle, as when
        // nothing was remembered, is refused as well.
        QCOMPARE(usableRememberedFrame(QRect(-900, 40, 330, 460), screens), std::nullopt);
        QCOMPARE(usableRememberedFrame(QRect(), screens), std::nullopt);
    }

    // The key window is raised last and so ends on top, while the others keep their order among
    // themselves. If the key window is not in the group, the list is empty and nothing is raised.
    // The ints serve only as distinct addresses.
    void theWindowGroupComesForwardBehindTheKeyWindow()
    {
        int main = 0, panel = 0, detail = 0, outside = 0;
        const QList<int *> group {&main, &panel, &detail};
        QCOMPARE(groupRaiseOrder(group, &detail), (QList<int *> {&main, &panel, &detail}));
        QCOMPARE(groupRaiseOrder(group, &main), (QList<int *> {&panel, &detail, &main}));
        QVERIFY(groupRaiseOrder(group, &outside).isEmpty());
    }

    void symbolsFromExtraWindowsAreChecked_data()
    {
        QTest::addColumn<QVariant>("symbol");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("ticker") << QVariant("KSTL") << true;
        QTest::newRow("padded") << QVariant("  brk.b ") << true;
        QTest::newRow("24 characters") << QVariant(QString(24, 'A')) << true;
        QTest::newRow("25 characters") << QVariant(QString(25, 'A')) << false;
        // 26 characters as given but 24 once trimmed, so the limit applies to the trimmed text.
        // The same trimming makes the blank row empty, and so refused.
        QTest::newRow("24 after trimming") << QVariant(" " + QString(24, 'A') + " ") << true;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("blank") << QVariant("   ") << false;
        QTest::newRow("missing") << QVariant() << false;
        // A number would convert to the text "42", so the type has to be checked before the text.
        QTest::newRow("number") << QVariant(42) << false;
    }
    void symbolsFromExtraWindowsAreChecked()
    {
        QFETCH(QVariant, symbol);
        QFETCH(bool, acceptable);
        QCOMPARE(isAcceptableSymbol(symbol), acceptable);
    }
};

ORVEX_TEST_MAIN(HostPlacementTest)
#include "tst_host_placement.moc"
