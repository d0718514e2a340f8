/*
 * Turns one financial ratios record into labelled table rows and holds the state of the ratios
 * view: symbol, fiscal year, section and the current load. The functions in ratios are stateless;
 * the section names tie them together, as the same strings serve as tab labels, as group keys and
 * as the argument rows() branches on. In the controller, year and symbol changes pass through
 * start() to the page loader, while a section change merely emits changed(). When an answer lands,
 * it settles the selected year, which later calls to load() reuse.
 */
#include "app/stock/financials/financial_ratios.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/models/number_format.h"

#include <QRegularExpression>

namespace orvex {

namespace ratios {

// These strings are also keys: apart from "All", each must match a first entry in groups() and a
// branch in rows() letter for letter, or its tab shows an empty table.
const QStringList &sections()
{
    static const QStringList all {QStringLiteral("Valuation"), QStringLiteral("Profitability"),
        QStringLiteral("Liquidity & Solvency"), QStringLiteral("Per Share"), QStringLiteral("All")};
    return all;
}

// "All" has no entry here, since it stands for walking this list. The order here is the order of
// the headings under that tab.
const QList<std::pair<QString, QString>> &groups()
{
    static const QList<std::pair<QString, QString>> all {
        {QStringLiteral("Valuation"), QStringLiteral("Valuation Multiples")},
        {QStringLiteral("Profitability"), QStringLiteral("Profitability Margins")},
        {QStringLiteral("Liquidity & Solvency"), QStringLiteral("Liquidity & Solvency")},
        {QStringLiteral("Per Share"), QStringLiteral("Per Share Metrics")}};
    return all;
}

namespace {

using Format = QString (*)(std::optional<double>);

// One row before formatting. `format` also receives an empty value, so it has to return some text
// for a missing ratio. With `always` false the row is dropped when its value is missing.
struct Line {
    const char *label;
    std::optional<double> value;
    Format format;
    QString basis;
    bool always = true;
};

// Keeps the table order while leaving out optional rows without a value. With both margins
// missing, "Gross Margin" stays and shows what its formatter gives for no value, while "Pretax
// Margin", marked false, disappears.
QList<RatioRow> shown(const QList<Line> &lines)
{
    QList<RatioRow> rows;
    for (const Line &line : lines) {
        if (line.always || line.value)
            rows.append({QString::fromUtf8(line.label), line.format(line.value), line.basis});
    }
    return rows;
}

// Picks the most telling comparison for the P/E row: the peer average if there is one, else the
// historical average, else a plain description. With a peer average of 18 and a historical one of
// 15, the peer figure is shown and the historical one is not.
QString peBasis(const FinancialRatiosRecord &r)
{
    if (const auto peer = r.currentPeerAveragePriceToEarningsRatio())
        return QStringLiteral("Peer avg: ") + formatRatioMultiple(peer);
    if (const auto historical = r.historicalAveragePriceToEarningsRatio())
        return QStringLiteral("Hist avg: ") + formatRatioMultiple(historical);
    return QStringLiteral("Price to earnings");
}

} // namespace

QList<RatioRow> rows(const QString &group, const FinancialRatiosRecord &r)
{
    // Short names for the formatters keep the tables below readable. Each must take an optional
    // double and return a QString to fit Format.
    const Format multiple = &formatRatioMultiple;
    const Format number = &formatRatioNumber;
    const Format percent = &formatRatioPercent;
    const Format money = &formatRatioCurrency;
    // A trailing false marks a row as optional; rows without it keep their place even when the
    // record lacks the value, so the main part of each table has the same lines for every company.
    if (group == QLatin1String("Valuation"))
        return shown({{"P/E Ratio", r.priceToEarningsRatio(), multiple, peBasis(r)},
            {"P/S Ratio", r.priceToSalesRatio(), multiple, QStringLiteral("Price to sales")},
            {"P/B Ratio", r.priceToBookRatio(), multiple, QStringLiteral("Price to book value")},
            {"EV / EBITDA", r.enterpriseValueMultiple(), multiple,
                QStringLiteral("Enterprise multiple")},
            {"PEG Ratio", r.priceToEarningsGrowthRatio(), multiple,
                QStringLiteral("P/E to growth")},
            {"P/FCF Ratio", r.priceToFreeCashFlowRatio(), multiple,
                QStringLiteral("Price to free cash flow")},
            {"Peer Avg P/E", r.currentPeerAveragePriceToEarningsRatio(), multiple,
                QStringLiteral("Industry benchmark"), false},
            {"P/OCF Ratio", r.priceToOperatingCashFlowRatio(), multiple,
                QStringLiteral("Price to operating cash flow"), false}});
    if (group == QLatin1String("Profitability"))
        return shown({{"Gross Margin", r.grossProfitMargin(), percent,
                          QStringLiteral("Gross profit / Revenue")},
            {"Operating Margin", r.operatingProfitMargin(), percent,
                QStringLiteral("Operating income / Revenue")},
            {"Net Margin", r.netProfitMargin(), percent, QStringLiteral("Net income / Revenue")},
            {"EBITDA Margin", r.ebitdaMargin(), percent, QStringLiteral("EBITDA / Revenue")},
            {"EBIT Margin", r.ebitMargin(), percent, QStringLiteral("EBIT / Revenue"), false},
            {"Pretax Margin", r.pretaxProfitMargin(), percent, QStringLiteral("EBT / Revenue"),
                false}});
    // Interest Coverage is formatted as a multiple, unlike the other rows of this group, which are
    // plain numbers.
    if (group == QLatin1String("Liquidity & Solvency"))
        return shown({{"Current Ratio", r.currentRatio(), number,
                          QStringLiteral("Current assets / Liabilities")},
            {"Quick Ratio", r.quickRatio(), number, QStringLiteral("Liquid assets / Liabilities")},
            {"Cash Ratio", r.cashRatio(), number, QStringLiteral("Cash / Liabilities")},
            {"Debt to Equity", r.debtToEquityRatio(), number,
                QStringLiteral("Total debt / Equity")},
            {"Debt to Assets", r.debtToAssetsRatio(), number,
                QStringLiteral("Total debt / Assets")},
            {"Interest Coverage", r.interestCoverageRatio(), multiple,
                QStringLiteral("EBIT / Interest expense")},
            {"Financial Leverage", r.financialLeverageRatio(), number,
                QStringLiteral("Total assets / Equity"), false}});
    if (group == QLatin1String("Per Share"))
        return shown(
            {{"Revenue / Share", r.revenuePerShare(), money, QStringLiteral("Revenue per share")},
                {"FCF / Share", r.freeCashFlowPerShare(), money,
                    QStringLiteral("Free cash flow per share")},
                {"Book Value / Share", r.bookValuePerShare(), money,
                    QStringLiteral("Book value per share")},
                {"Net Income / Share", r.netIncomePerShare(), money, QStringLiteral("Diluted EPS"),
                    false},
                {"Cash / Share", r.cashPerShare(), money, QStringLiteral("Cash & equiv per share"),
                    false},
                {"OCF / Share", r.operatingCashFlowPerShare(), money,
                    QStringLiteral("Operating cash flow per share"), false}});
    // Any other name, "All" included, gives no rows; a caller showing every group has to go
    // through groups() itself.
    return {};
}

// Lower-casing comes first because the pattern counts capitals as other characters. In "Liquidity
// & Solvency" the space, ampersand and space form one run, giving "liquidity-solvency". A run at
// either end would leave a hyphen there too.
QString slug(const QString &label)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    return label.toLower().replace(others, QStringLiteral("-"));
}

} // namespace ratios

