/*
 * Checks how a strategy spec in JSON is turned into titled sections of plain sentences. The table
 * test feeds one small spec per row and compares the whole result, so an extra, missing or
 * reordered line fails the row. Most rows leave out nearly everything, which pins down what
 * absent, empty or mistyped parts produce. A separate test covers the order of the sections when
 * all of them are present.
 */
#include "app/strategylab/strategy_lab_spec_sections.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

using SpecSections = QList<StrategyLabSpecSection>;
// Needed so that a list of sections can be a column type in the test table; Qt derives the list's
// metatype from that of its element.
Q_DECLARE_METATYPE(StrategyLabSpecSection)

namespace {

const QString kSurvivorship = QStringLiteral("This universe uses a current snapshot and is "
                                             "survivorship-biased. The backtest will disclose that "
                                             "limitation.");

} // namespace

class StrategyLabSpecSectionsTest : public QObject {
    Q_OBJECT
private slots:
    void sentences_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<SpecSections>("sections");
        QTest::newRow("empty spec") << "{}" << SpecSections {};
        // A rule list that is present but empty still gets a section saying so, whereas the empty
        // spec above gets none.
        QTest::newRow("empty eligibility")
            << R"({"eligibility": []})"
            << SpecSections {{"Eligibility rules", {"No additional eligibility rules."}}};
        // The JSON number 50.0 is shown as 50, without its decimals.
        QTest::newRow("point-in-time universe")
            << R"({"universe": {"source": "sp500_pit", "top_n_by_cap": 50.0}})"
            << SpecSections {{"Universe",
                   {"sp500_pit", "Top 50 names by market cap.",
                       "Membership and inputs are evaluated using the configured point-in-time "
                       "universe rules."}}};
        // The blank symbol between A and B is dropped, and the market cap is written as money with
        // separators and two decimals. This source gets the survivorship sentence in place of the
        // point-in-time one.
        QTest::newRow("snapshot universe")
            << R"({"universe": {"source": "mid_cap_500m", "min_market_cap": 500000000,
                   "symbols": ["A", " ", "B"], "exclude_sectors": ["Utilities"]}})"
            << SpecSections {{"Universe",
                   {"mid_cap_500m", "Symbols: A, B.", "Minimum market cap: $500,000,000.00.",
                       "Excluding sectors: Utilities.", kSurvivorship}}};
        // The factor without a metric disappears, while the one without a weight stays and reads
        // "weight null". A weight of 1.0 is shown as 1.
        QTest::newRow("factors") << R"({"ranking": {"factors": [{"metric": "roic", "weight": 0.6},
                   {"metric": "fcf_yield", "weight": 1.0}, {"weight": 2}, {"metric": "pe"}]}})"
                                 << SpecSections {{"Ranking factors",
                                        {"roic, weight 0.6", "fcf_yield, weight 1",
                                            "pe, weight null"}}};
        // Zero consecutive years drops the "for ..." ending, and a rule holding only an operator
        // gives no line.
        QTest::newRow("eligibility rules")
            << R"({"eligibility": [{"metric": "roe", "op": ">", "value": 0.1, "consecutive_years": 3},
                   {"metric": "roe", "op": ">", "value": 0.1, "consecutive_years": 0},
                   {"op": "<"}]})"
            << SpecSections {{"Eligibility rules",
                   {"roe > 0.1 for 3 consecutive fiscal years", "roe > 0.1"}}};
        // The three cadence fields do not exclude each other: each adds its own line, months
        // before weeks before the named frequency. One month is singular, two weeks plural, and
        // 12.5 is expected as 12%.
        QTest::newRow("portfolio and cadence")
            << R"({"portfolio": {"top_n": 10, "max_weight_pct": 12.5},
                   "schedule": {"frequency": "end_of_quarter", "frequency_months": 1,
                                "frequency_weeks": 2}})"
            << SpecSections {{"Portfolio construction and cadence",
                   {"Hold the top 10.", "Rebalance every 1 month.", "Rebalance every 2 weeks.",
                       "Rebalance end of quarter.", "Maximum 12% in any one name."}}};
        QTest::newRow("weighting")
            << R"({"portfolio": {"top_n": 20, "weighting": "inverse_volatility",
                   "hold_until_rank": 30, "max_per_sector": 4}})"
            << SpecSections {{"Portfolio construction and cadence",
                   {"Hold the top 20 using inverse volatility weighting.",
                       "Keep holdings until they fall below rank 30.",
                       "Maximum 4 names per sector."}}};
        // The text "yes" is not the boolean true, so force trim reads as off. The cash yield line
        // appears even without a model, while capital, slippage and commission are left out when
        // absent.
        QTest::newRow("costs with only force_trim text")
            << R"({"costs": {"force_trim": "yes"}})"
            << SpecSections {{"Costs", {"Cash yield model: none.", "Force trim off."}}};
        QTest::newRow("full costs")
            << R"({"costs": {"initial_capital": 100000, "cash_yield_model": "t_bill",
                   "slippage": {"bps": 5.0}, "commission_per_trade": 1.5, "force_trim": true}})"
            << SpecSections {{"Costs",
                   {"Starting capital: $100,000.00.", "Cash yield model: t_bill.",
                       "5 bps flat slippage.", "$1.50 commission per trade.", "Force trim on."}}};
        // A missing start reads as "The earliest date"; the next row does the same for a missing
        // end with "the latest date".
        QTest::newRow("backtest with only an end")
            << R"({"backtest": {"end": "2024-12-31", "holdout_last_years": 1}})"
            << SpecSections {{"Backtest and holdout windows",
                   {"The earliest date through 2024-12-31.",
                       "The final 1 year will be reported separately as holdout."}}};
        QTest::newRow("backtest with benchmarks and no holdout")
            << R"({"backtest": {"start": "2015-01-01", "benchmarks": ["SPY", "QQQ"]}})"
            << SpecSections {{"Backtest and holdout windows",
                   {"2015-01-01 through the latest date.",
                       "No holdout: the whole period is in-sample.", "Benchmarks: SPY, QQQ."}}};
        // With neither a start nor an end the whole section is dropped, even though benchmarks and
        // a holdout are given.
        QTest::newRow("backtest without dates")
            << R"({"backtest": {"benchmarks": ["SPY"], "holdout_last_years": 2}})"
            << SpecSections {};
        // Once the compile part yields anything, all three of its sections appear, and the empty
        // ones say "None."
        QTest::newRow("compile with only assumptions")
            << R"({"compile": {"assumptions": ["Monthly means month end."]}})"
            << SpecSections {{"Substitutions", {"None."}},
                   {"Assumptions", {"Monthly means month end."}}, {"Rejected clauses", {"None."}}};
        // Here eligibility is an object, not a list, so unlike the empty list above it gives no
        // section.
        QTest::newRow("wrong types count as empty")
            << R"({"universe": [], "ranking": "x", "eligibility": {}, "costs": 3})"
            << SpecSections {};
    }
    void sentences()
    {
        QFETCH(QString, spec);
        // Compares against the sections column of the current row.
        QTEST(strategyLabSpecSections(jsonObject(spec)), "sections");
    }

    void sectionsComeInFixedOrder()
    {
        // The keys are written in the reverse of the expected order, so the result cannot simply
        // follow the input. Seven keys give nine sections because the compile part expands into
        // three.
        const SpecSections sections = strategyLabSpecSections(jsonObject(QStringLiteral(R"({
            "compile": {"substitutions": ["x"]}, "backtest": {"start": "2015-01-01"},
            "costs": {"force_trim": false}, "portfolio": {"top_n": 5},
            "eligibility": [], "ranking": {"method": "zscore"},
            "universe": {"source": "large_cap_2b"}})")));
        QStringList titles;
        for (const StrategyLabSpecSection &section : sections)
            titles.append(section.title);
        QCOMPARE(titles,
            (QStringList {"Universe", "Ranking factors", "Eligibility rules",
                "Portfolio construction and cadence", "Costs", "Backtest and holdout windows",
                "Substitutions", "Assumptions", "Rejected clauses"}));
        // Index 1 is known to exist because the title check above has passed. A ranking with a
        // method but no factors still gets its section.
        QCOMPARE(sections.at(1).lines, QStringList {QStringLiteral("Ranking method: zscore.")});
    }
};

ORVEX_TEST_MAIN(StrategyLabSpecSectionsTest)
#include "tst_strategy_lab_spec_sections.moc"
