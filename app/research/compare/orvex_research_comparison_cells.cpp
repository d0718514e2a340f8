/*
 * Turns a pair of compared runs into widgets: one cell per run and section, plus a box that states
 * whether the two are like for like. The section title drives a cell: it decides whether the
 * content comes from the run itself or from its published report, and which report field is read.
 * A run with no published report gets a sentence saying so in the sections that need one. No run
 * data is kept here between calls, and user clicks leave through the handlers in the services,
 * which may be empty.
 */
#include "app/research/compare/orvex_research_comparison_cells.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/compare/orvex_research_comparison_sides.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_verdict.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Fixed so that the values line up in one column, although each line has its own row layout.
constexpr int kConfigLabelWidth = 120;

// These titles are shown to the user and also serve as keys: sourceOf() and sectionContent() pick
// the content by comparing against them, and they become part of the cell object names.
const QString kRecommendation = QStringLiteral("Recommendation");
const QString kMemo = QStringLiteral("Executive memo");
const QString kBase = QStringLiteral("Base thesis");
const QString kBull = QStringLiteral("Bull case");
const QString kBear = QStringLiteral("Bear case");
const QString kRisks = QStringLiteral("Risks");
const QString kChangeView = QStringLiteral("What would change the view");
const QString kConfiguration = QStringLiteral("Configuration and cost");

// What a section reads from a published report, and the noun it names when there is none.
struct SectionSource {
    const char *key;
    const char *noun;
    const char *emptyList; // set for the sections that show a list
};

SectionSource sourceOf(const QString &title)
{
    if (title == kMemo)
        return {"executive_summary", "memo", nullptr};
    if (title == kBase)
        return {"base_thesis", "thesis", nullptr};
    if (title == kBull)
        return {"bull_thesis", "bull case", nullptr};
    if (title == kBear)
        return {"bear_thesis", "bear case", nullptr};
    if (title == kRisks)
        return {"risks", "report", "No risks were listed."};
    if (title == kChangeView)
        return {"invalidation_criteria", "report", "No criteria were recorded."};
    // Meant for the recommendation, which has a noun but no report field. Its null key must not
    // reach reportContent(), so sectionContent() answers that title before it gets there; titles
    // passed in have to come from the section list.
    return {nullptr, "recommendation", nullptr};
}

OrvexResearchProseContext proseContextFor(
    const QString &runId, const OrvexResearchComparisonServices &services)
{
    // The handler and the run id are copied into the closure, because a reference is opened after
    // this call has returned. Calling an empty std::function would throw, so it is tested first.
    return {services.clock,
        [open = services.onOpenEvidence, runId](const QString &reference) {
            if (open)
                open(runId, reference);
        },
        {}, services.markdown};
}

QWidget *recommendation(const OrvexResearchRunView &run)
{
    const OrvexResearchVerdict verdict = orvexResearchVerdictFor(run);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(builderText(verdict.label, {14, 800}, &ink));
    column->addWidget(builderText(verdict.explanation, {12.5}, &muted));
    return box;
}

QWidget *configuration(
    const OrvexResearchRunView &run, const OrvexResearchComparisonServices &services)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    for (const auto &[label, value] : orvexResearchComparisonConfigLines(run)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *name = builderText(label, {12}, &muted);
        name->setFixedWidth(kConfigLabelWidth);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(selectableBuilderText(value, {12.5}, &ink), 1, Qt::AlignTop);
        column->addLayout(row);
    }
    auto *open = new KitButton(KitButton::Kind::text, QStringLiteral("Open this run"));
    open->setObjectName(QStringLiteral("orvex-research-compare-open-") + run.id);
    // Captures copies of the handler and the id, not references to run and services, since the
    // click comes when both may be gone.
    QObject::connect(
        open, &QAbstractButton::clicked, open, [onOpenRun = services.onOpenRun, runId = run.id] {
            if (onOpenRun)
                onOpenRun(runId);
        });
    column->addWidget(open, 0, Qt::AlignLeft);
    return box;
}

QWidget *reportContent(const OrvexResearchComparedRun &side, const json::Object &payload,
    const SectionSource &source, const OrvexResearchComparisonServices &services)
{
    const OrvexResearchProseContext context = proseContextFor(side.run.id, services);
    // A set emptyList marks a list section. An empty result then shows that section's own
    // sentence, such as "No risks were listed.", while a prose section goes on to the string
    // lookup below.
    if (source.emptyList) {
        const QStringList items = orvexResearchStringListFromMap(payload, source.key);
        if (items.isEmpty())
            return builderText(QString::fromUtf8(source.emptyList), {12.5}, &muted);
        return new OrvexResearchBulletList(items, payload, context);
    }
    // A missing field, a value that is not a string and a string of blanks all give an empty text,
    // and so the same "Not recorded" line. The type test comes before get_string(), which needs a
    // string.
    const json::Value *value = json::find(payload, source.key);
    const QString text
        = value && value->is_string() ? json::toQString(value->get_string()).trimmed() : QString();
    if (text.isEmpty())
        return builderText(QStringLiteral("Not recorded in the report."), {12.5}, &muted);
    return new OrvexResearchProse(text, payload, context);
}

