/*
 * Checks how typed text becomes a ticker, and how the dialog that asks for one closes. The table
 * of tickers goes straight through thesisTicker; the closing cases drive the dialog's field and
 * buttons in a shown window and then await the task that the dialog call returned. In both tables
 * an empty symbol stands for no ticker, because the optional result is flattened with value_or
 * before it is compared. Each closing case submits a refused ticker first, so the close that
 * follows also shows that the dialog is still usable after a refusal.
 */
#include "app/palette/palette_thesis_ticker_dialog.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace orvex;

namespace {

// Compared word for word with the dialog's error text, so a change of wording there has to be made
// here too.
const QString kError = "Enter one ticker, such as AAPL.";

} // namespace

class PaletteThesisTickerDialogTest : public QObject {
    Q_OBJECT
private slots:
    void tickers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol"); // empty: refused
        QTest::newRow("plain") << "AAPL"
                               << "AAPL";
        QTest::newRow("dollar, lower case, spaces") << "  $aapl "
                                                    << "AAPL";
        QTest::newRow("class share") << "brk.b"
                                     << "BRK.B";
        QTest::newRow("dash and digits") << "9984-t"
                                         << "9984-T";
        QTest::newRow("twelve characters") << "ABCDEFGHIJKL"
                                           << "ABCDEFGHIJKL";
        // With the row above this pins the limit: 12 characters pass and 13 are refused, not cut
        // to 12.
        QTest::newRow("thirteen characters") << "ABCDEFGHIJKLM"
                                             << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("lone dollar") << "$"
                                     << "";
        // Dropping the first dollar leaves "$AAPL", and that is refused because a dollar is not
        // allowed inside a ticker.
        QTest::newRow("only one dollar is dropped") << "$$AAPL"
                                                    << "";
        QTest::newRow("two tickers") << "AAPL MSFT"
                                     << "";
        // A dot is accepted inside "BRK.B" but not as the first character.
        QTest::newRow("leading dot") << ".AB"
                                     << "";
        QTest::newRow("index caret") << "^GSPC"
                                     << "";
        QTest::newRow("punctuation") << "AAPL!"
                                     << "";
    }
    void tickers()
    {
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QCOMPARE(thesisTicker(text).value_or(QString()), symbol);
    }

    // Through the window: what each way of closing yields, and a refused ticker keeps it open
    // with the field's error until a good one is submitted.
    void closing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("close"); // "enter", "escape", "cancel" or "open"
        QTest::addColumn<QString>("symbol");
        QTest::newRow("enter in the field") << "$msft"
                                            << "enter"
                                            << "MSFT";
        QTest::newRow("open thesis") << "nvda"
                                     << "open"
                                     << "NVDA";
        QTest::newRow("escape") << "msft"
                                << "escape"
                                << "";
        QTest::newRow("cancel") << "msft"
                                << "cancel"
                                << "";
    }
    void closing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, close);
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The task is kept and awaited only at the end. Awaiting it here would wait for a close
        // that the test has not sent yet. The dialog must already exist when the call returns,
        // since the next line looks it up.
        QCoro::Task<std::optional<QString>> asking = showPaletteThesisTickerDialog(&window);
        auto *dialog = window.findChild<PaletteThesisTickerDialog *>();
        QVERIFY(dialog);
        QCOMPARE(window.focusWidget(), dialog->field());
        auto *error = dialog->findChild<StyledText *>("palette-thesis-ticker-error");

        // The space inside "A B" makes it two tickers, so Return must show the error and leave the
        // dialog among the window's children.
        QTest::keyClicks(dialog->field(), "A B");
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QVERIFY(window.findChild<PaletteThesisTickerDialog *>());
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), kError);

        // The refused "A B" is still in the field, and without the clear the new text would be
        // added to it.
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), typed);
        // Return sent the refused text, so Enter, the keypad key, covers the other way to submit.
        // The words "open" and "cancel" complete the buttons' object names, so the table has to
        // use exactly these.
        if (close == "enter")
            QTest::keyClick(dialog->field(), Qt::Key_Enter);
        else if (close == "escape")
            QTest::keyClick(dialog->field(), Qt::Key_Escape);
        else
            window.findChild<QAbstractButton *>("palette-thesis-ticker-" + close)->click();
        // Escape and cancel give no value although "msft" is a valid ticker, which value_or turns
        // into the empty string of their rows.
        QTEST(test::await(std::move(asking)).value_or(QString()), "symbol");
    }
};

ORVEX_TEST_MAIN(PaletteThesisTickerDialogTest)
#include "tst_palette_thesis_ticker_dialog.moc"
