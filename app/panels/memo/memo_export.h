#pragma once

#include "app/app_export.h"
#include "app/panels/panel_widget.h"
#include "app/shared/memo_file_saver.h"

#include <QHash>
#include <QList>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// The saved evidence of each widget, by widget id.
using MemoEvidence = QHash<QString, boost::json::object>;
using ReadMemoEvidence = std::function<QCoro::Task<boost::json::object>(PanelWidget widget)>;

inline constexpr int kMemoWidgetBudget = 100;
inline constexpr int kMemoBoardCells = 50;
inline constexpr int kMemoTableRows = 50;

// The widgets a memo visits, in order: boards give their narrative and cells in their place, two
// levels deep at most; an id already visited is skipped; 100 visits in all.
ORVEX_APP_EXPORT QList<PanelWidget> memoWidgets(const QList<PanelWidget> &widgets);
// Reads each visited widget's evidence in turn; authored text needs no read, and a failed read
// is recorded as unavailable.
ORVEX_APP_EXPORT QCoro::Task<MemoEvidence> readMemoEvidence(
    QList<PanelWidget> widgets, ReadMemoEvidence read);
// The Markdown memo of a panel or of one widget (a list of one).
ORVEX_APP_EXPORT QString buildMemoMarkdown(const QString &asOf, const MemoEvidence &evidence,
    const QString &title, const QList<PanelWidget> &widgets);

// The answer a saved Ask widget's evidence holds, as the memo prints it.
ORVEX_APP_EXPORT QString savedAskMarkdown(const boost::json::object &evidence);
// The text of a note, Markdown or text widget; none for other widgets.
ORVEX_APP_EXPORT std::optional<QString> authoredMemoText(const PanelWidget &widget);
ORVEX_APP_EXPORT QString memoFilename(const QString &title);

// Through the system save panel; none when nothing was saved.
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> savePanelMemo(
    QString filename, QString markdown, MemoFileSaver::CanWrite canWrite = {});

} // namespace orvex
