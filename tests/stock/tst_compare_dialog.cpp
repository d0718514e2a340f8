/*
 * Drives the compare search dialog as a user would, once per brightness: it opens the dialog on a
 * window, types a query, waits for the result row, checks its layout and colours, and clicks it.
 * The fixture supplies the API and a clock that is advanced by hand, while the answer itself
 * arrives through the event loop. The picked symbol comes back through the callback given when the
 * dialog opens.
 */
#include "app/stock/chart/compare_dialog.h"
#include "app/stock/chart/compare_search.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScopeGuard>

using namespace orvex;
using namespace orvex::test;

namespace {

bool near(QColor a, QColor b)
{
    // The limit is on the sum over three channels: 15 off in each gives 45 and passes, 16 in each
    // gives 48 and fails.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 48;
}

} // namespace

class CompareDialogTest : public QObject {
    Q_OBJECT
private slots:
    void resultsShowSymbolAndNameAndAPickAddsIt_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void resultsShowSymbolAndNameAndAPickAddsIt()
    {
        QFETCH(Brightness, brightness);
        setCurrentPalette(brightness);
        // The palette outlives this test, and a failed QVERIFY returns early, so a scope guard
        // puts the light one back on either way out.
        const auto lightAgain = qScopeGuard([] { setCurrentPalette(Brightness::light); });
        EndpointFixture fixture;
        QWidget window;
        window.resize(940, 680);
        window.show();
        std::optional<QString> picked;
        showCompareSearchDialog(
            &window, *fixture.api, "ALPN", {}, [&](const QString &symbol) { picked = symbol; });
        auto *field = window.findChild<QLineEdit *>(QStringLiteral("compare-search-field"));
        QVERIFY(field);

        // The field is led by the kit's search icon.
        auto *icon
            = field->parentWidget()->findChild<IconGlyph *>(QStringLiteral("search-field-icon"));
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QVERIFY(icon->geometry().right() < field->geometry().left());

        field->setText("Cedar");
        // Moves the fixture's clock past the typing delay instead of waiting for it in real time.
        fixture.clock.advance(CompareSearch::kDebounce);
        QAbstractButton *row = nullptr;
        // The lookup is repeated inside the macro because the row does not exist until the answer
        // has arrived.
        QTRY_VERIFY(
            (row = window.findChild<QAbstractButton *>(QStringLiteral("compare-result-CDRW"))));
        QTRY_VERIFY(row->isVisible());
        // The row spans the list, and its symbol and name are wide enough to read.
        QVERIFY2(row->width() > 300, qPrintable(QString::number(row->width())));
        QStringList texts;
        for (const StyledText *text : row->findChildren<StyledText *>()) {
            QVERIFY(text->isVisible());
            // A long name may be cut short but keeps at least 60 px, while a short text needs its
            // full width: one 35 px wide by nature must get 35.
            QVERIFY2(text->width() >= qMin(text->naturalWidth(), 60), qPrintable(text->text()));
            texts.append(text->text());
        }
        QVERIFY(texts.contains("CDRW"));
        QCOMPARE(texts.size(), 2);

        // Readable in either mode, whatever the window's own palette: the typed text in ink, and
        // the list on the card's surface.
        QWidget *card = window.findChild<QWidget *>(QStringLiteral("compare-search-dialog"));
        const QImage shown = card->grab().toImage();
        QCOMPARE(field->palette().color(QPalette::Text), ink());
        // Four pixels in from the right edge, at mid height, the sample shows background and not
        // text. It is mapped to the card because the picture was grabbed from the card.
        const QPoint besideTheName = row->mapTo(card, QPoint(row->width() - 4, row->height() / 2));
        QVERIFY(near(shown.pixelColor(besideTheName), surface()));

        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(picked, QStringLiteral("CDRW"));
    }
};

ORVEX_TEST_MAIN(CompareDialogTest)
#include "tst_compare_dialog.moc"
