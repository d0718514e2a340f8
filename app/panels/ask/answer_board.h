#pragma once

#include "app/app_export.h"
#include "app/panels/widgets/panel_widget_body.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>
#include <boost/json.hpp>

class QVBoxLayout;

namespace orvex {

class PanelAskEntry;
class ResearchMarkdown;
class StyledText;

// A research answer as one document: its narrative (Markdown, a saved Ask or another widget),
// then up to 50 evidence cells, each a complete widget under its provenance. Boards nested
// two deep are not drawn.
class ORVEX_APP_EXPORT AnswerBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCells = 50;
    static constexpr int kMaxDepth = 2;

    AnswerBoard(
        const PanelsScope *scope, const PanelWidgetContext &context, QWidget *parent = nullptr);

private:
    QWidget *narrative(const PanelsScope *scope, const PanelWidgetContext &context);
    QWidget *cell(const PanelsScope *scope, const PanelWidgetContext &context,
        const boost::json::object &cell);
};

// Opens the source a narrative links to, or a note that its details are unavailable.
ORVEX_APP_EXPORT QWidget *showBoardSource(
    QWidget *context, const QString &id, const QList<boost::json::object> &sources, Clock &clock);

// A board's narrative that is a saved Ask: the saved answer, or the live one while it streams.
class ORVEX_APP_EXPORT BoardNarrative : public QWidget {
    Q_OBJECT
public:
    BoardNarrative(
        const PanelsScope *scope, QString tabId, PanelWidget narrative, QWidget *parent = nullptr);

    void refresh();

private:
    PanelWidget _narrative;
    Clock *_clock = nullptr;
    QPointer<PanelAskEntry> _entry;
    StyledText *_note;
    ResearchMarkdown *_text = nullptr;
    StyledText *_state;
    // What the narrative's source links may open: the turn's, the messages', the live evidence.
    QList<boost::json::object> _sources;
};

} // namespace orvex
