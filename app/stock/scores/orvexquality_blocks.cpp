/*
 * Builds the card body for a company with a usable answer, either the full graded view or the
 * short ungradable one. gradedView() decides which sections appear and in what order, and the free
 * functions each turn part of the QualityData into one widget. They keep no state and return
 * widgets without a parent, which the layouts then take over. pillars() is a member because its
 * button and its rows depend on the controller: a click flips the switch there, changed() fires,
 * and the card is built again from the same data.
 */
#include "app/stock/scores/orvexquality.h"

#include "app/models/number_format.h"
#include "app/shared/card_tone.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/scores/orvexquality_format.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <cmath>

namespace orvex {

namespace {

// ToneBox takes its colours as plain function pointers, and the border getter behind toneBad() is
// private to the format file. This wrapper reaches it through the tone and asks for the colour
// anew on each call.
QColor badEdge()
{
    return quality::toneBad().border();
}

// Rounds to one digit and keeps a trailing zero, so 72.46 reads "72.5" and 80 reads "80.0".
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Lays out five fixed tiles in the given number of columns. columns is used as a divisor and must
// be at least 1; the caller passes tileColumns(), which gives 2, 3 or 5.
QWidget *tiles(const QualityData &data, int columns)
{
    const QualitySectorBenchmark &sector = data.sectorBenchmark;
    QString rank;
    // Three cases: without a percentile, or without its display text, the tile says the company is
    // not ranked. With rank 3 and 40 peers it reads "#3 of 40 peers". With a percentile but no
    // rank or no peer count, the sector's name is shown instead, so that no figure is made up.
    if (!sector.percentile || sector.percentileDisplay.isEmpty())
        rank = QStringLiteral("Not ranked in sector");
    else if (sector.rankInSector && sector.peerCount > 0)
        rank = QStringLiteral("#%1 of %2 peers").arg(*sector.rankInSector).arg(sector.peerCount);
    else
        rank = sector.sector;
    const QList<std::tuple<QString, QString, QString>> specs {
        {QStringLiteral("OrvexQuality Score"),
            oneDecimal(data.compositeScore.value_or(0)) + QStringLiteral(" / 100"),
            data.starsCount > 0 ? QStringLiteral("%1 of 5 stars").arg(data.starsCount) : data.tier},
        {QStringLiteral("Letter Grade"), data.letterGradeDisplay(), data.archetypeLabel},
        {QStringLiteral("Sector Rank"), rank,
            sector.isRanked() ? sector.percentileDisplay + QStringLiteral(" pctl")
                              : missingFigure()},
        {QStringLiteral("Altman Z-Score"), data.solvency.altmanZDisplay,
            data.solvency.altmanZZone.isEmpty()
                ? QString()
                : quality::titleCase(data.solvency.altmanZZone) + QStringLiteral(" zone")},
        {QStringLiteral("Piotroski F-Score"), data.solvency.piotroskiFDisplay,
            data.solvency.piotroskiFLabel},
    };
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("quality-tiles"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Fills the grid row by row. With three columns the tile at index 4 lands in row 1, column 1;
    // with two columns it stands alone in row 2 and keeps the width of one column.
    for (int index = 0; index < specs.size(); ++index) {
        const auto &[label, value, caption] = specs[index];
        layout->addWidget(
            new MetricTile(label, value, {.caption = caption}), index / columns, index % columns);
    }
    // Equal stretch factors share the spare width evenly, so a tile with long text does not claim
    // it all.
    for (int column = 0; column < columns; ++column)
        layout->setColumnStretch(column, 1);
    return grid;
}

// The caller makes sure that a label or a description exists. Either may still be empty on its
// own, and then just that part is left out.
QWidget *archetypeNote(const QualityData &data)
{
    auto *note = new QWidget;
    note->setObjectName(QStringLiteral("quality-archetype"));
    auto *column = new QVBoxLayout(note);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QList<QWidget *> head {new StyledText(QStringLiteral("Archetype"), {11, 700, 0.5}, &muted)};
    if (!data.archetypeLabel.isEmpty())
        head.append(new ToneBadge(data.archetypeLabel.toUpper(), quality::toneHigh(), 10));
    column->addWidget(flowOf(head, 8, 4));
    if (!data.archetypeDescription.isEmpty())
        column->addWidget(wrappedText(data.archetypeDescription, {12, 400, 0, 1.5}, &muted));
    return note;
}

QWidget *narrative(const QString &text)
{
    auto *box = new ToneBox({.fill = &narrativeBackground,
        .border = &narrativeBorder,
        .padding = {16, 16, 16, 16},
        .spacing = 10});
    box->setObjectName(QStringLiteral("quality-narrative"));
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconGlyph(stockIcon(61103), 16, &accent));
    head->addWidget(
        new StyledText(QStringLiteral("The Short Version"), {12.5, 700, -0.2}, &ink), 1);
    box->column()->addLayout(head);
    box->column()->addWidget(wrappedText(text, {13, 400, 0, 1.5}, &ink));
    return box;
}

QWidget *hardGate(const QString &reason)
{
    auto *box
        = new ToneBox({.fill = &negativeSurface, .border = &badEdge, .padding = {12, 12, 12, 12}});
    box->setObjectName(QStringLiteral("quality-hard-gate"));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Aligned to the top so that the icon stays beside the first line when the reason wraps.
    row->addWidget(new IconGlyph(stockIcon(983712), 16, &negative), 0, Qt::AlignTop);
    row->addWidget(wrappedText(reason, {12.5, 400, 0, 1.45}, &ink), 1);
    box->column()->addLayout(row);
    return box;
}

// One line of a pillar's detail: the label with a small meta line below it on the left, the value
// on the right. The left side takes all the stretch, and the value is capped at 110 px so that it
// cannot crowd out the label.
QWidget *subMetricRow(const QualitySubMetric &metric)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(8);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(wrappedText(metric.label, {11, 400}, &muted, 2));
    // Both parts are optional and joined only if present. A percentile of 71.6 is rounded to 72,
    // and a weight, held as a fraction, of 0.25 is multiplied by 100, which gives "72nd pctl · 25%
    // wt". With neither, no meta line is added.
    QStringList meta;
    if (metric.percentile)
        meta.append(
            quality::ordinal(qint64(std::round(*metric.percentile))) + QStringLiteral(" pctl"));
    if (metric.weightWithinPillar)
        meta.append(
            QStringLiteral("%1% wt").arg(qint64(std::round(*metric.weightWithinPillar * 100))));
    if (!meta.isEmpty())
        left->addWidget(new StyledText(meta.join(QStringLiteral(" · ")), {10, 400}, &muted));
    layout->addLayout(left, 1);
    auto *value = new StyledText(metric.displayValue, {11.5, 600}, &ink);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMaximumWidth(110);
    layout->addWidget(value);
    return row;
}

// One collected row, kept as text until it is known whether the section is needed. An empty hint
// drops the second line, and tone is a key that is matched when the row is drawn.
struct Diagnostic {
    QString label;
    QString value;
    QString hint;
    QString tone;
};

// Works in two passes: first it collects the rows that have a figure, then it builds widgets for
// them. If none is left it returns null, which gradedView() accepts, so the section vanishes with
// its heading instead of showing an empty box.
QWidget *diagnostics(const QualityData &data)
{
    QList<Diagnostic> rows;
    const auto add = [&rows](const QString &label, const QString &value, const QString &hint = {},
                         const QString &tone = {}) {
        // The figures arrive as display text, so a missing one is recognised by comparing it with
        // the shared placeholder.
        if (value != missingFigure())
            rows.append({label, value, hint, tone});
    };
    add(QStringLiteral("5-year average ROIC"), data.moat.roic5yDisplay);
    add(QStringLiteral("Cost-of-capital hurdle"), data.moat.hurdleRateDisplay);
    add(QStringLiteral("Moat spread (ROIC − hurdle)"), data.moat.moatSpreadDisplay,
        data.moat.rating, data.moat.statusTone);
    if (data.accruals.hasData())
        add(QStringLiteral("Sloan accruals"), data.accruals.ratioDisplay, data.accruals.label,
            data.accruals.statusTone);
    add(QStringLiteral("Interest coverage"), data.solvency.interestCoverageDisplay);
    add(QStringLiteral("Net debt / EBITDA"), data.solvency.netDebtToEbitdaDisplay);
    const QualitySectorBenchmark &sector = data.sectorBenchmark;
    if (!sector.sectorMedianDisplay.isEmpty()) {
        // A spread that is empty or "N/A" gives no hint, which avoids a line such as "N/A vs
        // median". A spread of "+4.2" gives "+4.2 vs median".
        const QString spread = sector.spreadVsMedianDisplay;
        add(sector.sector.isEmpty() ? QStringLiteral("Sector median score")
                                    : sector.sector + QStringLiteral(" median score"),
            sector.sectorMedianDisplay,
            spread.isEmpty() || spread == QLatin1String("N/A")
                ? QString()
                : spread + QStringLiteral(" vs median"));
    }
    if (rows.isEmpty())
        return nullptr;
    auto *box = new ToneBox({.fill = &surface, .padding = {14, 6, 14, 6}});
    box->setObjectName(QStringLiteral("quality-diagnostics"));
    box->column()->addWidget(cardHeading(QStringLiteral("Financial Health Diagnostics")));
    box->column()->addSpacing(10);
    for (int index = 0; index < rows.size(); ++index) {
        // Lines go between rows, so the first row has none above it.
        if (index > 0)
            box->column()->addWidget(new Hairline);
        const Diagnostic &row = rows[index];
        auto *layout = new QHBoxLayout;
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(12);
        auto *left = new QVBoxLayout;
        left->setSpacing(0);
        left->addWidget(wrappedText(row.label, {12, 400}, &ink, 2));
        if (!row.hint.isEmpty())
            left->addWidget(wrappedText(row.hint, {10.5, 400}, &muted, 2));
        layout->addLayout(left, 1);
        // Just these two tone keys change the colour. An empty or unknown key keeps the normal
        // ink.
        ColorGetter color = &ink;
        if (row.tone == QLatin1String("positive"))
            color = &positive;
        else if (row.tone == QLatin1String("negative"))
            color = &negative;
        auto *value = new StyledText(row.value, {12.5, 700}, color);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Only a value wider than the column wraps.
        if (value->naturalWidth() > 150)
            value->setMaxLines(2);
        // Minimum and maximum together fix the value's room. A value 90 px wide may not shrink
        // below 90, so the label beside it wraps first. One of 220 px is held at exactly 150 and
        // uses its two lines.
        value->setMinimumWidth(std::min(150, value->naturalWidth()));
        value->setMaximumWidth(150);
        layout->addWidget(value);
        box->column()->addLayout(layout);
    }
    return box;
}

// Stacks verdict badges, prose, findings and watch items, each with its own gap above, so an empty
// part leaves no hole. The caller checks hasContent() first, because the heading is added in any
// case.
QWidget *forensics(const QualityForensics &audit)
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("quality-forensics"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<QWidget *> head {cardHeading(QStringLiteral("Forensic Integrity & Governance Audit"))};
    if (audit.isModelDerived())
        head.append(new ToneBadge(QStringLiteral("MODEL-DERIVED"), quality::toneNone(), 10));
    column->addWidget(flowOf(head, 8, 4));
    QList<QWidget *> verdicts;
    // The raw verdict key goes to both helpers, since verdictTone() matches lower-case keys with
    // underscores and would not know the display form. A legal verdict of "low_risk" becomes
    // "RISK: LOW RISK" in the elite tone. Empty verdicts get no badge.
    for (const auto &[prefix, verdict] :
        {std::pair {QStringLiteral("AUDIT: "), audit.accountingIntegrityVerdict},
            std::pair {QStringLiteral("GOVERNANCE: "), audit.governanceAlignmentVerdict},
            std::pair {QStringLiteral("RISK: "), audit.concentrationLegalVerdict}}) {
        if (!verdict.isEmpty())
            verdicts.append(new ToneBadge(
                prefix + quality::verdictDisplay(verdict), quality::verdictTone(verdict), 10));
    }
    if (!verdicts.isEmpty()) {
        column->addSpacing(10);
        column->addWidget(flowOf(verdicts, 6, 6));
    }
    if (!audit.thesisProse.isEmpty()) {
        column->addSpacing(10);
        column->addWidget(wrappedText(audit.thesisProse, {12.5, 400, 0, 1.5}, &ink));
    }
    if (!audit.findings.isEmpty())
        column->addSpacing(10);
    // Each finding gets its own box. The label is always shown, while status, summary and source
    // are added only if filled. The 8 px after each box also separates the last one from the watch
    // items.
    for (const QualityForensicFinding &finding : audit.findings) {
        auto *box = new ToneBox({.fill = &paper, .padding = {12, 12, 12, 12}, .spacing = 4});
        QList<QWidget *> title {wrappedText(finding.label, {12, 700}, &ink, 2)};
        if (!finding.status.isEmpty())
            title.append(new ToneBadge(
                quality::verdictDisplay(finding.status), quality::verdictTone(finding.status), 10));
        box->column()->addWidget(flowOf(title, 8, 4));
        if (!finding.summary.isEmpty())
            box->column()->addWidget(wrappedText(finding.summary, {11.5, 400, 0, 1.45}, &muted));
        if (!finding.evidenceSource.isEmpty())
            box->column()->addWidget(wrappedText(
                QStringLiteral("Source: ") + finding.evidenceSource, {10.5, 400}, &muted, 3));
        column->addWidget(box);
        column->addSpacing(8);
    }
    if (!audit.redFlags.isEmpty()) {
        column->addWidget(
            new StyledText(QStringLiteral("Active watch items"), {12, 700}, &negative));
        column->addSpacing(4);
        for (const QString &flag : audit.redFlags) {
            column->addWidget(wrappedText(QStringLiteral("•  ") + flag, {12, 400, 0, 1.45}, &ink));
            column->addSpacing(3);
        }
    }
    return section;
}

// Expects a list that is not empty, since the heading is added regardless; gradedView() checks
// this.
QWidget *dataNotes(const QStringList &issues)
{
    auto *box = new ToneBox({.fill = &paper, .padding = {12, 12, 12, 12}});
    box->setObjectName(QStringLiteral("quality-data-notes"));
    box->column()->addWidget(new StyledText(QStringLiteral("Data notes"), {11, 700, 0.5}, &muted));
    box->column()->addSpacing(4);
    for (const QString &issue : issues) {
        box->column()->addSpacing(2);
        box->column()->addWidget(
            wrappedText(QStringLiteral("•  ") + issue, {11.5, 400, 0, 1.45}, &muted));
    }
    return box;
}

} // namespace