QWidget *sectionContent(const OrvexResearchComparedRun &side, const QString &title,
    const OrvexResearchComparisonServices &services)
{
    // Configuration is answered first because it needs no report, so it also shows for a run that
    // published nothing.
    if (title == kConfiguration)
        return configuration(side.run, services);
    const SectionSource source = sourceOf(title);
    const std::optional<json::Object> published = orvexResearchPublishedSide(side);
    // Checked before the recommendation too, so a run without a published report shows no verdict.
    // The noun completes the sentence: for the bull case it ends ", so there is no bull case to
    // compare."
    if (!published) {
        TextStyle italic {12.5};
        italic.italic = true;
        StyledText *missing = builderText(orvexResearchNoPublishedReason(side.run.status)
                + QStringLiteral(", so there is no ") + QString::fromUtf8(source.noun)
                + QStringLiteral(" to compare."),
            italic, &muted);
        missing->setObjectName(QStringLiteral("orvex-research-compare-incomplete-") + side.run.id);
        return missing;
    }
    if (title == kRecommendation)
        return recommendation(side.run);
    return reportContent(side, *published, source, services);
}

QWidget *badge(const QString &severity)
{
    // The exact text "incompatible" gets the error look; any other severity, an empty one
    // included, is shown as a notice.
    const bool incompatible = severity == u"incompatible";
    auto *box = new TintedBox(incompatible ? TintedBox::Look {&errorSurface, 1, &errorBorder, 1, 4}
                                           : TintedBox::Look {&surface, 1, &lineStrong, 1, 4});
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(
        new StyledText(incompatible ? QStringLiteral("Incompatible") : QStringLiteral("Notice"),
            {11, 600}, incompatible ? &negative : &muted));
    return box;
}

QWidget *differenceRow(const OrvexResearchComparisonDifference &difference)
{
    auto *rowBox = new QWidget;
    rowBox->setObjectName(
        QStringLiteral("orvex-research-compare-difference-") + difference.dimension);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch under the badge keeps it level with the first line when the texts beside it
    // wrap.
    auto *badgeColumn = new QVBoxLayout;
    badgeColumn->setContentsMargins(0, 2, 0, 0);
    badgeColumn->addWidget(badge(difference.severity));
    badgeColumn->addStretch(1);
    row->addLayout(badgeColumn);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(selectableBuilderText(difference.message, {12.5}, &ink));
    // An empty value becomes a dash so that its side is not left blank: an empty left and a right
    // of "6" give "Run A: — · Run B: 6".
    const auto shown
        = [](const QString &value) { return value.isEmpty() ? QStringLiteral("—") : value; };
    texts->addWidget(selectableBuilderText(QStringLiteral("Run A: ") + shown(difference.left)
            + QStringLiteral(" · Run B: ") + shown(difference.right),
        {12}, &muted));
    row->addLayout(texts, 1);
    return rowBox;
}

} // namespace

const QStringList &orvexResearchComparisonSections()
{
    static const QStringList sections {
        kRecommendation, kMemo, kBase, kBull, kBear, kRisks, kChangeView, kConfiguration};
    return sections;
}

QWidget *orvexResearchComparisonCell(const OrvexResearchComparedRun &side, char letter,
    const QString &title, const OrvexResearchComparisonServices &services)
{
    // A letter other than 'a' is labelled Run B, while the object name takes the letter as given:
    // 'b' with "Risks" makes "orvex-research-compare-cell-b-Risks".
    const QString run = letter == 'a' ? QStringLiteral("Run A") : QStringLiteral("Run B");
    auto *cell = new TintedBox({&surface, 1, &line, 1, 4});
    cell->setObjectName(
        QStringLiteral("orvex-research-compare-cell-") + QLatin1Char(letter) + u'-' + title);
    cell->setAccessibleName(run + QStringLiteral(": ") + title);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    column->addWidget(
        builderText(run + QStringLiteral(" · ") + side.run.symbol, {11.5, 600}, &muted));
    column->addWidget(sectionContent(side, title, services));
    // Takes up spare height, so the content stays at the top when the cell is taller than it
    // needs.
    column->addStretch(1);
    return cell;
}

QWidget *orvexResearchCompatibilityBox(const OrvexResearchComparisonCompatibility &compatibility)
{
    // Heading and colours follow this flag alone. It is not derived from the differences, so a
    // like-for-like pair can still list some below.
    const bool like = compatibility.likeForLike;
    auto *box = new TintedBox(like ? TintedBox::Look {&positiveSurface, 1, &positive, 0.5, 4}
                                   : TintedBox::Look {&warningSurface, 1, &warningBorder, 1, 4});
    box->setObjectName(QStringLiteral("orvex-research-compare-")
        + (like ? QStringLiteral("like-for-like") : QStringLiteral("not-comparable")));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    column->addWidget(builderText(like ? QStringLiteral("Like-for-like comparison")
                                       : QStringLiteral("Not a like-for-like comparison"),
        {14, 700}, &ink));
    column->addSpacing(4);
    column->addWidget(builderText(like
            ? QStringLiteral("Both runs share the settings the server checks, so their views can "
                             "be read side by side. Neither is ranked.")
            : QStringLiteral("The server found differences that make these runs not directly "
                             "comparable. They are shown side by side and not ranked."),
        {12.5, 400, 0, 1.4}, &ink));
    for (const OrvexResearchComparisonDifference &difference : compatibility.differences) {
        column->addSpacing(10);
        column->addWidget(differenceRow(difference));
    }
    return box;
}

} // namespace orvex
