/*
 * Turns one evidence quality into a column of widgets, and discards and builds that column again
 * whenever an input changes. The constructor, setQuality and the reasons toggle store their new
 * state first and then call rebuild, which reads the stored quality, the reassessing flag and the
 * expanded flag. The free functions at the top build the parts that need only the quality, while
 * reasonBlock and reassessButton are methods because their buttons reach the stored actions.
 * Object names are set on the parts so that they can be found from outside.
 */
#include "app/research/evidence/orvex_research_quality_card.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/shared/card_tone.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kRefreshGlyph = 0xE5D5;
// One fixed width for the tiles, so that they line up in columns when the flow layout wraps them
// onto further rows.
constexpr int kDimensionWidth = 155;

// Returns a function that yields the color, not a color, because builderText takes a getter such
// as &muted or &ink.
ColorGetter gradeColor(OrvexResearchEvidenceGrade grade)
{
    switch (grade) {
    case OrvexResearchEvidenceGrade::verified:
        return &positive;
    case OrvexResearchEvidenceGrade::qualified:
        return &warningAmber;
    case OrvexResearchEvidenceGrade::insufficient:
        return &negative;
    case OrvexResearchEvidenceGrade::unverified:
        // Leaves the switch instead of returning, so that an unverified grade and a value outside
        // the enum both end at the muted color below.
        break;
    }
    return &muted;
}

// A function and not a constant, because the badge's CardTone is filled with addresses of color
// functions; the tint is worked out from negative() at each call.
QColor blockingTint()
{
    return withAlpha(negative(), 0.12);
}

QColor qualifyingTint()
{
    return withAlpha(warningAmber(), 0.12);
}

QString subtitleOf(const OrvexResearchEvidenceQuality &quality)
{
    // This test has to come first: the cutoff is dereferenced below without a check of its own,
    // which relies on a valid quality having one.
    if (!quality.isValid())
        return QStringLiteral("This saved report has no valid structured source assessment. "
                              "Legacy prose cannot establish verification.");
    return QStringLiteral("Assessed at frozen cutoff ")
        + quality.cutoff()->toUTC().toString(Qt::ISODateWithMs)
        + QStringLiteral(" • source evidence quality");
}

// Builds one tile with the label above the counts. With 3 verified, 5 expected and 4 observed the
// second line reads "3 / 5 verified; 4 available".
QWidget *dimensionTile(const OrvexResearchEvidenceDimensionCounts &dimension)
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("quality-dimension-") + dimension.key);
    tile->setFixedWidth(kDimensionWidth);
    QVBoxLayout *column = builderColumn(tile, 2);
    // Starts as the raw key, so a dimension that is not in the known table still gets a readable
    // tile instead of an empty label.
    QString label = dimension.key;
    for (const auto &known : kOrvexResearchEvidenceDimensions) {
        if (dimension.key == QLatin1String(known.key))
            label = QString::fromLatin1(known.label);
    }
    column->addWidget(builderText(label, {11}, &muted));
    const OrvexResearchEvidenceCounts &counts = dimension.counts;
    column->addWidget(builderText(QStringLiteral("%1 / %2 verified; %3 available")
                                      .arg(counts.verified)
                                      .arg(counts.expected)
                                      .arg(counts.observed),
        {12}, &ink));
    return tile;
}

QWidget *dimensionsRow(const QList<OrvexResearchEvidenceDimensionCounts> &dimensions)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("quality-dimensions"));
    // The flow layout moves tiles that do not fit the card's width onto a new row, 16 apart across
    // and 8 down.
    auto *flow = new FlowLayout(row, 16, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &dimension : dimensions)
        flow->addWidget(dimensionTile(dimension));
    return row;
}