// Hands the loader two callbacks: one passes its changes on as changed(), the other takes the year
// from an answer that has landed. Neither may run during construction, because _selectedYear is
// built after _load.
FinancialRatiosController::FinancialRatiosController(OrvexApi &api, QString symbol, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _load(
          *this, [this] { Q_EMIT changed(); }, {.landed = [this](const FinancialRatiosData &data) {
              // The answer's own year replaces the one held so far. If it names none, the first
              // available year is taken: a list of 2024, 2023 selects 2024. With an empty list the
              // selection stays unset.
              _selectedYear = data.selectedYear();
              if (!_selectedYear && !data.availableYears().isEmpty())
                  _selectedYear = data.availableYears().first();
          }})
{
}

// Falling back to the selected year lets a plain load() repeat the last choice, which is what a
// retry needs. Before any year is known the request goes out without one.
void FinancialRatiosController::load(std::optional<QString> year)
{
    start(year ? year : _selectedYear, LoadMode::keep);
}

void FinancialRatiosController::start(std::optional<QString> year, LoadMode mode)
{
    // The API object is held by a QPointer, which turns null when that object is destroyed; from
    // then on a load does nothing.
    if (!_api)
        return;
    _load.load(
        [this, year] {
            return readAnswer(
                endpoints::getRatios(*_api, _symbol, year), &FinancialRatiosData::fromJson);
        },
        mode);
}

// An unset selection equals no year, so a first choice always gets through. Choosing the current
// year again sends nothing; repeating a request takes load().
void FinancialRatiosController::chooseYear(const QString &year)
{
    if (year == _selectedYear)
        return;
    // Stored before the request, so the choice is still there for load() to repeat if the request
    // fails.
    _selectedYear = year;
    load(year);
}

// No request is needed, because one record holds the ratios of every section; listeners just have
// to redraw.
void FinancialRatiosController::chooseSection(const QString &section)
{
    if (section == _section)
        return;
    _section = section;
    Q_EMIT changed();
}

// The new symbol must be stored before start(), which builds the request from it. The chosen
// section is left alone, so the same tab stays open for the next company.
void FinancialRatiosController::setSymbol(const QString &symbol)
{
    if (symbol == _symbol)
        return;
    _symbol = symbol;
    _selectedYear.reset();
    // Another company's ratios are never shown under this one's name.
    start(std::nullopt, LoadMode::clear);
}

} // namespace orvex

#include "moc_financial_ratios.cpp"
