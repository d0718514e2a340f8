/*
 * Paints axis lines and volume bars twice on equal canvases and compares the two pictures pixel by
 * pixel. The data method pairs a closure that calls `paintAxisLine` or `paintVolumeBars` with one
 * that makes plain QPainter calls from the same values. QtTest passes a pair and a scale to the
 * test method, which renders both and bounds their largest channel difference.
 */
#include "app/stock/chart/chart_fills.h"
#include "tests/support/pixel_difference.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace orvex::chart;
using orvex::test::largestChannelDifference;

namespace {

using Paint = std::function<void(QPainter &)>;

// `paint` on a light canvas of 120 × 60 at `scale` device pixels per unit, antialiased.
QImage rendered(double scale, const Paint &paint)
{
    // The pixel size grows with `scale` while the device pixel ratio keeps the painter's units at
    // 120 × 60. At 1.5 the image has 180 × 90 pixels, and the closures need no scaling of their
    // own.
    QImage image((QSizeF(120, 60) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xF1F5F9));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

QColor translucent(QRgb rgb, double opacity)
{
    // Building a QColor from a QRgb ignores its alpha byte, so the opacity has to be set
    // separately.
    QColor color(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

class ChartFillsTest : public QObject {
    Q_OBJECT
private slots:
    // Each quick fill must give the pixels the engine's own stroke or rectangles give.
    void matchesTheEngine_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Paint>("quick");
        QTest::addColumn<Paint>("engine");
        const auto line = [](QPointF from, QPointF to, QColor color, double width) {
            // The closures capture by value because they run in the test method, after these
            // arguments are gone.
            return std::pair<Paint, Paint> {
                [=](QPainter &painter) { paintAxisLine(painter, from, to, color, width); },
                [=](QPainter &painter) {
                    painter.setPen(QPen(color, width));
                    painter.drawLine(from, to);
                }};
        };
        const auto bars = [](const QList<VolumeBar> &list, double baseline) {
            return std::pair<Paint, Paint> {
                [=](QPainter &painter) { paintVolumeBars(painter, list, baseline); },
                [=](QPainter &painter) {
                    for (const VolumeBar &bar : list)
                        painter.fillRect(
                            QRectF(QPointF(bar.left, bar.top), QPointF(bar.right, baseline)),
                            bar.color);
                }};
        };
        // Bars 0.8 wide at a step of 0.925 leave gaps of 0.125, so at scale 1 neighbours often
        // cover parts of the same pixel column and their coverage has to add up there.
        QList<VolumeBar> narrow;
        for (int i = 0; i < 100; ++i) {
            const double x = 10.3 + i * 0.925;
            narrow.append({x - 0.4, x + 0.4, 50 - 28 * (0.5 + 0.45 * std::sin(i * 0.3)),
                translucent(i % 3 ? 0x16A34A : 0xDC2626, 0.25)});
        }
        // The first two bars overlap from 24.5 to 25, where both translucent colours must blend.
        // The third runs from 50 to the baseline at 50.5, half a unit high.
        const QList<VolumeBar> wide {{20, 25, 30.5, translucent(0x16A34A, 0.25)},
            {24.5, 31.2, 41.25, translucent(0xDC2626, 0.25)},
            {40, 44, 50, translucent(0x16A34A, 0.25)}};
        const struct {
            const char *name;
            double scale;
            std::pair<Paint, Paint> pair;
        } rows[] = {
            {"hairline grid line", 1, line({10, 20.3}, {110, 20.3}, QColor(0x334155), 0.7)},
            {"grid line at twice the pixels", 2,
                line({10, 20.3}, {110, 20.3}, QColor(0x334155), 0.7)},
            {"upright rule between pixels", 1,
                line({40.5, 5}, {40.5, 55}, translucent(0x64748B, 0.45), 1)},
            {"upright rule at a pixel and a half", 1.5,
                line({40.25, 5}, {40.25, 55}, translucent(0x64748B, 0.45), 1)},
            {"narrow bars sharing pixels", 1, bars(narrow, 50)},
            {"narrow bars at twice the pixels", 2, bars(narrow, 50)},
            {"wide overlapping bars", 1, bars(wide, 50.5)},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.scale << row.pair.first << row.pair.second;
    }

    void matchesTheEngine()
    {
        QFETCH(double, scale);
        QFETCH(Paint, quick);
        QFETCH(Paint, engine);
        const QImage expected = rendered(scale, engine);
        // A blank reference would match a quick fill that paints nothing, so the engine's picture
        // must differ from the bare canvas first.
        QVERIFY(expected != rendered(scale, [](QPainter &) {}));
        QCOMPARE_LE(largestChannelDifference(rendered(scale, quick), expected), 4);
    }
};

ORVEX_TEST_MAIN(ChartFillsTest)
#include "tst_chart_fills.moc"
