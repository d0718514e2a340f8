/*
 * Builds the body of the dividend card. content() stacks the blocks from top to bottom: a note for
 * stale data, the tiles, the narrative, the pillar table and the payment history; the note,
 * narrative and pillars drop out when there is nothing to show. The blocks are built from the data
 * and width handed down, and the pillar table also reads the controller's switch for sub-metrics.
 * No block updates itself; a change leads to a fresh build. starRating() serves both the pillar
 * rows here and the card's header.
 */
#include "app/stock/scores/orvexdividend.h"

#include "app/shared/card_tone.h"
#include "app/stock/page/stock_icons.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

namespace orvex {

namespace {

QColor starFilled()
{
    return toneAmberText();
}
QColor starEmpty()
{
    return pick(QColor(0xD1D5DB), QColor(0x6B706C));
}

QColor accentChip()
{
    return withAlpha(accent(), 0.3);
}

// Makes five tiles in reading order and deals them into the rows tileRows() gives for the width.
// Ungradable data changes the score and several captions, but the yield, payout and ratio figures
// are shown as they came.
QWidget *tiles(const DividendData &data, int width)
{
    const bool ungradable = data.isUngradable;
    const DividendSummary &summary = data.summary;
    const DividendTrackRecord &track = data.trackRecord;
    QList<MetricTile *> all;
    MetricTileOptions score {.caption = ungradable
            ? QStringLiteral("Not Graded")
            : QStringLiteral("%1 (%2 of 5 Stars)").arg(data.grade.tier).arg(data.grade.starsCount)};
    // The 0 to 100 score becomes a share of the range, 72.5 giving 0.725, and is held between 0
    // and 1. The printed score is not clamped. Ungradable data leaves the position unset.
    if (!ungradable)
        score.rangePosition = std::clamp(data.grade.compositeScore / 100, 0.0, 1.0);
    all.append(new MetricTile(QStringLiteral("OrvexDividend Score"),
        ungradable ? QStringLiteral("—")
                   : QString::number(data.grade.compositeScore, 'f', 1) + QStringLiteral(" / 100"),
        score));
    all.append(new MetricTile(QStringLiteral("Forward Yield"), summary.effectiveYieldDisplay(),
        {.caption = dividend::yieldCaption(data)}));
    all.append(new MetricTile(QStringLiteral("Annualized Payout"), summary.annualDividendDisplay,
        {.caption = ungradable ? QStringLiteral("No regular dividend")
                               : QStringLiteral("Per share annualized")}));
    all.append(new MetricTile(QStringLiteral("Payout Ratio"), summary.payoutRatioDisplay,
        {.caption = ungradable ? QStringLiteral("Not applicable")
                               : QStringLiteral("Earnings payout ratio")}));
    // The caption has three cases: with yearly increases it counts the years paying, such as "12
    // yrs paying"; payments without increases read as uninterrupted; with neither there is no
    // history.
    all.append(new MetricTile(QStringLiteral("Dividend Streak"), track.streakLabel(),
        {.caption = track.consecutiveIncreaseYears > 0
                ? QStringLiteral("%1 yrs paying").arg(track.yearsPaying)
                : track.yearsPaying > 0 ? QStringLiteral("Uninterrupted payout")
                                        : QStringLiteral("No payout history")}));
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("dividend-tiles"));
    auto *rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // The index runs on across rows: {3, 2} puts tiles 0 to 2 in the first and 3 to 4 in the
    // second. Counts adding up to more than five would read past the list.
    int next = 0;
    for (const int count : dividend::tileRows(width)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        for (int index = 0; index < count; ++index)
            row->addWidget(all[next++], 1);
        rows->addLayout(row);
    }
    return grid;
}

QWidget *narrative(const DividendData &data)
{
    auto *box = new ToneBox({.fill = &narrativeBackground,
        .border = &narrativeBorder,
        .padding = {16, 16, 16, 16},
        .spacing = 10});
    box->setObjectName(QStringLiteral("dividend-narrative"));
    auto *icon = new IconGlyph(stockIcon(61103), 16, &accent);
    QList<QWidget *> head {icon,
        new StyledText(
            QStringLiteral("Dividend Analysis & Track Record"), {12.5, 700, -0.2}, &ink)};
    // Without an archetype the chip is left out, so no empty frame shows.
    if (!data.archetypeLabel.isEmpty()) {
        auto *chip
            = new ToneBox({.fill = &surface, .border = &accentChip, .padding = {7, 2, 7, 2}});
        chip->column()->addWidget(
            new StyledText(data.archetypeLabel.toUpper(), {10, 700, 0.4}, &accent));
        head.append(chip);
    }
    box->column()->addWidget(flowOf(head, 8, 4));
    box->column()->addWidget(wrappedText(data.narrative, {13, 400, 0, 1.5}, &ink));
    return box;
}

QWidget *paymentHistory(const DividendData &data)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *pill = new ToneBox({.fill = &paper, .padding = {7, 2, 7, 2}});
    // The count sets the rows at hand against the full total, for instance "Showing 8 of 42".
    // Without rows it says 0 and ignores historyTotal.
    auto *pillText = new StyledText(data.history.isEmpty()
            ? QStringLiteral("0 distributions")
            : QStringLiteral("Showing %1 of %2").arg(data.history.size()).arg(data.historyTotal),
        {10.5, 600}, &muted);
    pillText->setObjectName(QStringLiteral("dividend-history-count"));
    pill->column()->addWidget(pillText);
    column->addWidget(flowOf({cardHeading(QStringLiteral("Payment History")), pill}, 8, 4));
    // With no payments a message takes the table's place, and the heading with its count stays.
    // For ungradable data it names the symbol as paying nothing, otherwise it says only that no
    // history is recorded.
    if (data.history.isEmpty()) {
        auto *box = new ToneBox({.fill = &paper, .padding = {16, 12, 16, 12}, .spacing = 8});
        box->setObjectName(QStringLiteral("dividend-history-empty"));
        box->column()->addWidget(new IconGlyph(stockIcon(61485), 28, &muted), 0, Qt::AlignHCenter);
        auto *message = wrappedText(data.isUngradable
                ? QStringLiteral("%1 does not currently pay a dividend.").arg(data.symbol)
                : QStringLiteral("No distribution payment history recorded for this security."),
            {12.5, 400}, &muted, 3);
        message->setAlignment(Qt::AlignCenter);
        box->column()->addWidget(message);
        column->addWidget(box);
        return section;
    }
    const QList<CompactColumn> columns {{QStringLiteral("Ex-Date"), std::nullopt, 3},
        {QStringLiteral("Amount"), std::nullopt, 3, true},
        {QStringLiteral("Frequency"), std::nullopt, 3},
        {QStringLiteral("Payment Date"), std::nullopt, 3},
        {QStringLiteral("Record Date"), std::nullopt, 3},
        {QStringLiteral("Yield"), std::nullopt, 2, true}};
    // The cells follow the order of the six columns above; a column added or moved there needs the
    // same change here.
    QList<CompactTableRow> rows;
    for (const DividendPayment &payment : data.history) {
        // A missing or zero yield stays muted and plain; only one above zero gets the positive
        // colour and strong text.
        const bool yields = payment.yieldPct && *payment.yieldPct > 0;
        rows.append(
            {{CompactTable::text(
                  payment.date.isEmpty() ? QStringLiteral("—") : payment.date, {.strong = true}),
                CompactTable::text(payment.formattedDividend(), {.numeric = true, .strong = true}),
                CompactTable::text(payment.displayFrequency(), {.color = &muted}),
                CompactTable::text(payment.displayPaymentDate(), {.color = &muted}),
                CompactTable::text(payment.displayRecordDate(), {.color = &muted}),
                CompactTable::text(payment.formattedYield(),
                    {.color = yields ? &positive : &muted, .numeric = true, .strong = yields})}});
    }
    auto *box = new ToneBox({.fill = &surface, .padding = {1, 1, 1, 1}});
    box->setObjectName(QStringLiteral("dividend-history-table"));
    box->column()->addWidget(new CompactTable(columns, rows, 580));
    column->addWidget(box);
    return section;
}

} // namespace

