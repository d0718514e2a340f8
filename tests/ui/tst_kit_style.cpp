#include "app/ui/kit_style.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

using namespace orvex;

// The bar's parts decide where a press lands: the thumb where it is drawn, pages on either side,
// no arrows.
class TestKitStyle : public QObject {
    Q_OBJECT

private slots:
    void scrollBarParts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QRect>("thumb");
        // 400 px of bar, a page of 100: a range of 300 gives a quarter-long thumb.
        QTest::newRow("at the top") << 0 << 300 << QRect(0, 0, 14, 100);
        QTest::newRow("in the middle") << 150 << 300 << QRect(0, 150, 14, 100);
        QTest::newRow("at the end") << 300 << 300 << QRect(0, 300, 14, 100);
        // A long text keeps a thumb that can be caught.
        QTest::newRow("long range keeps the least thumb")
            << 0 << 100000
            << QRect(0, 0, 14, QApplication::style()->pixelMetric(QStyle::PM_ScrollBarSliderMin));
    }
    void scrollBarParts()
    {
        QFETCH(int, value);
        QFETCH(int, maximum);
        QFETCH(QRect, thumb);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, maximum);
        bar.setPageStep(100);
        bar.setValue(value);
        bar.resize(14, 400);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        KitStyle style;
        const auto part = [&](QStyle::SubControl control) {
            return style.subControlRect(QStyle::CC_ScrollBar, &option, control, &bar);
        };
        QCOMPARE(part(QStyle::SC_ScrollBarSlider), thumb);
        QCOMPARE(part(QStyle::SC_ScrollBarSubPage), QRect(0, 0, 14, thumb.top()));
        QCOMPARE(part(QStyle::SC_ScrollBarAddPage).bottom(), 399);
        QCOMPARE(part(QStyle::SC_ScrollBarAddPage).top(), thumb.bottom() + 1);
        QVERIFY(part(QStyle::SC_ScrollBarAddLine).isEmpty());
        QVERIFY(part(QStyle::SC_ScrollBarSubLine).isEmpty());
        QCOMPARE(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, thumb.center(), &bar),
            QStyle::SC_ScrollBarSlider);
    }

    // The application's bars are the kit's, and a page press below the thumb pages down.
    void theApplicationsBarsPageDown()
    {
        QVERIFY(dynamic_cast<KitStyle *>(QApplication::style()));
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.resize(14, 400);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(7, 350));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(7, 350));
        QCOMPARE(bar.value(), 100);
    }
};

ORVEX_TEST_MAIN(TestKitStyle)

#include "tst_kit_style.moc"
