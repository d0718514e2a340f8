#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_outcome.h"
#include "app/panels/panel_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

enum class PanelKind { thesis, screen, compare, other };

struct PanelKindInfo {
    const char *name;
    const char *pluralLabel;
    const char *singularLabel;
    char32_t icon;
};

ORVEX_APP_EXPORT const PanelKindInfo &panelKindInfo(PanelKind kind);
ORVEX_APP_EXPORT PanelKind panelKindOf(const PanelDocument &document);

// One heading of the panel list: a kind, or the archive when `kind` is none.
struct PanelGroup {
    QString id;
    QString label;
    std::optional<PanelKind> kind;
    QList<PanelTabRef> tabs;
};

// Screens, compares, theses, other, then the archive; each newest first, ties in workspace order.
ORVEX_APP_EXPORT QList<PanelGroup> groupPanels(const QList<PanelTabRef> &tabs);

ORVEX_APP_EXPORT QString panelTitle(const PanelTab &tab);
ORVEX_APP_EXPORT QString panelWidgetCount(const PanelTab &tab);
// "<n> widgets · <age>" under a title in the list.
ORVEX_APP_EXPORT QString panelListSubtitle(const PanelTab &tab, const QDateTime &now);
// "<kind> · <n> widgets · Updated <age>" under the canvas title.
ORVEX_APP_EXPORT QString panelCanvasSubtitle(const PanelTab &tab, const QDateTime &now);

// What the page's toast shows after a command.
struct PanelToast {
    quint64 serial = 0;
    QString message;
    bool undoable = false;
    bool retryable = false;
};

// Whether the prompt bar answers the outcome itself (a question back or an unsupported ask).
ORVEX_APP_EXPORT bool promptBarHandles(const PanelCommandOutcome &outcome);
ORVEX_APP_EXPORT PanelToast panelToastFor(const PanelCommandOutcome &outcome, quint64 serial);

// A typed title trimmed, with each run of white space made one space.
ORVEX_APP_EXPORT QString cleanPanelTitle(const QString &text);

} // namespace orvex