// "Assessment identity and versions", closed until its title is pressed.
QWidget *identitySection(const OrvexResearchEvidenceQuality &quality)
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("quality-identity"));
    QVBoxLayout *column = builderColumn(section, 4);
    column->setAlignment(Qt::AlignTop);
    auto *toggle
        = new KitButton(KitButton::Kind::text, QStringLiteral("Assessment identity and versions"));
    toggle->setObjectName(QStringLiteral("quality-identity-toggle"));
    column->addWidget(toggle, 0, Qt::AlignLeft);
    const QStringList lines {quality.version(), QStringLiteral("Policy: ") + quality.policy(),
        QStringLiteral("Checker: ") + quality.summaryText("checker_version"),
        QStringLiteral("Assessment hash: ") + quality.assessmentHash(),
        QStringLiteral("Manifest: ") + quality.summaryText("source_manifest_hash")};
    // All five lines go into one label, so a reader can select and copy them together, and the
    // toggle has a single widget to show or hide.
    QLabel *details = selectableBuilderText(lines.join(u'\n'), {11}, &muted);
    details->setObjectName(QStringLiteral("quality-identity-details"));
    column->addWidget(details);
    builderDisclosure(toggle, details);
    return section;
}

} // namespace

// The frame layout has to exist before rebuild runs, since rebuild adds the content widget to it.
// The frame then stays for the life of the card, and only the content inside it is exchanged.
OrvexResearchQualityCard::OrvexResearchQualityCard(const OrvexResearchEvidenceQuality &quality,
    OrvexResearchQualityCardActions actions, bool reassessing, QWidget *parent)
    : QWidget(parent), _quality(quality), _actions(std::move(actions)), _reassessing(reassessing)
{
    setObjectName(QStringLiteral("orvex-research-quality-card"));
    _frame = new QVBoxLayout(this);
    _frame->setContentsMargins(16, 16, 16, 16);
    rebuild();
}

void OrvexResearchQualityCard::setQuality(
    const OrvexResearchEvidenceQuality &quality, bool reassessing)
{
    // The actions given to the constructor are kept; only the quality and the reassessing flag are
    // replaced before the rebuild.
    _quality = quality;
    _reassessing = reassessing;
    rebuild();
}

void OrvexResearchQualityCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted on the card itself, so it lies beneath the child widgets, which Qt draws after their
    // parent.
    paintCardDecoration(painter, QRectF(rect()));
}

// Swaps the whole content for a new one made from the current members. It must run after each
// change to them, because the widgets hold finished texts and states and do not follow the members
// by themselves.
void OrvexResearchQualityCard::rebuild()
{
    if (_content) {
        // A button of the old content may be the one that asked for this rebuild.
        _frame->removeWidget(_content);
        // Deletion waits for the event loop, so the old content is hidden and detached now;
        // otherwise it would stay a child of the card until then, beside new widgets that carry
        // the same object names.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    _content = new QWidget(this);
    _frame->addWidget(_content);
    QVBoxLayout *column = builderColumn(_content, 8);
    // Full width, so that wrapped texts get the height their lines need.
    column->setAlignment(Qt::AlignTop);

    const QString grade = orvexResearchEvidenceGradeLabel(_quality.grade());
    StyledText *heading = builderText(grade, {14, 700}, gradeColor(_quality.grade()));
    heading->setObjectName(QStringLiteral("quality-grade"));
    // Gives assistive technology the grade as plain text, since the heading is a custom text
    // widget.
    heading->setAccessibleName(grade);
    column->addWidget(heading);
    column->addWidget(builderText(subtitleOf(_quality), {12}, &muted));
    column->addWidget(builderText(
        QStringLiteral("Current freshness: not reassessed. Evidence quality is not forecast "
                       "confidence, return probability or trade authorization."),
        {12}, &muted));
    if (const auto &counts = _quality.counts()) {
        StyledText *line = builderText(QStringLiteral("%1 expected · %2 available · %3 verified")
                                           .arg(counts->expected)
                                           .arg(counts->observed)
                                           .arg(counts->verified),
            {12, 600}, &ink);
        line->setObjectName(QStringLiteral("quality-counts"));
        column->addWidget(line);
    }
    if (_quality.isValid())
        column->addWidget(dimensionsRow(_quality.dimensions()));

    const QList<OrvexResearchEvidenceReason> &all = _quality.reasons();
    // QList::first must not be asked for more elements than there are, hence the minimum: 8
    // reasons give 5 while collapsed, 3 reasons give 3.
    const auto shown = _expanded ? all : all.first(std::min(all.size(), collapsedReasons));
    // Counts on across the families, so the object names stay unique within the card: families of
    // 2 and 3 reasons get the numbers 0 to 1 and 2 to 4.
    int index = 0;
    // Grouping comes after the cut, so a family whose reasons all lie beyond the first five has no
    // heading until the list is expanded.
    for (const OrvexResearchReasonGroup &group : groupOrvexResearchReasons(shown)) {
        StyledText *family = builderText(group.family, {11.5, 700}, &ink);
        family->setObjectName(QStringLiteral("quality-family-") + group.family);
        column->addSpacing(4);
        column->addWidget(family);
        for (const OrvexResearchEvidenceReason &reason : group.reasons)
            column->addWidget(reasonBlock(reason, index++));
    }
    // With exactly five reasons nothing is held back and no toggle appears; with seven it reads
    // "Show all 7 reasons".
    if (all.size() > collapsedReasons) {
        auto *toggle = new KitButton(KitButton::Kind::text,
            _expanded ? QStringLiteral("Show fewer reasons")
                      : QStringLiteral("Show all %1 reasons").arg(all.size()));
        toggle->setObjectName(QStringLiteral("quality-reasons-toggle"));
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            // The flag must change before rebuild, which reads it both for the list and for the
            // toggle's own text.
            _expanded = !_expanded;
            rebuild();
        });
        column->addWidget(toggle, 0, Qt::AlignLeft);
    }
    if (_quality.isValid())
        column->addWidget(identitySection(_quality));
    // Decided at each rebuild: without the callback there is no button at all, whereas a running
    // reassessment keeps the button but disables it.
    if (_actions.onReassess)
        column->addWidget(reassessButton(), 0, Qt::AlignLeft);
}

