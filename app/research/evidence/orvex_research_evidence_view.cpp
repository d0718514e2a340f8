/*
 * Turns one loaded evidence item, or the status of a failed or running load, into widgets. The
 * item view is built top to bottom in its constructor: frozen notice, source facts, dates,
 * coverage, the cited value if a pointer came with it, then the snapshot rows. Wording that
 * depends on the record is worked out by plain functions, and small builders wrap the result in
 * labels and boxes. Nothing is refreshed later, so a different item, pointer or status needs a new
 * widget. Clicks leave through the callbacks handed to the constructors.
 */
#include "app/research/evidence/orvex_research_evidence_view.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/evidence/orvex_research_evidence_facts.h"
#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

using Status = OrvexResearchEvidenceLoadStatus;

// The frozen checks dialog passes the same code point to its external links, so a change here
// should be made there too for both to keep one icon.
constexpr char32_t kOpenInNewGlyph = 0xE89E;

// An empty pointer cites the item as a whole, which is different from having no pointer. It gets
// words of its own, as the sentences built around it would otherwise show a gap.
QString shownPointer(const QString &pointer)
{
    return pointer.isEmpty() ? QStringLiteral("(whole item)") : pointer;
}

StyledText *evidenceHeading(const QString &text)
{
    auto *heading = new StyledText(text, {13, 600}, &ink);
    heading->setContentsMargins(0, 6, 0, 0);
    return heading;
}

// A label over its selectable value; `missing` values read in italics.
QWidget *evidenceFactRow(const QString &label, const QString &value, bool missing)
{
    // Created without a parent: the layout it is added to hands it to the view, which then deletes
    // it. The other builders here that return a widget work the same way.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *name = new StyledText(label, {12, 500}, &muted);
    name->setMaxLines(2);
    // One fixed width for every label lines the values up in a column across separate rows, each
    // of which has its own layout. Longer labels get a second line instead of pushing the value
    // aside.
    name->setFixedWidth(190);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(selectableBuilderText(value, {12.5, 400, 0, 0, missing}, &ink), 1);
    return row;
}

// The date of the freeze comes from orvexResearchFrozenLabel; the sentence under it depends only
// on the input mode of the run. In saved mode the note about reuse goes in front, so the reader
// learns of the earlier capture before reading what "this run gathered" means.
QWidget *frozenBox(const OrvexResearchEvidenceResult &item, OrvexResearchInputMode inputMode)
{
    auto *box = new TintedBox({&faintTeal, 1, &accent, 0.35, 6});
    box->setObjectName(QStringLiteral("orvex-research-evidence-frozen"));
    auto *column = orvexResearchEvidenceColumn(box, 4);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(builderText(orvexResearchFrozenLabel(item), {13, 700}, &ink));
    QString sentence = QStringLiteral(
        "These values were frozen when this run gathered them and do not change if live data "
        "later does.");
    if (inputMode == OrvexResearchInputMode::saved)
        sentence.prepend(QStringLiteral("This run reused inputs saved from an earlier capture. "));
    column->addWidget(builderText(sentence, {12.5, 400, 0, 1.35}, &ink));
    return box;
}

// Shows just the host, cut with an ellipsis at 420 pixels, so a long address cannot stretch the
// column. The full address stays available in the tooltip and is what a click passes on.
QWidget *sourceButton(const QString &address, const OrvexResearchOpenSource &onOpenSource)
{
    const QString host = QUrl(address).host();
    auto *button = new KitButton(KitButton::Kind::text,
        QFontMetrics(textFont({12.5, 500})).elidedText(host, Qt::ElideRight, 420));
    button->setObjectName(QStringLiteral("orvex-research-evidence-source-url"));
    button->setGlyph(kOpenInNewGlyph, 16);
    button->setToolTip(address);
    // Both values are captured by copy because the click comes long after this function and the
    // view's constructor have returned. An empty callback makes the click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [onOpenSource, address] {
        if (onOpenSource)
            onOpenSource(address);
    });
    return button;
}

// A reported reason is shown whatever the coverage is. Without one, coverage that needs attention
// says so openly, giving "<label>: no reason was reported", while coverage that needs none shows
// its bare label. Weight and colour follow needsAttention alone, not the presence of a reason.
QWidget *coverageLine(const OrvexResearchEvidenceResult &item)
{
    const OrvexResearchCoverageDescription coverage
        = describeOrvexResearchCoverage(item.coverage, item.coverageReason);
    QString text = coverage.label;
    if (coverage.reason)
        text += QStringLiteral(": ") + *coverage.reason;
    else if (coverage.needsAttention)
        text += QStringLiteral(": no reason was reported");
    auto *line = selectableBuilderText(text, {12.5, coverage.needsAttention ? 600 : 400},
        coverage.needsAttention ? &warningAmber : &ink);
    line->setObjectName(QStringLiteral("orvex-research-evidence-coverage"));
    return line;
}

