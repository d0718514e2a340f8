#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_call_record.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"

#include <QList>
#include <QString>

// Where a call tile places each of its texts: one line each, so every height is known from the
// call alone and a tile never measures its texts to find its size.
namespace orvex {

struct ORVEX_APP_EXPORT OrvexResearchCallTileRow {
    enum class Kind {
        // One text across the tile: the title, the summary and the warnings.
        line,
        // A label in the fixed column and its value beside it; only values are selectable.
        fact,
        // The "Technical identifiers" button.
        toggle,
    };

    Kind kind = Kind::line;
    QString label;
    QString text;
    TextStyle style;
    ColorGetter color = &ink;
    qreal top = 0;
    qreal height = 0;
};

struct ORVEX_APP_EXPORT OrvexResearchCallTileLayout {
    static constexpr qreal kSideMargin = 12;
    static constexpr qreal kEndMargin = 10;
    static constexpr qreal kLabelWidth = OrvexResearchFactRows::kLabelWidth;
    static constexpr qreal kColumnGap = 12;
    // Where values start, from the tile's left edge.
    static constexpr qreal kValueLeft = kSideMargin + kLabelWidth + kColumnGap;

    QList<OrvexResearchCallTileRow> rows;
    qreal height = 0;
};

// The rows of a call's tile from the top: title, summary, models, the reroute warning, tokens and
// costs, the review warning, duration, the identifiers button and, when shown, the identifiers.
ORVEX_APP_EXPORT OrvexResearchCallTileLayout layOutOrvexResearchCallTile(
    const OrvexResearchCallRecord &call, bool identifiersShown, qreal toggleHeight);

} // namespace orvex
