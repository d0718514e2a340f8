/*
 * Draws the strip that tells which sources are held for one earnings event, and redraws it in full
 * whenever the loader reports a change. The constructor makes the loader as a child object,
 * connects its changed() signal to refresh(), and hands it the event last, so that no signal
 * raised by that first request is missed. refresh() keeps no state of its own: it reads the
 * loader's flags and coverage and shows a waiting note, a failure with a retry button, or the
 * sources themselves.
 */
#include "app/stock/transcripts/research/earnings_coverage_header.h"

#include "app/stock/transcripts/research/earnings_coverage.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

namespace orvex {

namespace tr = transcript_research;
namespace ec = earnings_coverage;

namespace {

// One style lookup on the state supplies the icon, its colour and the state text, so these agree
// within a chip. The kind supplies the label and the chip's object name.
QWidget *coverageChip(const json::Object &source)
{
    const QString kind = tr::text(source, "kind");
    const ec::StateStyle look = ec::stateStyle(tr::text(source, "state"));
    auto *chip = new FramedGroup(&surface, 6);
    chip->setObjectName(QStringLiteral("coverage-chip-") + kind);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(9, 5, 9, 5);
    row->setSpacing(6);
    auto *icon = new IconGlyph(researchIcon(look.icon), 14, look.color);
    // A glyph marked as mirrored is turned only in right-to-left layouts; other glyphs keep their
    // drawing in both directions.
    if (look.mirrored && chip->layoutDirection() == Qt::RightToLeft)
        icon->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(icon);
    row->addWidget(new StyledText(ec::kindLabel(kind), {12}, &ink));
    // The date joins the state in one text, as "label · date"; without a date the separator is
    // left out too.
    QString state = look.label;
    const QString date = tr::text(source, "published_date");
    if (!date.isEmpty())
        state += QStringLiteral(" · ") + date;
    row->addWidget(new StyledText(state, {11}, look.color));
    return chip;
}

} // namespace

EarningsCoverageHeader::EarningsCoverageHeader(
    OrvexApi &api, const QString &symbol, int year, int quarter, QWidget *parent)
    : FilledBox(&paper, &line, parent), _loader(new EarningsCoverageLoader(api, this))
{
    setObjectName(QStringLiteral("earnings-coverage"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(10, 10, 10, 11);
    _column->setSpacing(0);
    connect(_loader, &EarningsCoverageLoader::changed, this, &EarningsCoverageHeader::refresh);
    _loader->setEvent(symbol, year, quarter);
}

void EarningsCoverageHeader::setEvent(const QString &symbol, int year, int quarter)
{
    _loader->setEvent(symbol, year, quarter);
}

void EarningsCoverageHeader::refresh()
{
    // The branches below only append, so the old content has to go first or the states would pile
    // up.
    clearLayout(_column);
    const auto &coverage = _loader->coverage();
    // The waiting note needs both conditions: while a load runs with coverage already held, the
    // code goes on and keeps showing that coverage.
    if (_loader->loading() && !coverage) {
        _column->addWidget(
            new StyledText(QStringLiteral("Checking sources for this quarter…"), {12}, &muted));
        return;
    }
    // Failure is tested before the coverage is drawn, so it wins even if the loader still holds an
    // answer.
    if (_loader->failed()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new StyledText(
            QStringLiteral("Source coverage is unavailable right now."), {12}, &muted));
        auto *retry = researchButton(
            KitButton::Kind::text, QStringLiteral("Retry"), 0, [this] { _loader->load(); }, this);
        retry->setObjectName(QStringLiteral("coverage-retry"));
        row->addWidget(retry);
        row->addStretch(1);
        _column->addLayout(row);
        return;
    }
    // With no coverage an empty object stands in, and the title still has the loader's own year
    // and quarter to name the event.
    const json::Object answer = coverage.value_or(json::Object {});
    auto *titleRow = new QWidget;
    auto *titleFlow = new FlowLayout(titleRow, 10, 4);
    titleFlow->setContentsMargins(0, 0, 0, 0);
    titleFlow->addWidget(
        new StyledText(ec::title(answer, _loader->year(), _loader->quarter()), {12, 600}, &ink));
    const bool aligned = ec::aligned(answer);
    auto *alignment
        = new StyledText(aligned ? QStringLiteral("Sources agree on the fiscal period")
                                 : QStringLiteral("Sources disagree on the fiscal period"),
            {11}, aligned ? &muted : &negative);
    alignment->setObjectName(QStringLiteral("coverage-alignment"));
    titleFlow->addWidget(alignment);
    _column->addWidget(titleRow);
    _column->addSpacing(8);
    auto *chips = new QWidget;
    auto *chipFlow = new FlowLayout(chips, 8, 6);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    for (const json::Value &source : tr::objects(answer, "sources"))
        chipFlow->addWidget(coverageChip(source.as_object()));
    _column->addWidget(chips);
    for (const QString &reason : ec::reasonLines(answer)) {
        _column->addSpacing(4);
        _column->addWidget(wrappedText(reason, {11}, &muted));
    }
}

} // namespace orvex

#include "moc_earnings_coverage_header.cpp"
