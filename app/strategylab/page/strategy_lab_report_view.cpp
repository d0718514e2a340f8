/*
 * Turns a finished report into a column of titled cards, built once in the constructor. Helper
 * functions make card bodies from the report's fields, card() wraps a body with a title, icon and
 * object name, and the constructor stacks the cards in reading order and ends with the plan panel
 * and the buttons. Nothing here is updated later: a new report needs a new view, and
 * StrategyLabRunView reaches the download button by its object name to change it.
 */
#include "app/strategylab/page/strategy_lab_report_view.h"

#include "app/strategylab/page/strategy_lab_equity_chart.h"
#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The key becomes the object name, by which findChild can reach the card; it is not part of the
// visible text.
QWidget *card(const QString &title, const QString &key, char32_t icon, QWidget *body,
    const QString &subtitle = {})
{
    auto *section = new SectionCard(
        title, body, {.subtitle = subtitle, .icon = icon, .padding = {10, 10, 10, 10}});
    section->setObjectName(key);
    return section;
}

QWidget *headerBody(const StrategyLabReport &report)
{
    auto *body = new QWidget;
    QVBoxLayout *column = strategyLabColumn(body);
    column->addWidget(label(QStringLiteral("Tested hypothesis")));
    column->addSpacing(2);
    column->addWidget(new StrategyLabText(report.prompt));
    column->addSpacing(8);
    column->addWidget(label(QStringLiteral("Compiled as")));
    column->addSpacing(2);
    column->addWidget(new StrategyLabText(report.deterministicEcho));
    column->addSpacing(12);
    column->addWidget(new StrategyLabText(report.title, &ink, {12, 600}));
    column->addSpacing(8);
    column->addWidget(
        strategyLabPairTiles(report.identityPairs, QStringLiteral("strategy-lab-identity")));
    // The gap belongs to the optional text, so a report without it leaves no blank space at the
    // end of the card.
    if (!report.trialCopy.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(new StrategyLabText(report.trialCopy, &muted));
    }
    return body;
}

QWidget *metricsBody(const StrategyLabReport &report)
{
    QList<QWidget *> tiles;
    for (const StrategyLabMetric &metric : report.metrics) {
        auto *tile = new MetricTile(metric.label, metric.value);
        // The name follows the metric's key and not its label, so rewording a label leaves it
        // alone.
        tile->setObjectName(QStringLiteral("strategy-lab-metric-") + metric.key);
        tiles.append(tile);
    }
    return new MetricTileGrid(tiles, 4);
}

// Rows of six cells, "Dates" twice as wide, hairlines between the rows.
QWidget *periodsBody(const StrategyLabReport &report)
{
    auto *body = new QWidget;
    QVBoxLayout *rows = strategyLabColumn(body);
    // Each row is a widget with a grid of its own, so the columns of two rows line up through the
    // equal margins, spacing and stretch set here. Giving one row other values would put its cells
    // out of line with the header.
    const auto addRow = [&](const QStringList &cells, bool header, const QString &key) {
        auto *row = new QWidget;
        row->setObjectName(key);
        auto *grid = new QGridLayout(row);
        // Cells are padded 8 across and 6 down.
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(0);
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const TextStyle style
                = header ? TextStyle {11} : TextStyle {12, column == 0 ? 600 : 400};
            auto *cell = new StyledText(cells[column], style, header ? &muted : &ink);
            cell->setMaxLines(2);
            grid->addWidget(cell, 0, int(column), Qt::AlignVCenter);
            // The stretches add up to 1+2+1+1+1+1 = 7, so "Dates" has two sevenths of the total
            // stretch and the other columns one seventh each.
            grid->setColumnStretch(int(column), column == 1 ? 2 : 1);
        }
        // The line goes above a row and not below it, so the table has none at its top or bottom:
        // a header and three periods make four rows and three lines.
        if (rows->count() > 0)
            rows->addWidget(new Hairline);
        rows->addWidget(row);
    };
    addRow({QStringLiteral("Window"), QStringLiteral("Dates"), QStringLiteral("CAGR"),
               QStringLiteral("Sharpe"), QStringLiteral("Max drawdown"),
               QStringLiteral("Final value")},
        true, {});
    // The two-argument arg() fills both places in one pass, so a "%2" inside the start text would
    // not be taken for a placeholder. Without periods the table is just its header.
    for (const StrategyLabPeriodRow &period : report.periodRows)
        addRow({period.label, QStringLiteral("%1 to %2").arg(period.start, period.end), period.cagr,
                   period.sharpe, period.maxDrawdown, period.finalValue},
            false, QStringLiteral("strategy-lab-period-") + period.key);
    return body;
}