// The missing flag picks the box colours, the text colour and the object name together, so a
// pointer that leads nowhere cannot look like a found value. Code that finds the text by name has
// to look for both names.
QWidget *citedValueBox(const json::Object &snapshot, const QString &pointer)
{
    const OrvexResearchCitedValueText cited = orvexResearchCitedValueText(snapshot, pointer);
    auto *box = new TintedBox(cited.missing ? TintedBox::Look {&warningSurface, 1, &warningBorder}
                                            : TintedBox::Look {&surface, 1, &lineStrong});
    auto *column = orvexResearchEvidenceColumn(box, 0);
    column->setContentsMargins(12, 8, 12, 8);
    auto *text
        = selectableBuilderText(cited.text, {12.5, 500}, cited.missing ? &warningAmber : &ink);
    text->setObjectName(cited.missing ? QStringLiteral("orvex-research-evidence-cited-missing")
                                      : QStringLiteral("orvex-research-evidence-cited"));
    column->addWidget(text);
    return box;
}

struct StateTexts {
    QString title;
    QString body;
};

// Loading has no texts here; the state view returns before asking for them.
StateTexts stateTexts(Status status)
{
    switch (status) {
    case Status::invalidId:
        return {QStringLiteral("Source reference not valid"),
            QStringLiteral("This citation does not name a valid source for this research.")};
    case Status::notFound:
        return {QStringLiteral("Source not found"),
            QStringLiteral("This source is unavailable for your account or does not belong to "
                           "this research.")};
    case Status::forbidden:
        return {QStringLiteral("Source not available"),
            QStringLiteral("Your account cannot open this source.")};
    case Status::signedOut:
        return {QStringLiteral("Sign in to open this source"),
            QStringLiteral("Research sources are private to your account.")};
    case Status::foreignRun:
        return {QStringLiteral("Source belongs to another run"),
            QStringLiteral(
                "The returned record is not part of this research, so it is not shown.")};
    case Status::unsupportedVersion:
        return {QStringLiteral("Source format not supported"),
            QStringLiteral("This saved source uses a format this app cannot read. Other sources "
                           "remain available.")};
    // Takes unavailable and any status added later, so a new status that needs its own wording
    // must get a case above or it will read as a failed load.
    default:
        return {QStringLiteral("Source could not be loaded"),
            QStringLiteral("Try loading it again. Your saved research is unchanged.")};
    }
}

} // namespace

