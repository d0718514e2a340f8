#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_history.h"
#include "app/research/orvex_research_run_view.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace orvex {

// The saved runs loaded so far, newest first, and the cursor of the next older page.
struct ORVEX_APP_EXPORT OrvexResearchHistoryState {
    QList<OrvexResearchRunSummary> runs;
    std::optional<QString> nextCursor; // none or empty: no older page

    bool hasMore() const { return nextCursor && !nextCursor->isEmpty(); }
};

// What the list is narrowed to; all empty means no filter.
struct ORVEX_APP_EXPORT OrvexResearchHistoryFilters {
    std::optional<QString> symbol; // upper case
    std::optional<OrvexResearchRunStatus> status;
    std::optional<QString> statusWire;

    bool isActive() const { return symbol || status; }
    bool operator==(const OrvexResearchHistoryFilters &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchParsedHistoryQuery {
    OrvexResearchHistoryFilters filters;
    std::optional<QString> notice; // why an input was refused
};

// A status choice is an OrvexResearchRunStatus in the variant, or anything else (refused); a
// ticker input is a text, or anything else (refused as more than one company). Null variants
// give no filter.
ORVEX_APP_EXPORT OrvexResearchParsedHistoryQuery parseOrvexResearchHistoryQuery(
    const QVariant &statusChoice, const QVariant &tickerInput);

// The loaded runs followed by the page's runs not loaded yet; the cursor becomes the page's.
ORVEX_APP_EXPORT OrvexResearchHistoryState appendOlderOrvexResearchRuns(
    const OrvexResearchHistoryState &state, const OrvexResearchRunHistoryPage &page);

struct ORVEX_APP_EXPORT OrvexResearchMergedHistory {
    OrvexResearchHistoryState state;
    int added = 0;
    bool replaced = false; // the page did not reach the loaded runs, so it took their place
};

// A fresh first page merged into the loaded runs: unknown runs go on top and known runs take
// the page's fields in place. When the whole page is unknown and more pages follow it, the
// loaded runs cannot be joined to it and are dropped.
ORVEX_APP_EXPORT OrvexResearchMergedHistory mergeNewestOrvexResearchRuns(
    const OrvexResearchHistoryState &state, const OrvexResearchRunHistoryPage &page);

ORVEX_APP_EXPORT OrvexResearchRunSummary orvexResearchSummaryFromRunView(
    const OrvexResearchRunView &run);

// Whether two summaries would show the same row.
ORVEX_APP_EXPORT bool sameOrvexResearchSummary(
    const OrvexResearchRunSummary &left, const OrvexResearchRunSummary &right);

// "Started <day>": the day as the raw text wrote it when it starts with one, so a run started
// late in the evening west of Greenwich keeps its own date.
ORVEX_APP_EXPORT QString orvexResearchStartedLabel(const QDateTime &created, const QString &raw);
ORVEX_APP_EXPORT QString orvexResearchEvidenceBasisLabel(
    OrvexResearchInputMode mode, const QDateTime &time, const QString &raw);

} // namespace orvex