namespace dividend {

// Ungradable data ignores the count, so it cannot be mistaken for a rating of zero stars.
QWidget *starRating(qint64 count, bool ungradable)
{
    if (ungradable) {
        auto *box = new ToneBox({.fill = &paper, .radius = 6, .padding = {8, 4, 8, 4}});
        box->setObjectName(QStringLiteral("dividend-stars-ungraded"));
        box->column()->addWidget(new StyledText(QStringLiteral("—"), {13, 700}, &muted));
        return box;
    }
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("dividend-stars"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // After clamping, the loop places five glyphs for any count: 3 fills indexes 0 to 2 and
    // outlines 3 and 4.
    const int filled = filledStars(count);
    for (int index = 0; index < 5; ++index) {
        auto *star = index < filled ? new IconGlyph(stockIcon(983508), 16, &starFilled)
                                    : new IconGlyph(stockIcon(983505), 16, &starEmpty);
        star->setObjectName(
            index < filled ? QStringLiteral("star-filled") : QStringLiteral("star-outlined"));
        layout->addWidget(star);
    }
    return row;
}

} // namespace dividend

// The toggle does not open the rows itself: it flips the controller's switch, whose changed()
// signal makes the card refresh and build this section again with the new label and details.
QWidget *OrvexDividendCard::pillars(const DividendData &data, int width)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool open = _dividends->showAllPillars();
    auto *toggle = new KitButton(KitButton::Kind::text,
        open ? QStringLiteral("Hide Sub-metrics") : QStringLiteral("Show Sub-metrics"));
    toggle->setObjectName(QStringLiteral("dividend-submetrics-toggle"));
    toggle->setGlyph(open ? 0xE5CE : 0xE5CF, 16);
    connect(toggle, &QAbstractButton::clicked, _dividends, &OrvexDividendController::togglePillars);
    auto *head = new QHBoxLayout;
    head->addWidget(cardHeading(QStringLiteral("4-Pillar Dividend Breakdown")), 1);
    head->addWidget(toggle);
    column->addLayout(head);
    // The 420 is also written in layoutClass(). The two must move together, or a resize across the
    // limit would not rebuild the table.
    const bool narrow = width < 420;
    // Narrow tables have three columns, wide ones five, and the cells built below must match. The
    // fixed widths take 168 in the narrow table and 312 in the wide one, before any cell spacing,
    // and the pillar name gets the rest.
    QList<CompactColumn> columns {{QStringLiteral("Pillar"), std::nullopt, 1}};
    if (narrow)
        columns += {{QStringLiteral("Score"), 76, 1, true}, {QStringLiteral("Tier / Rating"), 92}};
    else
        columns += {{QStringLiteral("Weight"), 52, 1, true}, {QStringLiteral("Score"), 76, 1, true},
            {QStringLiteral("Tier"), 92}, {QStringLiteral("Rating"), 92}};
    QList<CompactTableRow> rows;
    for (const DividendPillar &pillar : data.grade.pillars) {
        const dividend::TierBadge tier = dividend::tierBadge(pillar.tierKey);
        // Tag, stars and score are made once per pillar and then placed by either layout, so both
        // branches below must use all three or a widget is left without an owner.
        auto *tag = new CompactTag(tier.label, tier.tone.text, tier.tone.background);
        // Passing false means a pillar with 0 stars shows five outlined ones, not the dash.
        QWidget *stars = dividend::starRating(pillar.starsCount, false);
        auto *score
            = CompactTable::text(QString::number(pillar.score, 'f', 1) + QStringLiteral(" / 100"),
                {.numeric = true, .strong = true});
        // The weight is printed as it stands, so it has to be a percentage already: 30 reads
        // "30%", while 0.3 would read "0.3%".
        const QString weight = QString::number(pillar.weight) + QStringLiteral("%");
        QList<QWidget *> cells;
        if (narrow) {
            auto *name = new QWidget;
            auto *lines = new QVBoxLayout(name);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(0);
            lines->addWidget(
                CompactTable::text(pillar.label.toUpper(), {.maxLines = 2, .strong = true}));
            lines->addWidget(
                CompactTable::text(weight + QStringLiteral(" weight"), {.color = &muted}));
            auto *rating = new QWidget;
            auto *ratingRow = new QVBoxLayout(rating);
            ratingRow->setContentsMargins(0, 0, 0, 0);
            ratingRow->setSpacing(4);
            ratingRow->addWidget(tag, 0, Qt::AlignLeft);
            ratingRow->addWidget(stars, 0, Qt::AlignLeft);
            cells = {name, score, rating};
        } else {
            cells = {CompactTable::text(pillar.label.toUpper(), {.strong = true}),
                CompactTable::text(weight, {.color = &muted, .numeric = true}), score, tag, stars};
        }
        QWidget *detail = nullptr;
        // Closed pillars, and those without sub-metrics, keep a null detail.
        if (open && !pillar.subMetrics.isEmpty()) {
            detail = new QWidget;
            auto *lines = new QVBoxLayout(detail);
            lines->setContentsMargins(10, 6, 10, 6);
            lines->setSpacing(0);
            for (const DividendSubMetric &metric : pillar.subMetrics) {
                auto *line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(new StyledText(metric.label, {11.5, 400}, &muted), 1);
                line->addWidget(new StyledText(metric.displayValue, {11.5, 400}, &ink));
                // A layout has no fixed height of its own, so a 24 pixel widget carries it.
                auto *holder = new QWidget;
                holder->setFixedHeight(24);
                holder->setLayout(line);
                // A layout set on a widget takes the style's default margins unless told
                // otherwise, and those would eat into the 24 pixels.
                line->setContentsMargins(0, 0, 0, 0);
                lines->addWidget(holder);
            }
        }
        rows.append(
            {cells, QStringLiteral("dividend-pillar-") + pillar.label.toLower(), {}, detail});
    }
    auto *box = new ToneBox({.fill = &surface, .padding = {1, 1, 1, 1}});
    box->setObjectName(QStringLiteral("dividend-pillars-table"));
    box->column()->addWidget(new CompactTable(columns, rows));
    column->addWidget(box);
    return section;
}

// The column's own spacing is 0, and each optional block adds its gap only when it appears, so a
// missing one leaves no double gap.
QWidget *OrvexDividendCard::content(const DividendData &data, int width)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("dividend-content"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (data.stale) {
        auto *note = wrappedText(dividend::staleNote(data.generatedAt), {12, 400}, &muted, 2);
        note->setObjectName(QStringLiteral("dividend-stale-note"));
        column->addWidget(note);
        column->addSpacing(12);
    }
    column->addWidget(tiles(data, width));
    if (!data.narrative.isEmpty()) {
        column->addSpacing(16);
        column->addWidget(narrative(data));
    }
    if (!data.grade.pillars.isEmpty()) {
        column->addSpacing(16);
        column->addWidget(pillars(data, width));
    }
    // The history has its own empty state, so it is added in every case.
    column->addSpacing(16);
    column->addWidget(paymentHistory(data));
    return view;
}

} // namespace orvex