// The layout is installed on the widget at once, so the widget must not have a layout yet. Callers
// that want margins set them afterwards, overriding the zeros set here.
QVBoxLayout *orvexResearchEvidenceColumn(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// There are three outcomes: a pointer that resolves to nothing gives a sentence marked missing, a
// filled object or array is only referred to, and anything else is quoted in the sentence. Only
// the first sets the flag; a value that is present but null still counts as found.
OrvexResearchCitedValueText orvexResearchCitedValueText(
    const json::Object &snapshot, const QString &pointer)
{
    const QString shown = shownPointer(pointer);
    const std::optional<json::Value> value = lookupOrvexResearchPointer(snapshot, pointer);
    if (!value)
        return {QStringLiteral("The cited location %1 is not present in this frozen snapshot, so "
                               "the cited value cannot be shown.")
                    .arg(shown),
            true};
    // Empty objects and arrays are let through to the code below, since they have no inner rows to
    // point the reader to. They are worded like a single value.
    if ((value->is_object() && !value->get_object().empty())
        || (value->is_array() && !value->get_array().empty()))
        return {QStringLiteral("Cited location %1: a group of values, shown in the frozen "
                               "snapshot below")
                    .arg(shown),
            false};
    const OrvexResearchSnapshotRow row = orvexResearchSnapshotValueRow(pointer, *value);
    // Both texts go into one arg call, which fills the places in a single pass. With two chained
    // calls, a pointer that itself contains "%2" would be filled with the value.
    QString text = QStringLiteral("Cited location %1: %2").arg(shown, row.text);
    if (row.shortened)
        text += QStringLiteral(" … (shortened)");
    return {text, false};
}

// The item must not be null, as it is dereferenced straight away. It is read only while the view
// is being built and no reference to it is kept, so the view does not extend its lifetime.
OrvexResearchEvidenceView::OrvexResearchEvidenceView(
    std::shared_ptr<const OrvexResearchEvidenceResult> item, OrvexResearchInputMode inputMode,
    std::optional<QString> pointer, OrvexResearchOpenSource onOpenSource, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orvex-research-evidence-") + item->id);
    auto *column = orvexResearchEvidenceColumn(this, 8);
    column->addWidget(frozenBox(*item, inputMode));

    column->addWidget(evidenceHeading(QStringLiteral("Source")));
    const QString notRecorded = QStringLiteral("Not recorded");
    column->addWidget(evidenceFactRow(
        QStringLiteral("Source"), item->toolName.isEmpty() ? notRecorded : item->toolName, false));
    column->addWidget(evidenceFactRow(QStringLiteral("Source item"),
        item->sourceItemId.value_or(notRecorded), !item->sourceItemId));
    column->addWidget(evidenceFactRow(
        QStringLiteral("Data type"), orvexResearchCapabilityLabel(item->capability), false));
    column->addWidget(
        evidenceFactRow(QStringLiteral("Units"), orvexResearchUnitLine(*item), false));
    column->addWidget(evidenceFactRow(QStringLiteral("Evidence ID"), item->id, false));
    // Only the first 24 characters are shown, so this row is a hint for comparing by eye and not
    // the full hash. A shorter hash appears whole.
    const QString hash = item->contentHash.isEmpty() ? notRecorded : item->contentHash.left(24);
    column->addWidget(evidenceFactRow(QStringLiteral("Content hash"), hash, false));
    if (const auto address = orvexResearchEvidenceSourceUrl(*item))
        column->addWidget(sourceButton(*address, onOpenSource), 0, Qt::AlignLeft);

    column->addWidget(evidenceHeading(QStringLiteral("Dates")));
    for (const OrvexResearchDateFact &fact : describeOrvexResearchEvidenceDates(*item))
        column->addWidget(evidenceFactRow(fact.label, fact.text, !fact.known));

    column->addWidget(evidenceHeading(QStringLiteral("Coverage and freshness")));
    column->addWidget(coverageLine(*item));

    // Tests whether a pointer was given, not whether it has text: an empty one still gets this
    // section and cites the whole item.
    if (pointer) {
        column->addWidget(evidenceHeading(QStringLiteral("Cited value")));
        column->addWidget(citedValueBox(item->payload, *pointer));
    }

    column->addWidget(evidenceHeading(QStringLiteral("Frozen snapshot")));
    OrvexResearchSnapshotRows rows = flattenOrvexResearchSnapshot(item->payload);
    if (rows.rows.isEmpty()) {
        column->addWidget(builderText(
            QStringLiteral("This evidence item has no recorded values."), {12.5, 400}, &muted));
    } else {
        // Moves out the row list but leaves rows.omitted intact for the check below. With no rows
        // this line is not reached and snapshot() stays null, so callers have to test it.
        _snapshot = new OrvexResearchSnapshotList(std::move(rows.rows), pointer);
        column->addWidget(_snapshot);
    }
    // Stands outside the branch above because the count concerns rows left out of the list,
    // whichever way the list itself was shown. One omitted row reads "1 more recorded value is not
    // shown."
    if (rows.omitted > 0) {
        const QString sentence = rows.omitted == 1
            ? QStringLiteral("%1 more recorded value is not shown.")
            : QStringLiteral("%1 more recorded values are not shown.");
        auto *omitted = builderText(sentence.arg(rows.omitted), {12, 400, 0, 0, true}, &muted);
        omitted->setObjectName(QStringLiteral("orvex-research-evidence-omitted"));
        column->addWidget(omitted);
    }
}

// The status name becomes part of the box's object name, so renaming a status also changes the
// name by which the box is found.
OrvexResearchEvidenceStateView::OrvexResearchEvidenceStateView(
    OrvexResearchEvidenceLoadStatus status, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = orvexResearchEvidenceColumn(this, 0);
    auto *box = new TintedBox({&surface, 1, &line});
    box->setObjectName(QStringLiteral("orvex-research-evidence-state-")
        + orvexResearchEvidenceLoadStatusName(status));
    outer->addWidget(box);
    auto *column = orvexResearchEvidenceColumn(box, 6);
    column->setContentsMargins(16, 16, 16, 16);
    // A running load shows just the centred ring. Returning here keeps it clear of the failure
    // texts and the retry button below.
    if (status == Status::loading) {
        column->setAlignment(Qt::AlignCenter);
        column->addWidget(new ProgressRing(24, 2.5, &accent), 0, Qt::AlignCenter);
        return;
    }
    const StateTexts texts = stateTexts(status);
    column->addWidget(builderText(texts.title, {14, 700}, &ink));
    column->addWidget(builderText(texts.body, {12.5, 400, 0, 1.35}, &muted));
    // Retry is offered for these two states alone; the others show their text without a button.
    // The click only calls back, so whoever owns this view has to start the request and replace
    // the box.
    if (status == Status::unavailable || status == Status::notFound) {
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Try again"));
        retry->setObjectName(QStringLiteral("orvex-research-evidence-retry"));
        connect(retry, &QAbstractButton::clicked, this, [onRetry] {
            if (onRetry)
                onRetry();
        });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
}

} // namespace orvex

#include "moc_orvex_research_evidence_view.cpp"
