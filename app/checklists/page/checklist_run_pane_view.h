#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_runs.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

class ChecklistRunController;
struct ChecklistLiveItem;

// "revenue growth gte 10 over 3 fy".
ORVEX_APP_EXPORT QString formatChecklistClause(const ChecklistClause &clause);
// Local "YYYY-MM-DD HH:MM"; "Not started" without a time.
ORVEX_APP_EXPORT QString formatChecklistDate(const std::optional<QDateTime> &time);

// "<run id>-q<ordinal>-c<n>", n counted from 1.
ORVEX_APP_EXPORT QString checklistAnchorId(const QString &runId, qint64 ordinal, int position);
// Citation target → anchor id for one card: each cell's trimmed address and "#c<n>"; a later
// cell with the same address wins.
using ChecklistAnchorMap = QHash<QString, QString>;
ORVEX_APP_EXPORT ChecklistAnchorMap checklistAnchorMap(
    const QString &runId, qint64 ordinal, const QList<ChecklistCell> &cells);
// The anchor id a citation target names in this card, or none.
ORVEX_APP_EXPORT std::optional<QString> resolveChecklistCitation(
    const QString &target, const ChecklistAnchorMap &anchors);

// What a tap on a link of an answer does.
struct ORVEX_APP_EXPORT ChecklistLinkAction {
    enum class Kind { none, anchor, stock, web };
    Kind kind = Kind::none;
    QString value;
    bool operator==(const ChecklistLinkAction &) const = default;
};
ORVEX_APP_EXPORT ChecklistLinkAction checklistLinkAction(
    const QString &href, const QString &text, const ChecklistAnchorMap &anchors);

// One link of an answer, kept aside while the text goes to the Markdown view with the link
// replaced by a reference to its index.
struct ORVEX_APP_EXPORT ChecklistBlurbLink {
    QString text;
    QString href;
    bool citation = false;
    bool operator==(const ChecklistBlurbLink &) const = default;
};
struct ORVEX_APP_EXPORT ChecklistBlurb {
    QString markdown;
    QList<ChecklistBlurbLink> links;
    bool operator==(const ChecklistBlurb &) const = default;
};
// Citation links ("#c1" to "#c5", "/panels#...") that name no cell of the card become plain
// text; every other link is routed back through checklistBlurbLinkTarget.
ORVEX_APP_EXPORT ChecklistBlurb prepareChecklistBlurb(
    const QString &markdown, const ChecklistAnchorMap &anchors);

// Prepares an answer as it streams: it only grows, and no link spans a blank line, so what lies
// before its last blank line is prepared once instead of at every token.
class ORVEX_APP_EXPORT ChecklistBlurbStream {
public:
    ChecklistBlurb prepare(const QString &answer, const ChecklistAnchorMap &anchors, bool live);

private:
    QString _answer;
    ChecklistAnchorMap _anchors;
    ChecklistBlurb _settled;
    qsizetype _settledLength = 0;
};
// "source:L<n>" links of a prepared blurb: the index, or none.
ORVEX_APP_EXPORT std::optional<qsizetype> checklistBlurbLinkIndex(const QString &reference);

// What one question card shows, the live item counted in.
struct ORVEX_APP_EXPORT ChecklistCardContent {
    QList<ChecklistCell> cells;
    QString answer;
    QString status;
    QString activity;
    bool operator==(const ChecklistCardContent &) const = default;
};
ORVEX_APP_EXPORT ChecklistCardContent checklistCardContent(
    const ChecklistItem &item, const std::optional<ChecklistLiveItem> &live);

// Which header actions show and which are enabled.
struct ORVEX_APP_EXPORT ChecklistPaneActions {
    bool start = false;
    QString startLabel;
    bool pause = false;
    bool rerun = false;
    bool editList = false;
    bool deleteRun = false;
    bool itemActions = false;
    // Everything but Pause is disabled while working.
    bool enabled = true;
    bool operator==(const ChecklistPaneActions &) const = default;
};
ORVEX_APP_EXPORT ChecklistPaneActions checklistPaneActions(const ChecklistRunController &run);

// "Delete this ALPN run of "Quality"? This cannot be undone."
ORVEX_APP_EXPORT QString checklistDeleteMessage(const ChecklistRunView &run);
// "<symbol> — <start> (<status>)".
ORVEX_APP_EXPORT QString checklistHistoryLabel(const ChecklistRunSummary &summary);

} // namespace orvex