QWidget *disclosuresBody(const StrategyLabReport &report)
{
    auto *body = new QWidget;
    QVBoxLayout *column = strategyLabColumn(body);
    const std::pair<QString, QStringList> lists[]
        = {{QStringLiteral("Substitutions"), report.substitutions},
            {QStringLiteral("Assumptions"), report.assumptions},
            {QStringLiteral("Rejected clauses"), report.rejectedClauses}};
    // A list with no items still gets its heading, followed by "None.", so the reader sees that it
    // is empty. The conditional in the inner loop yields a QStringList by value, which the loop
    // keeps alive while it runs.
    for (const auto &[heading, items] : lists) {
        column->addWidget(new StyledText(heading, {12, 600}, &ink));
        column->addSpacing(4);
        for (const QString &item :
            items.isEmpty() ? QStringList {QStringLiteral("None.")} : items) {
            column->addWidget(new StrategyLabText(item));
            column->addSpacing(2);
        }
        column->addSpacing(8);
    }
    return body;
}

// Returns null when there are no caveats; the constructor passes that on, so the card is still
// added, but with a null body.
QWidget *caveatsBody(const StrategyLabReport &report)
{
    if (report.caveats.isEmpty())
        return nullptr;
    auto *body = new QWidget;
    QVBoxLayout *column = strategyLabColumn(body);
    for (const StrategyLabCaveat &caveat : report.caveats) {
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("strategy-lab-caveat-") + caveat.key);
        QVBoxLayout *lines = strategyLabColumn(entry);
        lines->addWidget(new StyledText(caveat.title, {12, 600}, &ink));
        lines->addSpacing(2);
        lines->addWidget(new StrategyLabText(caveat.body));
        lines->addSpacing(8);
        column->addWidget(entry);
    }
    return body;
}

} // namespace

StrategyLabReportView::StrategyLabReportView(const StrategyLabReport &report, bool downloading,
    std::function<void()> onDownload, std::function<void()> onTryVariation, QWidget *planPanel,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("strategy-lab-report"));
    QVBoxLayout *column = strategyLabColumn(this);
    // The gap goes before a widget unless the column is still empty, so the nine sections get
    // eight gaps of 12 and none at the top or bottom.
    const auto add = [column](QWidget *widget) {
        if (column->count() > 0)
            column->addSpacing(12);
        column->addWidget(widget);
    };
    add(card(QStringLiteral("Backtest report"), QStringLiteral("strategy-lab-report-header"),
        strategylabicons::kReportIcon, headerBody(report), QStringLiteral("Completed backtest")));
    add(card(QStringLiteral("Headline metrics"), QStringLiteral("strategy-lab-report-metrics"),
        strategylabicons::kMetricsIcon, metricsBody(report)));
    // The curve is copied into a shared object for the chart, so the chart does not depend on the
    // report reference, which need not outlive this constructor.
    add(card(QStringLiteral("Equity curve"), QStringLiteral("strategy-lab-report-curve"),
        strategylabicons::kCurveIcon,
        new StrategyLabEquityCurveChart(
            std::make_shared<const StrategyLabEquityCurve>(report.equityCurve))));
    add(card(QStringLiteral("Full, in-sample, and holdout results"),
        QStringLiteral("strategy-lab-report-periods"), strategylabicons::kPeriodsIcon,
        periodsBody(report)));
    // A copy, because the report is const; the benchmarks come first and the activity pairs follow
    // in the same set of tiles.
    QList<StrategyLabPair> activity = report.benchmarkPairs;
    activity.append(report.activityPairs);
    add(card(QStringLiteral("Benchmarks and activity"),
        QStringLiteral("strategy-lab-report-activity"), strategylabicons::kActivityIcon,
        strategyLabPairTiles(activity, QStringLiteral("strategy-lab-activity"))));
    add(card(QStringLiteral("Compile disclosures"),
        QStringLiteral("strategy-lab-report-disclosures"), strategylabicons::kDisclosuresIcon,
        disclosuresBody(report)));
    add(card(QStringLiteral("Required caveats"), QStringLiteral("strategy-lab-report-caveats"),
        strategylabicons::kCaveatsIcon, caveatsBody(report)));
    // Adding the panel to the column puts it under this view in the widget tree, so it is deleted
    // together with the view.
    add(planPanel);

    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // The flag sets just the state the button starts with; later changes are made on the button
    // itself by the run view.
    flow->addWidget(strategyLabDownloadButton(downloading, std::move(onDownload)));
    auto *variation = new KitButton(KitButton::Kind::filled, QStringLiteral("Try a variation"));
    variation->setObjectName(QStringLiteral("strategy-lab-try-variation"));
    // With this view as the context object, the connection ends when the view is destroyed.
    connect(variation, &QAbstractButton::clicked, this, std::move(onTryVariation));
    flow->addWidget(variation);
    add(actions);
}

} // namespace orvex

#include "moc_strategy_lab_report_view.cpp"
