/*
 * Checks that ShapedLine paints the same pixels as QPainter::drawText. Each row is rendered once
 * either way onto images the size of its box, with the same font, pen and alignment, and the
 * images are compared whole. The width the line reports is then held against QFontMetricsF.
 */
#include "app/ui/shaped_line.h"
#include "app/ui/text_style.h"
#include "tests/support/test_main.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

using namespace orvex;

namespace {

QImage drawn(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill, two equal drawings could differ.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::darkGreen);
    draw(painter);
    return image;
}

} // namespace

class TestShapedLine : public QObject {
    Q_OBJECT

private slots:
    // Chips and styled texts draw their shaped line instead of calling drawText: the pixels
    // must not move.
    void drawsWhereDrawTextWould_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("box");
        // drawText takes its flags as an int, so the column holds one; it is turned back into
        // Qt::Alignment for draw().
        QTest::addColumn<int>("alignment");
        const int centre = Qt::AlignCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        QTest::newRow("gain chip") << 11.0 << 600 << "+0.71%" << QSize(43, 16) << centre;
        // Splitting the spare room of an odd width can leave half a pixel, where different
        // rounding would show.
        QTest::newRow("loss chip, odd width")
            << 11.0 << 600 << "-12.34%" << QSize(53, 16) << centre;
        QTest::newRow("dash") << 11.0 << 600 << "\u2014" << QSize(20, 16) << centre;
        QTest::newRow("price, right") << 12.0 << 400 << "1,234.50" << QSize(84, 25) << right;
        QTest::newRow("half point size")
            << 10.5 << 400 << "GC · USD/oz" << QSize(90, 15) << int(Qt::AlignLeft | Qt::AlignTop);
        // The box is only 12 high, so centring has to cope with text that may not fit.
        QTest::newRow("taller text than box") << 15.0 << 600 << "52.07" << QSize(47, 12) << centre;
    }
    void drawsWhereDrawTextWould()
    {
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(QString, text);
        QFETCH(QSize, box);
        QFETCH(int, alignment);
        const QFont font = textFont(TextStyle {size, weight});
        const QImage expected = drawn(box, [&](QPainter &painter) {
            painter.setFont(font);
            painter.drawText(QRect(QPoint(), box), alignment, text);
        });
        const ShapedLine line(text, font);
        const QImage actual = drawn(box, [&](QPainter &painter) {
            line.draw(painter, QRectF(QPoint(), box), Qt::Alignment(alignment));
        });
        QCOMPARE(actual, expected);
        // Compared after rounding up to whole pixels, so 40.2 and 40.7 would count as equal.
        QCOMPARE(int(std::ceil(line.advance())),
            int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))));
    }
};

ORVEX_TEST_MAIN(TestShapedLine)
#include "tst_shaped_line.moc"
