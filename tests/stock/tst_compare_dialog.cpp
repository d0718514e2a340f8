#include "app/stock/chart/compare_dialog.h"
#include "app/stock/chart/compare_search.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace orvex;
using namespace orvex::test;

class CompareDialogTest : public QObject {
    Q_OBJECT
private slots:
    void resultsShowSymbolAndNameAndAPickAddsIt()
    {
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
        fixture.clock.advance(CompareSearch::kDebounce);
        QAbstractButton *row = nullptr;
        QTRY_VERIFY(
            (row = window.findChild<QAbstractButton *>(QStringLiteral("compare-result-CDRW"))));
        QTRY_VERIFY(row->isVisible());
        // The row spans the list, and its symbol and name are wide enough to read.
        QVERIFY2(row->width() > 300, qPrintable(QString::number(row->width())));
        QStringList texts;
        for (const StyledText *text : row->findChildren<StyledText *>()) {
            QVERIFY(text->isVisible());
            QVERIFY2(text->width() >= qMin(text->naturalWidth(), 60), qPrintable(text->text()));
            texts.append(text->text());
        }
        QVERIFY(texts.contains("CDRW"));
        QCOMPARE(texts.size(), 2);

        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(picked, QStringLiteral("CDRW"));
    }
};

ORVEX_TEST_MAIN(CompareDialogTest)
#include "tst_compare_dialog.moc"
