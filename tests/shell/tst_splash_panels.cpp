/*
 * Checks the painted splash panels by comparing whole images: the same kind and seed must give
 * identical pixels, and a change of either must show. The panels are painted through futures,
 * which the tests wait on before reading a result. The batch call is held to the same pictures as
 * single calls.
 */
#include "app/shell/splash_panels.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Blocks until the painting is finished, so callers can compare images directly.
QImage panel(SplashPanelKind kind, quint64 seed, bool mirrored = false)
{
    QFuture<QImage> future = paintSplashPanel(kind, seed, mirrored);
    future.waitForFinished();
    return future.result();
}

} // namespace

// The made-up market pictures that line the splash tunnels.
class SplashPanelsTest : public QObject {
    Q_OBJECT
private slots:
    // Shared by the per-kind tests; a new kind needs a row here to be covered by them.
    void kinds_data()
    {
        QTest::addColumn<SplashPanelKind>("kind");
        QTest::newRow("candles") << SplashPanelKind::candles;
        QTest::newRow("line") << SplashPanelKind::line;
        QTest::newRow("volume") << SplashPanelKind::volume;
        QTest::newRow("tape") << SplashPanelKind::tape;
        QTest::newRow("depth") << SplashPanelKind::depth;
        QTest::newRow("heat") << SplashPanelKind::heat;
    }

    void theSeedDecidesThePicture_data() { kinds_data(); }
    void theSeedDecidesThePicture()
    {
        QFETCH(SplashPanelKind, kind);
        const QImage first = panel(kind, 1907);
        QCOMPARE(first.size(), QSize(640, 320));
        QCOMPARE(first, panel(kind, 1907));
        // 1938 is 1907 + 31, the seed of the next position in a tunnel, so neighbouring seeds must
        // already differ visibly.
        QVERIFY(first != panel(kind, 1938));
        // Framed in amber, on the panel background.
        const QColor frame = first.pixelColor(3, 160);
        QVERIFY2(
            frame.red() > 100 && frame.green() > 60 && frame.blue() < 60, qPrintable(frame.name()));
        QCOMPARE(first.pixelColor(0, 0), QColor::fromRgba(0xFF1C1009));
    }

    void mirroredIsTheExactMirror_data() { kinds_data(); }
    void mirroredIsTheExactMirror()
    {
        QFETCH(SplashPanelKind, kind);
        QCOMPARE(panel(kind, 2000, true), panel(kind, 2000).mirrored(true, false));
    }

    void eachKindDrawsItsOwnPicture()
    {
        QList<QImage> pictures;
        // The cast relies on the kinds being numbered from 0 without gaps. With one seed for all,
        // a difference can come only from the kind.
        for (int i = 0; i < kSplashPanelKindCount; ++i)
            pictures.append(panel(SplashPanelKind(i), 1907));
        for (int i = 0; i < pictures.size(); ++i)
            for (int j = i + 1; j < pictures.size(); ++j)
                QVERIFY(pictures[i] != pictures[j]);
    }

    void tunnelsTakeKindsInTurnWithSeedsByPosition()
    {
        QList<QFuture<QImage>> twelve = paintSplashPanels(12, true);
        QCOMPARE(twelve.size(), 12);
        for (int i = 0; i < 12; ++i) {
            twelve[i].waitForFinished();
            // Positions 0 and 6 share a kind but not a seed: 1907 against 1907 + 31 * 6 = 2093.
            QCOMPARE(twelve[i].result(), panel(SplashPanelKind(i % 6), 1907 + 31 * i, true));
        }
    }
};

ORVEX_TEST_MAIN(SplashPanelsTest)
#include "tst_splash_panels.moc"
