/*
 * Builds the list of text rows that make up a call tile, each with its position, height, style and
 * color. A small builder stacks rows downwards from the bottom edge of the last one, and the
 * layout function feeds it in reading order. Warnings and identifiers take a row only when they
 * apply, so the height depends on the call and on whether the identifiers are open, but not on the
 * tile's width.
 */
#include "app/research/inspect/orvex_research_call_tile_layout.h"

#include "app/research/inspect/orvex_research_call_texts.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"

#include <cmath>

namespace orvex {

namespace {

using Row = OrvexResearchCallTileRow;

constexpr qreal kBlockGap = 6;
constexpr qreal kFactGap = 4;
// Between the identifiers button and the identifiers it opens onto.
constexpr qreal kToggleGap = 2;

class TileRows {
public:
    void line(const QString &text, const TextStyle &style, ColorGetter color)
    {
        place({Row::Kind::line, {}, text, style, color}, kBlockGap);
    }

    void facts(const QList<OrvexResearchFact> &facts, qreal gapBefore = kBlockGap)
    {
        qreal gap = gapBefore;
        for (const OrvexResearchFact &fact : facts) {
            // Matches the word the text functions give for missing data; such a value is muted
            // whatever its tone.
            const bool unknown = fact.value == u"Unknown";
            TextStyle style {12};
            style.italic = unknown;
            place({Row::Kind::fact, fact.label, fact.value, style,
                      unknown ? &muted : orvexResearchToneColor(fact.tone)},
                gap);
            // Only the first fact of a group stands off by the wider gap; the rest follow closely.
            gap = kFactGap;
        }
    }

    void toggle(const QString &text, qreal height)
    {
        place({Row::Kind::toggle, {}, text, {12}, &muted}, kBlockGap, height);
    }

    OrvexResearchCallTileLayout done()
    {
        _layout.height = _bottom + OrvexResearchCallTileLayout::kEndMargin;
        // Moves the rows out, so the builder must not be used after this.
        return std::move(_layout);
    }

private:
    void place(Row row, qreal gap, qreal height = 0)
    {
        // The first row ignores its gap and starts at the end margin. With rows 18 high, it spans
        // 10 to 28 and a line after it starts at 28 + 6 = 34.
        row.top = _layout.rows.isEmpty() ? OrvexResearchCallTileLayout::kEndMargin : _bottom + gap;
        // Text rows pass no height and get one line of their font, rounded up.
        row.height = height > 0 ? height : std::ceil(lineAdvance(row.style));
        _bottom = row.top + row.height;
        _layout.rows.append(std::move(row));
    }

    OrvexResearchCallTileLayout _layout;
    qreal _bottom = 0;
};

} // namespace

OrvexResearchCallTileLayout layOutOrvexResearchCallTile(
    const OrvexResearchCallRecord &call, bool identifiersShown, qreal toggleHeight)
{
    TileRows rows;
    rows.line(orvexResearchCallTitle(call), {13, 700}, &ink);
    rows.line(orvexResearchCallSummary(call), {12}, &muted);
    rows.facts(orvexResearchCallModelFacts(call));
    if (isOrvexResearchCallRerouted(call))
        rows.line(QStringLiteral("This call did not run on the model first requested."), {12},
            &warningAmber);
    rows.facts(orvexResearchCallUsageFacts(call));
    if (call.accountingQuarantined) {
        rows.line(
            QStringLiteral("Spending records for this call need review; values shown are only "
                           "those independently known."),
            {12}, &warningAmber);
    }
    rows.facts({orvexResearchCallDurationFact(call)});
    rows.toggle(QStringLiteral("Technical identifiers"), toggleHeight);
    // Being last, the identifiers change only the tile's height when opened or closed; the rows
    // above stay where they are.
    if (identifiersShown)
        rows.facts(orvexResearchCallIdentifierFacts(call), kToggleGap);
    return rows.done();
}

} // namespace orvex
