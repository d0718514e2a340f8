#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;
class PanelsWorkspaceController;

// Selects the company's thesis panel, creating it first when there is none. Gives the panel's
// id; none when the request went stale, the symbol names no ticker, the workspace was busy or
// the panel could not be made.
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> openThesisPanel(OrvexApi &api,
    PanelsWorkspaceController &workspace, QString symbol, std::function<bool()> isCurrent);

// The company's saved private note as a note widget for the memo; none for an archived panel,
// a panel about no company or a blank note. Fails with "Export account changed." when the
// account changed during the read.
ORVEX_APP_EXPORT QCoro::Task<std::optional<PanelWidget>> savedThesisNoteForMemo(
    OrvexApi &api, PanelTabRef tab, std::function<bool()> stillCurrent);

} // namespace orvex
