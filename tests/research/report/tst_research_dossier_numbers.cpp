/*
 * Checks how decimal numbers held as text are turned into short display figures. One function
 * formats money, scaling large amounts to K, M, B or T and treating per-share amounts and very
 * small ones apart. The other picks a format from the currency code or, without one, from the
 * unit, and gives money the same compact form. Comparison is by exact text, so the kind of minus
 * sign, the grouping and the padding all count.
 */
#include "app/research/report/orvex_research_dossier_numbers.h"
#include "tests/support/test_main.h"

using namespace orvex;

class ResearchDossierNumbersTest : public QObject {
    Q_OBJECT

private slots:
    void compactCurrency_data();
    void compactCurrency();
    void numericValue_data();
    void numericValue();
};

void ResearchDossierNumbersTest::compactCurrency_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<std::optional<QString>>("currency");
    QTest::addColumn<QString>("expected");
    // No code at all means dollars. The euro code below has a trailing space and small letters, so
    // its row also covers trimming and upper-casing.
    const std::optional<QString> usd;
    const std::optional<QString> eur = QStringLiteral("eur ");
    // Scaled amounts.
    QTest::newRow("millions") << "1234567"
                              << "" << usd << "$1.23M";
    // Commas in the input are accepted. The output uses the true minus sign U+2212, and 2.50 loses
    // its final zero.
    QTest::newRow("negative billions, minus sign before the code") << "-2,500,000,000"
                                                                   << "" << eur << "\u2212EUR 2.5B";
    // 1,999.5 / 1000 = 1.9995, which rounds to 2.00 at two places and is shown as 2.
    QTest::newRow("thousands round to a whole") << "1,999.5"
                                                << "" << usd << "$2K";
    // 999.999K would round to 1000K, so the unit is chosen again after rounding and gives 1M.
    QTest::newRow("carry into the next unit") << "999999"
                                              << "" << usd << "$1M";
    // 9.995M rounds up to ten, and scaled amounts from ten on show at most one decimal place, as
    // in 12.5M.
    QTest::newRow("two-digit carry rounds to one place") << "9995000"
                                                         << "" << usd << "$10M";
    // T is the last unit. Larger amounts keep growing in front of it and get grouping commas.
    QTest::newRow("trillions keep growing") << "12345678901234567"
                                            << "" << usd << "$12,345.7T";
    // The amount is below 1000 until it is rounded to cents; 1000.00 then moves to the K scale.
    QTest::newRow("cents reaching a thousand scale") << "999.999"
                                                     << "" << usd << "$1K";
    // Unscaled amounts.
    QTest::newRow("per-share never scales") << "123.456"
                                            << " EPS" << usd << "$123.46";
    // The basis marks a per-share price, which keeps its cents. With an empty basis the same
    // amount would be scaled to K.
    QTest::newRow("per-share thousands grouped") << "1234.5"
                                                 << "close price" << usd << "$1,234.50";
    QTest::newRow("zero") << "0"
                          << "" << usd << "$0";
    // A zero written with a fraction gets two places, while a plain "0" gets none. The minus is
    // dropped because nothing negative is left.
    QTest::newRow("negative zero has no sign") << "-0.00"
                                               << "" << usd << "$0.00";
    QTest::newRow("negative zero, one digit") << "-0.0"
                                              << "" << usd << "$0.00";
    QTest::newRow("one fraction digit padded") << "12.5"
                                               << "" << usd << "$12.50";
    // Two places would show $0.00 and hide the amount, so the places extend to the first digit
    // that isn't zero.
    QTest::newRow("small amount keeps its first digit") << "0.004"
                                                        << "" << usd << "$0.004";
    QTest::newRow("smaller amount") << "0.0004"
                                    << "" << usd << "$0.0004";
    // The first digit that counts is in the fourth place; 0.00046 rounds there to 0.0005.
    QTest::newRow("small amount rounds at its first digit") << "-0.00046"
                                                            << "" << usd << "\u2212$0.0005";
    QTest::newRow("plus sign and leading zeros") << "+007.1"
                                                 << "" << usd << "$7.10";
    // A blank code is treated like no code, so no stray space appears before the amount.
    QTest::newRow("empty code is dollars") << "5"
                                           << "" << std::optional<QString>(" ") << "$5";
    QTest::newRow("other code") << "12500000"
                                << "" << std::optional<QString>("gbp") << "GBP 12.5M";
    // Texts that are no decimal number stay as written.
    QTest::newRow("exponent") << "1e6"
                              << "" << usd << "1e6";
    // Surrounding spaces go, but the wording is left alone and gets no currency sign.
    QTest::newRow("words") << " n/a "
                           << "" << usd << "n/a";
    QTest::newRow("empty") << ""
                           << "" << usd << "";
}

void ResearchDossierNumbersTest::compactCurrency()
{
    QFETCH(QString, value);
    QFETCH(QString, basis);
    QFETCH(std::optional<QString>, currency);
    QFETCH(QString, expected);
    QCOMPARE(formatOrvexResearchCompactCurrency(value, basis, currency), expected);
}

void ResearchDossierNumbersTest::numericValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<std::optional<QString>>("currency");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    // Percentages keep the ASCII hyphen, while money uses U+2212. Sharing one sign helper between
    // them would break one of the two.
    QTest::newRow("percent grouped, hyphen-minus") << "-1234.5"
                                                   << "%" << none << "-1,234.5%";
    // Units are compared without regard to case or outer spaces.
    QTest::newRow("percent word") << "12"
                                  << " Percent" << none << "12%";
    // Ratios and counts show the bare number: no unit word and no rounding.
    QTest::newRow("ratio unchanged") << "1.23456"
                                     << "ratio" << none << "1.23456";
    QTest::newRow("unit currency without code") << "1500"
                                                << "currency" << none << "$1.5K";
    // With a currency code present the amount is money, and the unit "shares" is not shown.
    QTest::newRow("currency code wins over unit")
        << "-42"
        << "shares" << std::optional<QString>("USD") << "\u2212$42";
    // An unrecognised unit is appended as it is, after the untouched digits.
    QTest::newRow("other unit, no grouping") << "1000000"
                                             << "shares" << none << "1000000 shares";
    QTest::newRow("no unit") << "1000000"
                             << "" << none << "1000000";
    QTest::newRow("count") << "7"
                           << "Count" << none << "7";
}

void ResearchDossierNumbersTest::numericValue()
{
    QFETCH(QString, value);
    QFETCH(QString, unit);
    QFETCH(std::optional<QString>, currency);
    QFETCH(QString, expected);
    QCOMPARE(formatOrvexResearchNumericValue(value, unit, currency, {}), expected);
}

ORVEX_TEST_MAIN(ResearchDossierNumbersTest)
#include "tst_research_dossier_numbers.moc"
