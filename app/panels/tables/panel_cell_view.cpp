/*
 * Turns a table cell into what the user reads: its text and tone in the table, its tooltip and
 * accessible name, and the title and lines of its details. A missing cell is handled like one
 * marked unavailable, so callers may pass null wherever a pointer is taken. The last two functions
 * vet a source link and bound the size of the details.
 */
#include "app/panels/tables/panel_cell_view.h"

#include <algorithm>

namespace orvex {

namespace {

// When this returns false the cell is not null; the code below relies on that before it
// dereferences.
bool unavailable(const PanelTableCell *cell)
{
    return !cell || cell->status == u"unavailable";
}

QString nonEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

// Joins the parts that have text, in a fixed order: status, source, period, time, note. A part
// without text leaves no stray separator behind.
QString describePanelCell(const PanelTableCell &cell)
{
    QString status;
    if (cell.status == u"stale")
        status = QStringLiteral("Delayed data");
    else if (cell.status == u"unavailable")
        status = QStringLiteral("Data unavailable");
    const QStringList parts {status, tableSourceLabel(cell.source), nonEmpty(cell.period),
        cell.asOf ? formatCellStamp(cell.asOf) : QString(), nonEmpty(cell.note)};
    QStringList present;
    for (const QString &part : parts)
        if (!part.isEmpty())
            present.append(part);
    return present.join(QStringLiteral(" · "));
}

PanelCellLook panelCellLook(const PanelTableCell *cell, const PanelTableColumn &column,
    TableSignColors signColors, const TableColumnRecipe *recipe)
{
    PanelCellLook look;
    look.text = formatTableValue(cell, column);
    look.fullText = formatTableValue(cell, column, false);
    const bool stale = cell && cell->isStale();
    look.italic = stale;
    // The sign colour is kept for current values; a stale or unavailable one is muted whether it
    // rose or fell.
    if (unavailable(cell) || stale) {
        look.tone = PanelCellLook::Tone::muted;
    } else {
        const TableSign sign = signColorOf(cell, column, signColors, recipe);
        look.tone = sign == TableSign::positive ? PanelCellLook::Tone::positive
            : sign == TableSign::negative       ? PanelCellLook::Tone::negative
                                                : PanelCellLook::Tone::ink;
    }
    // An unavailable cell has no value worth repeating, so its note, if it has one, takes the
    // place of the whole tooltip.
    if (unavailable(cell)) {
        const QString note = cell ? nonEmpty(cell->note) : QString();
        look.tooltip = note.isEmpty() ? QStringLiteral("Data unavailable") : note;
    } else {
        look.tooltip = look.fullText + QStringLiteral(" · ") + describePanelCell(*cell);
    }
    look.accessibleName = column.label + QStringLiteral(": ") + look.fullText
        + (stale ? QStringLiteral(". Delayed data") : QString())
        + QStringLiteral(". Show source details");
    return look;
}

QString panelCellDetailsTitle(const PanelTableCell *cell)
{
    if (unavailable(cell))
        return QStringLiteral("Data unavailable");
    return cell->isStale() ? QStringLiteral("Delayed data") : QStringLiteral("Source details");
}

// The value line and the time line are present even for a null cell; source, period, currency and
// note appear only when the cell supplies them.
QStringList panelCellDetailLines(const PanelTableCell *cell, const PanelTableColumn &column)
{
    QStringList lines {column.label + QStringLiteral(": ") + formatTableValue(cell, column, false)};
    if (cell)
        lines.append(tableSourceLabel(cell->source));
    if (cell && !nonEmpty(cell->period).isEmpty())
        lines.append(QStringLiteral("Period: ") + *cell->period);
    if (cell && !nonEmpty(cell->currency).isEmpty())
        lines.append(QStringLiteral("Currency: ") + *cell->currency);
    lines.append(formatCellStamp(cell ? cell->asOf : std::nullopt));
    if (cell && !nonEmpty(cell->note).isEmpty())
        lines.append(*cell->note);
    return lines;
}

std::optional<QUrl> publicSourceUrl(const std::optional<QString> &url)
{
    if (!url || url->isEmpty())
        return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it. Relative paths, other
    // schemes and addresses without a host, such as "https:", give no link.
    const QUrl parsed(*url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

QSize panelCellDetailsMaxSize(const QSize &window)
{
    // Leaves 16 pixels of the window free in each direction: a window 300 wide allows 284, one
    // 1000 wide allows 320. Below 16 the result stays at 0 instead of going negative.
    return {std::max(0, std::min(320, window.width() - 16)), std::max(0, window.height() - 16)};
}

} // namespace orvex
