#include "app/stock/chart/chart_lines.h"
#include "tests/support/pixel_difference.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace orvex::chart;
using orvex::test::largestChannelDifference;

namespace {

const QSizeF kCanvas(600, 160);

// Four series over the width of the canvas, kept above y 130 as the price band keeps its lines
// above the volume bars; the last one broken in two.
QList<ChartLine> series()
{
    QList<ChartLine> lines;
    const struct {
        QColor color;
        double width;
        Qt::PenCapStyle cap;
        int seed;
    } kinds[] = {{QColor(0x16A34A), 2, Qt::FlatCap, 1}, {QColor(0x84CC16), 1.5, Qt::FlatCap, 2},
        {QColor(0x818CF8), 1.5, Qt::SquareCap, 3}, {QColor(0x2DD4BF), 1.5, Qt::FlatCap, 4}};
    for (const auto &kind : kinds) {
        QPolygonF points;
        for (int i = 0; i < 700; ++i)
            points.append(QPointF(10 + i * 580.0 / 699,
                70 + 50 * std::sin(i * 0.05 * kind.seed) * std::cos(i * 0.31 + kind.seed)));
        lines.append({points, kind.color, kind.width, kind.cap});
    }
    ChartLine broken = lines.takeLast();
    lines.append({broken.points.mid(0, 300), broken.color, broken.width, broken.cap});
    lines.append({broken.points.mid(340), broken.color, broken.width, broken.cap});
    return lines;
}

// Translucent bars under the lines' band.
void bars(QPainter &painter)
{
    for (int i = 0; i < 60; ++i)
        painter.fillRect(QRectF(12 + i * 9.6, 150 - i % 7 * 2.5, 6.3, 8 + i % 7 * 2.5),
            QColor::fromRgbF(0.86f, 0.15f, 0.15f, 0.25f));
}

QImage rendered(double scale, int strips, const QRectF &clip)
{
    QImage image((kCanvas * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xF1F5F9));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!clip.isEmpty())
        painter.setClipRect(clip);
    startChartLinesInStrips(painter, series(), strips, bars).finish();
    return image;
}

} // namespace

class ChartLinesTest : public QObject {
    Q_OBJECT
private slots:
    // Lines painted in strips on several threads, with the bars beside them, must give the pixels
    // of one pass on the caller's painter, clipped or not.
    void stripsMatchOnePass_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("strips");
        QTest::addColumn<QRectF>("clip");
        QTest::newRow("two strips") << 1.0 << 2 << QRectF();
        QTest::newRow("seven strips") << 1.0 << 7 << QRectF();
        QTest::newRow("seven strips at twice the pixels") << 2.0 << 7 << QRectF();
        QTest::newRow("strips at a pixel and a half") << 1.5 << 5 << QRectF();
        QTest::newRow("a clipped painter") << 1.0 << 4 << QRectF(100.5, 20, 250, 130);
    }

    void stripsMatchOnePass()
    {
        QFETCH(double, scale);
        QFETCH(int, strips);
        QFETCH(QRectF, clip);
        const QImage expected = rendered(scale, 1, clip);
        // Where a segment crosses a strip's edge the engine clips it, which moves its coverage
        // there by a few levels at most.
        QCOMPARE_LE(largestChannelDifference(rendered(scale, strips, clip), expected), 4);
    }
};

ORVEX_TEST_MAIN(ChartLinesTest)
#include "tst_chart_lines.moc"
