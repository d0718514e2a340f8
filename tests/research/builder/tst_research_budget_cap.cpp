/*
 * Checks the three functions that turn a typed budget cap into micro-dollars, back into text, and
 * into an error message. Each test runs a table of rows through one function, and the formatting
 * test also sends its text back through the parser, so the two must agree. Amounts are whole
 * micro-dollars, with $1 being 1,000,000, so the comparisons are exact.
 */
#include "app/research/builder/orvex_research_budget_cap.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Shared by zero and overflowing amounts: the user sees the same sentence for both.
const QString kInvalidAmount
    = QStringLiteral("Enter a valid positive USD amount (up to 6 decimal places).");

} // namespace

class ResearchBudgetCapTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<qint64>>("microUsd");
        // A typed empty value, because QtTest requires streamed data to match the column's type
        // and a bare std::nullopt would not.
        const std::optional<qint64> none;
        QTest::newRow("whole") << "12" << std::optional<qint64>(12'000'000);
        QTest::newRow("sign and blanks") << "  $12.5 " << std::optional<qint64>(12'500'000);
        QTest::newRow("smallest") << "$0.000001" << std::optional<qint64>(1);
        // The sign is dropped wherever it stands, which leaves 10.
        QTest::newRow("sign inside") << "1$0" << std::optional<qint64>(10'000'000);
        // Zero is a readable amount here; it is the validation that refuses it.
        QTest::newRow("zero") << "0" << std::optional<qint64>(0);
        QTest::newRow("comma") << "$1,000" << none;
        QTest::newRow("point without digits") << "12." << none;
        QTest::newRow("no whole part") << ".5" << none;
        // A seventh decimal is refused, not rounded.
        QTest::newRow("seven decimals") << "12.1234567" << none;
        // Blanks around the whole text are dropped, but one left behind the sign is not.
        QTest::newRow("blank after sign") << "$ 12" << none;
        QTest::newRow("negative") << "-5" << none;
        QTest::newRow("empty") << "$" << none;
        // 9,223,372,036,854 times 1,000,000 plus 775,807 is exactly the largest qint64.
        QTest::newRow("largest") << "9223372036854.775807"
                                 << std::optional<qint64>(9'223'372'036'854'775'807);
        // The dollars still fit once multiplied; adding 775,808 goes one past the limit.
        QTest::newRow("fraction overflows") << "9223372036854.775808" << none;
        // Fits 64 bits as dollars, not as micro-dollars.
        QTest::newRow("dollars overflow") << "9223372036855" << none;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << none;
    }
    void parses()
    {
        QFETCH(QString, input);
        QFETCH(std::optional<qint64>, microUsd);
        QCOMPARE(parseOrvexResearchBudgetCapMicroUsd(input), microUsd);
    }

    void formatsForInput_data()
    {
        QTest::addColumn<qint64>("microUsd");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(5'000'000) << "5.00";
        QTest::newRow("cents") << qint64(2'500'000) << "2.50";
        // The fraction is 050000: its leading zero must stay, or this would read 7.5.
        QTest::newRow("two cents") << qint64(7'050'000) << "7.05";
        // The fraction 234500 loses its trailing zeros, but never goes below two places.
        QTest::newRow("four places") << qint64(1'234'500) << "1.2345";
        QTest::newRow("tiny") << qint64(7'000'500) << "7.0005";
        QTest::newRow("one micro") << qint64(1'000'001) << "1.000001";
        QTest::newRow("zero") << qint64(0) << "0.00";
    }
    void formatsForInput()
    {
        QFETCH(qint64, microUsd);
        QFETCH(QString, text);
        QCOMPARE(formatOrvexResearchBudgetCapForInput(microUsd), text);
        // The text must read back as the same amount, so showing a cap in the input never changes
        // it.
        QCOMPARE(parseOrvexResearchBudgetCapMicroUsd(text), microUsd);
    }

    void validates_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<std::optional<qint64>>("maximum");
        QTest::addColumn<std::optional<QString>>("error");
        const std::optional<qint64> noMax;
        const std::optional<QString> fine;
        // Unlimited wins before the text is looked at, so an empty input is fine.
        QTest::newRow("unlimited") << "" << true << qint64(1) << noMax << fine;
        QTest::newRow("empty") << "  " << false << qint64(1) << noMax
                               << std::optional(QStringLiteral("Enter a finite run budget cap."));
        // Zero is also below the minimum of 1, yet it gets the invalid-amount sentence.
        QTest::newRow("zero") << "0.00" << false << qint64(1) << noMax
                              << std::optional(kInvalidAmount);
        QTest::newRow("overflow") << "9223372036855" << false << qint64(1) << noMax
                                  << std::optional(kInvalidAmount);
        QTest::newRow("above maximum")
            << "25" << false << qint64(1) << std::optional<qint64>(20'000'000)
            << std::optional(QStringLiteral("Budget cap cannot exceed $20.00."));
        // The maximum itself is allowed.
        QTest::newRow("at maximum")
            << "20" << false << qint64(1) << std::optional<qint64>(20'000'000) << fine;
        QTest::newRow("below minimum")
            << "1" << false << qint64(2'500'000) << noMax
            << std::optional(QStringLiteral("Budget cap must be at least $2.50."));
        // One micro-dollar is the smallest positive amount, so a minimum of 1 can never be what
        // refuses an input.
        QTest::newRow("minimum of one never named")
            << "0.000001" << false << qint64(1) << noMax << fine;
    }
    void validates()
    {
        QFETCH(QString, input);
        QFETCH(bool, unlimited);
        QFETCH(qint64, minimum);
        QFETCH(std::optional<qint64>, maximum);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(orvexResearchBudgetCapValidationError(input, unlimited, minimum, maximum), error);
    }
};

ORVEX_TEST_MAIN(ResearchBudgetCapTest)
#include "tst_research_budget_cap.moc"
