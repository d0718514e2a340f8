#pragma once

#include "app/app_export.h"
#include "app/ask/ask_thread_controller.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

class PanelAskEntry;

// Characters of an answer kept for the card's preview before it is parsed.
inline constexpr qsizetype kPanelAskPreviewLimit = 3500;

// The card's plain-text preview of a Markdown answer: stock links become their symbols, images
// their labels, table cells are followed by a space.
ORVEX_APP_EXPORT QString panelAskPreview(const QString &text);
// "Research needs attention", "Researching…", the turn's status, or "Ask".
ORVEX_APP_EXPORT QString panelAskCardStatus(const PanelAskEntry &entry);
// The answer text the card previews: live, else the turn's partial text, else the last stored
// answer.
ORVEX_APP_EXPORT QString panelAskCardText(const PanelAskEntry &entry);

// An assistant message whose answer is stored in full.
ORVEX_APP_EXPORT bool isSavedAskMessage(const boost::json::object &message);

// What a board's saved-Ask narrative shows.
struct BoardNarrativeText {
    QString shown;
    // The shown text is a preview that exports leave out.
    bool preview = false;
};
ORVEX_APP_EXPORT BoardNarrativeText boardNarrativeText(const AskThreadSnapshot &snapshot,
    const std::optional<boost::json::object> &turn, const QList<boost::json::object> &messages);

// At most 100 source objects of a board's "sources" (none when it is not a list).
ORVEX_APP_EXPORT QList<boost::json::object> boardSources(const boost::json::value *value);
// The source a link names, or a note that its details are unavailable.
ORVEX_APP_EXPORT boost::json::object boardSource(
    const QString &id, const QList<boost::json::object> &sources);

} // namespace orvex