// Builds one reason from top to bottom: badge and title, the source if there is one, the
// explanation, and the inspect button. `index` serves only to name the block and its button.
QWidget *OrvexResearchQualityCard::reasonBlock(const OrvexResearchEvidenceReason &reason, int index)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("quality-reason-") + QString::number(index));
    QVBoxLayout *column = builderColumn(block, 4);
    column->setAlignment(Qt::AlignTop);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const bool blocking = reason.isBlocking();
    row->addWidget(new OrvexResearchBadge(reason.impactLabel(), textFont({11, 700}),
                       blocking ? CardTone {&negative, &blockingTint, &blockingTint}
                                : CardTone {&warningAmber, &qualifyingTint, &qualifyingTint}),
        0, Qt::AlignTop);
    // The stretch of 1 gives the title the width left over by the badge, so that long titles wrap
    // within it.
    row->addWidget(selectableBuilderText(reason.title(), {12.5, 600}, &ink), 1);
    column->addLayout(row);
    // An empty source label adds no widget, which also avoids a blank line with its spacing.
    if (const QString source = reason.sourceLabel(); !source.isEmpty())
        column->addWidget(selectableBuilderText(source, {11.5}, &muted));
    column->addWidget(selectableBuilderText(reason.explanation(), {12.5}, &ink));

    auto *inspect = new KitButton(KitButton::Kind::text, QStringLiteral("Inspect frozen check"));
    inspect->setObjectName(QStringLiteral("quality-reason-inspect-") + QString::number(index));
    // Nothing to open without an action: the button says so by being disabled.
    inspect->setEnabled(bool(_actions.onInspectReason) || bool(_actions.onInspect));
    // The reason is captured by value: the reference belongs to the groups that rebuild loops
    // over, and those are gone by the time the button can be pressed. The specific callback wins
    // over the general one, so a press calls just one of them.
    connect(inspect, &QAbstractButton::clicked, this, [this, reason] {
        if (_actions.onInspectReason)
            _actions.onInspectReason(reason);
        else if (_actions.onInspect)
            _actions.onInspect();
    });
    column->addWidget(inspect, 0, Qt::AlignLeft);
    return block;
}

// The label and the enabled state are fixed when the button is made. The card does not set the
// reassessing flag on a press; the owner reports the start and the end through setQuality, whose
// rebuild makes a new button.
QWidget *OrvexResearchQualityCard::reassessButton()
{
    auto *button = new KitButton(KitButton::Kind::text,
        _reassessing ? QStringLiteral("Checking frozen inputs…")
                     : QStringLiteral("Reassess frozen inputs (no paid rerun)"));
    button->setObjectName(QStringLiteral("quality-reassess"));
    button->setGlyph(kRefreshGlyph);
    button->setEnabled(!_reassessing);
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (_actions.onReassess)
            _actions.onReassess();
    });
    return button;
}

} // namespace orvex

#include "moc_orvex_research_quality_card.cpp"
