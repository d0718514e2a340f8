#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/table_format.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvex {

// How one value of a table or metric grid shows: text, colour, slant, hover and screen-reader
// texts.
struct ORVEX_APP_EXPORT PanelCellLook {
    enum class Tone { ink, muted, positive, negative };

    QString text;
    QString fullText;
    Tone tone = Tone::ink;
    bool italic = false;
    QString tooltip;
    QString accessibleName;
};

ORVEX_APP_EXPORT PanelCellLook panelCellLook(const PanelTableCell *cell,
    const PanelTableColumn &column, TableSignColors signColors, const TableColumnRecipe *recipe);
// Status, source, period, time and note joined with " · ".
ORVEX_APP_EXPORT QString describePanelCell(const PanelTableCell &cell);

// The popover's title and its lines under the title, in order.
ORVEX_APP_EXPORT QString panelCellDetailsTitle(const PanelTableCell *cell);
ORVEX_APP_EXPORT QStringList panelCellDetailLines(
    const PanelTableCell *cell, const PanelTableColumn &column);
// The server's address only when it is plain http or https with a host: a "javascript:" or
// "file:" address never becomes a link.
ORVEX_APP_EXPORT std::optional<QUrl> publicSourceUrl(const std::optional<QString> &url);
// At most 320 wide and never wider than the window less 16.
ORVEX_APP_EXPORT QSize panelCellDetailsMaxSize(const QSize &window);

} // namespace orvex