// Builds the heading with its toggle and the table below. The open state is read from the
// controller once per build and not kept in a widget, so it survives the card being replaced on a
// resize or a new answer.
QWidget *OrvexQualityCard::pillars(const QualityData &data)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool open = _quality->showSubMetrics();
    auto *toggle = new KitButton(KitButton::Kind::text,
        open ? QStringLiteral("Hide Sub-metrics") : QStringLiteral("Show Sub-metrics"));
    toggle->setObjectName(QStringLiteral("quality-submetrics-toggle"));
    toggle->setGlyph(open ? 0xE5CE : 0xE5CF, 16);
    connect(toggle, &QAbstractButton::clicked, _quality, &OrvexQualityController::toggleSubMetrics);
    auto *head = new QHBoxLayout;
    // The heading names six pillars only when exactly six arrived, so a shorter or longer list is
    // not mislabelled.
    head->addWidget(
        cardHeading(data.pillars.size() == 6 ? QStringLiteral("Six-Pillar Quality Breakdown")
                                             : QStringLiteral("Pillar Breakdown")),
        1);
    head->addWidget(toggle);
    column->addLayout(head);
    column->addSpacing(10);
    // The table is replaced by a note when there are no pillars. The heading and the toggle are
    // already in place by then and stay visible.
    if (data.pillars.isEmpty()) {
        auto *box = new ToneBox({.fill = &paper, .padding = {14, 14, 14, 14}});
        box->column()->addWidget(
            wrappedText(QStringLiteral("The payload carried no pillar breakdown for this company."),
                {12.5, 400}, &muted));
        column->addWidget(box);
        return section;
    }
    const QList<CompactColumn> columns {{QStringLiteral("Pillar"), std::nullopt, 3},
        {QStringLiteral("Weight"), 44, 1, true}, {QStringLiteral("Score"), std::nullopt, 2},
        {QStringLiteral("Grade"), 40, 1, true}};
    QList<CompactTableRow> rows;
    for (const QualityPillar &pillar : data.pillars) {
        const CardTone tone = quality::letterTone(pillar.letter);
        StyledText *name = CompactTable::text(pillar.label, {.strong = true});
        // The note has no column of its own and can be read only as a tooltip on the pillar's
        // name.
        if (!pillar.note.isEmpty())
            name->setToolTip(pillar.note);
        // The column is already headed "Weight", so a label of "20% wt" is cut to "20%". remove()
        // edits in place, hence the copy.
        const QString weight = QString(pillar.weightLabel()).remove(QStringLiteral(" wt"));
        // The cast gives both branches the common type QWidget pointer, which the conditional
        // operator needs. A pillar without a score shows the placeholder rather than an empty bar,
        // which could be read as zero.
        QWidget *score = pillar.score
            ? static_cast<QWidget *>(new CompactScoreBar(pillar.score, tone.text))
            : CompactTable::text(missingFigure());
        // Stays null when the sub-metrics are hidden or the pillar has none, so the row has no
        // detail part. The left margin of 16 indents the lines under their pillar.
        QWidget *detail = nullptr;
        if (open && !pillar.subMetrics.isEmpty()) {
            detail = new QWidget;
            auto *lines = new QVBoxLayout(detail);
            lines->setContentsMargins(16, 4, 10, 4);
            lines->setSpacing(0);
            for (const QualitySubMetric &metric : pillar.subMetrics)
                lines->addWidget(subMetricRow(metric));
        }
        rows.append({{name,
                         CompactTable::text(weight.isEmpty() ? missingFigure() : weight,
                             {.color = &muted, .numeric = true}),
                         score,
                         new CompactTag(pillar.letter.isEmpty() ? missingFigure() : pillar.letter,
                             tone.text, tone.background)},
            QStringLiteral("quality-pillar-") + pillar.key, {}, detail});
    }
    auto *box = new ToneBox({.fill = &surface, .radius = 3, .padding = {1, 1, 1, 1}});
    box->setObjectName(QStringLiteral("quality-pillar-table"));
    box->column()->addWidget(new CompactTable(columns, rows));
    column->addWidget(box);
    return section;
}

