#include "app/ui/wrapped_label.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

enum class Change { none, text, font, margins };

void apply(Change change, QLabel &label)
{
    switch (change) {
    case Change::none:
        break;
    case Change::text:
        label.setText(
            QStringLiteral("A much longer text that needs several lines at a narrow width."));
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
        QTest::newRow("font") << Change::font;
        QTest::newRow("margins") << Change::margins;
    }

    // Heights kept from before a change that moves the lines are never answered after it.
    void answersAsALabelAfterAChange()
    {
        QFETCH(Change, change);
        WrappedLabel wrapped(QStringLiteral("Short text"));
        QLabel label(QStringLiteral("Short text"));
        label.setWordWrap(true);
        for (QLabel *each : {static_cast<QLabel *>(&wrapped), &label})
            each->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const QList<int> widths {40, 90, 400};
        for (const int width : widths)
            QCOMPARE(wrapped.heightForWidth(width), label.heightForWidth(width));
        apply(change, wrapped);
        apply(change, label);
        for (const int width : widths)
            QCOMPARE(wrapped.heightForWidth(width), label.heightForWidth(width));
    }
};

ORVEX_TEST_MAIN(WrappedLabelTest)
#include "tst_wrapped_label.moc"
