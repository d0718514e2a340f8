/*
 * Checks the caption colour of KitChip for combinations of look, selection and enabled state, then
 * how selection affects its size and how it reports clicks. A last test covers StyledText, whose
 * measurements must follow a new text or line limit. The widgets are never shown: sizes and
 * colours are asked for directly, and the click is sent straight to the chip.
 */
#include "app/ui/kit_chip.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;

namespace {

// The two strips that use chips: statement tabs (accent on `surface`) and price ranges (on `ink`).
const KitChipLook kTabLook {};
// Holds the colour functions themselves, not their results, so the look is not tied to the palette
// current at start-up.
const KitChipLook kRangeLook {.foreground = &ink,
    .selectedFill = &ink,
    .selectedForeground = &surface,
    .disabledForeground = &muted,
    .disabledOpacity = 0.4};

// Replaces the alpha instead of scaling it: an opaque colour with 0.35 ends up at alpha 0.35.
QColor faded(const QColor &color, qreal opacity)
{
    QColor result = color;
    result.setAlphaF(float(opacity));
    return result;
}

} // namespace

class TestKitChip : public QObject {
    Q_OBJECT

private slots:
    void foreground_data()
    {
        QTest::addColumn<bool>("range");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("tab idle") << false << false << true << muted();
        QTest::newRow("tab selected") << false << true << true << accent();
        // 0.35 is the fade of the default look; the range look sets 0.4 itself.
        QTest::newRow("tab disabled fades") << false << false << false << faded(muted(), 0.35);
        QTest::newRow("range idle") << true << false << true << ink();
        QTest::newRow("range selected") << true << true << true << surface();
        QTest::newRow("range without history is muted")
            << true << false << false << faded(muted(), 0.4);
        // While a range loads every chip is disabled; the chosen one stays legible.
        QTest::newRow("range selected while loading") << true << true << false << surface();
    }
    void foreground()
    {
        QFETCH(bool, range);
        QFETCH(bool, selected);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        KitChip chip(QStringLiteral("1Y"), range ? kRangeLook : kTabLook);
        chip.setSelected(selected);
        chip.setEnabled(enabled);
        QCOMPARE(chip.foregroundNow(), expected);
    }

    // The selected caption is bolder, so its hint grows; a click reports once.
    void selectionWeighsAndClicks()
    {
        // Wide padding aside, the hint depends on the caption, so the idle width is taken before
        // selecting.
        KitChip chip(QStringLiteral("QUARTERLY"), {.padding = {8, 3, 8, 3}});
        const int idleWidth = chip.sizeHint().width();
        chip.setSelected(true);
        QCOMPARE(chip.font().weight(), QFont::Weight(600));
        QVERIFY(chip.sizeHint().width() > idleWidth);
        QSignalSpy clicked(&chip, &QAbstractButton::clicked);
        // The chip has no layout to size it, and mouseClick() aims at its centre.
        chip.resize(chip.sizeHint());
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    // Texts are measured once per width: a new text or line limit is measured again.
    void styledTextMeasuresChangesAgain()
    {
        StyledText text(QStringLiteral("Net income"), {12, 400}, &ink);
        const QSize short_ = text.sizeHint();
        QCOMPARE(text.visibleLines(), QStringList {QStringLiteral("Net income")});
        text.setText(QStringLiteral("Net income attributable to shareholders"));
        QVERIFY(text.sizeHint().width() > short_.width());
        // The box still has the short text's size, so the longer text has to end in an ellipsis
        // (0x2026).
        text.resize(short_.width(), short_.height());
        QVERIFY(text.visibleLines().constFirst().endsWith(QChar(0x2026)));
        // At the same width, a limit of four lets the text wrap instead, which also raises
        // heightForWidth().
        text.setMaxLines(4);
        QVERIFY(text.visibleLines().size() > 1);
        QVERIFY(text.heightForWidth(short_.width()) > short_.height());
    }
};

ORVEX_TEST_MAIN(TestKitChip)
#include "tst_kit_chip.moc"