// Puts the sections in reading order: headline tiles first, then the reason for a hard gate, if
// any, so that it is seen before the explanations and detail that follow. The width matters only
// for the tiles; the other sections adapt through their layouts.
QWidget *OrvexQualityCard::gradedView(const QualityData &data, int width)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool hasArchetype
        = !data.archetypeLabel.isEmpty() || !data.archetypeDescription.isEmpty();
    // Skips null sections and puts the gap before a section, not after it. The first one therefore
    // starts flush at the top and nothing trails at the end, whichever sections are left out.
    const auto add = [column](QWidget *section, int gap = 16) {
        if (!section)
            return;
        if (column->count() > 0)
            column->addSpacing(gap);
        column->addWidget(section);
    };
    // An ungradable company leaves early, so no score, pillar or diagnostic can appear beside the
    // statement that it is not graded. The archetype does not depend on a grade and is still
    // shown.
    if (data.isUngradable) {
        view->setObjectName(QStringLiteral("quality-ungradable"));
        auto *box = new ToneBox({.fill = &paper, .padding = {16, 16, 16, 16}});
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconGlyph(stockIcon(61403), 16, &muted), 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(6);
        text->addWidget(wrappedText(QStringLiteral("%1 is not graded by OrvexQuality")
                                        .arg(_quality->symbol().trimmed().toUpper()),
            {13.5, 700}, &ink, 2));
        text->addWidget(wrappedText(data.ungradableReason.isEmpty()
                ? QStringLiteral("The analysis gave no reason for leaving this company ungraded.")
                : data.ungradableReason,
            {12.5, 400, 0, 1.5}, &muted));
        row->addLayout(text, 1);
        box->column()->addLayout(row);
        add(box);
        if (hasArchetype)
            add(archetypeNote(data));
        return view;
    }
    view->setObjectName(QStringLiteral("quality-graded"));
    add(tiles(data, tileColumns(width)));
    if (!data.autoFailReason.isEmpty())
        add(hardGate(data.autoFailReason));
    if (hasArchetype)
        add(archetypeNote(data));
    if (!data.narrative.isEmpty())
        add(narrative(data.narrative));
    add(pillars(data));
    // Added without a check here because it returns null when it has no rows.
    add(diagnostics(data));
    if (data.forensics && data.forensics->hasContent())
        add(forensics(*data.forensics));
    if (!data.dataQualityIssues.isEmpty())
        add(dataNotes(data.dataQualityIssues));
    if (!data.modelVersion.isEmpty())
        add(new StyledText(
                QStringLiteral("OrvexQuality model ") + data.modelVersion, {10.5, 400}, &muted),
            14);
    return view;
}

} // namespace orvex
