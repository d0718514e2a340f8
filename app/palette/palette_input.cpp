/*
 * Splits the palette field's text into a kind and a query, ranks titles against a query, and
 * decides whether Enter has a row to run; no function here keeps state.
 */
#include "app/palette/palette_input.h"

#include <algorithm>

namespace orvex {

PaletteInput PaletteInput::parse(const QString &raw)
{
    const QString text = raw.trimmed();
    // A blank after "$" stays: it makes the symbol invalid rather than another one.
    if (text.startsWith(u'$'))
        return {PaletteInputKind::ticker, text.mid(1).toUpper()};
    if (text.startsWith(u'#'))
        return {PaletteInputKind::panel, text.mid(1).trimmed()};
    return {PaletteInputKind::text, text};
}

int paletteRank(QStringView lowerTitle, QStringView lowerQuery)
{
    // The comparison is case-sensitive, so both sides must come lower-cased.
    if (lowerTitle == lowerQuery)
        return 0;
    return lowerTitle.startsWith(lowerQuery) ? 1 : 2;
}

bool paletteHasResultDefault(
    const PaletteInput &input, const QList<PaletteResult> &results, bool moved)
{
    if (results.isEmpty())
        return false;
    if (moved || input.kind != PaletteInputKind::text || input.query.isEmpty())
        return true;
    // Plain text may be a question, so only a command titled exactly like it counts: "Settings"
    // for "settings", not for "setting".
    const QString query = input.query.toLower();
    return std::any_of(results.cbegin(), results.cend(), [&query](const PaletteResult &row) {
        return row.isCommand && row.title.toLower() == query;
    });
}

} // namespace orvex
