/*
 * Holds WrappedLabel against a plain QLabel with word wrap: given the same text and settings, both
 * must report the same height for each width tried. A row names one change, which is applied to
 * both labels between two rounds of comparison.
 */
#include "app/ui/wrapped_label.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

enum class Change { none, text, lines, font, margins };

// Taking a QLabel reference means that QLabel's own setters run for both labels, as these setters
// are not virtual. WrappedLabel has to notice the change without being called through setters of
// its own.
void apply(Change change, QLabel &label)
{
    switch (change) {
    case Change::none:
        break;
    case Change::text:
        label.setText(
            QStringLiteral("A much longer text that needs several lines at a narrow width."));
        break;
    case Change::lines:
        label.setText(QStringLiteral("Two\nlines"));
        break;
    case Change::font: {
        QFont font = label.font();
        font.setPixelSize(30);
        label.setFont(font);
        break;
    }
    case Change::margins:
        label.setContentsMargins(0, 10, 0, 10);
        break;
    }
}

} // namespace

class WrappedLabelTest : public QObject {
    Q_OBJECT
private slots:
    void answersAsALabelAfterAChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("none") << Change::none;
        QTest::newRow("text") << Change::text;
        QTest::newRow("lines") << Change::lines;
        QTest::newRow("font") << Change::font;
        QTest::newRow("margins") << Change::margins;
    }

    // Every width is answered as a label answers it: where the lines fit without a wrap too, and
    // never with a height kept from before a change that moves the lines.
    void answersAsALabelAfterAChange()
    {
        QFETCH(Change, change);
        WrappedLabel wrapped(QStringLiteral("Short text"));
        QLabel label(QStringLiteral("Short text"));
        label.setWordWrap(true);
        for (QLabel *each : {static_cast<QLabel *>(&wrapped), &label})
            each->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const auto compare = [&] {
            // Read anew in each round, because a change can move it. The widths just below and at
            // this value probe the edge of wrapping.
            const int natural = label.sizeHint().width();
            for (const int width : {40, 90, natural - 1, natural, 400, 2000})
                QCOMPARE(wrapped.heightForWidth(width), label.heightForWidth(width));
        };
        // Makes the wrapped label answer once before the change, so any height it keeps is already
        // in place.
        compare();
        apply(change, wrapped);
        apply(change, label);
        compare();
    }
};

ORVEX_TEST_MAIN(WrappedLabelTest)
#include "tst_wrapped_label.moc"
