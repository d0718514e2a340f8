/*
 * Turns filter choices and pages of saved runs into the values a history list shows. Free
 * functions take their input by const reference and hand back new values, so no state is held
 * between calls. Filter input is parsed into a filter set plus at most one notice. Older pages are
 * appended below the loaded runs and a fresh first page is merged above them, with run ids
 * deciding what counts as the same run. The remaining functions build a summary from a full run,
 * compare summaries and word their dates.
 */
#include "app/research/history/orvex_research_history_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace orvex {

namespace {

const QString kTickerNotice
    = QStringLiteral("That is not a ticker symbol, so no company filter was applied.");
const QString kManyTickersNotice = QStringLiteral("Only one company filter can be used at a time.");
const QString kStatusNotice
    = QStringLiteral("That is not a research status, so no status filter was applied.");

bool isFilterableStatus(OrvexResearchRunStatus status)
{
    return status != OrvexResearchRunStatus::expired && status != OrvexResearchRunStatus::unknown;
}

// The page's runs once each, at the place an id first appears and with its last entry's fields.
QList<OrvexResearchRunSummary> distinctRuns(const QList<OrvexResearchRunSummary> &runs)
{
    // Maps each id to its position in the result, so [a1, b, a2] becomes [a2, b]: the later entry
    // overwrites slot 0 instead of being appended.
    QHash<QString, qsizetype> at;
    QList<OrvexResearchRunSummary> distinct;
    for (const OrvexResearchRunSummary &run : runs) {
        const auto found = at.constFind(run.id);
        if (found != at.constEnd()) {
            distinct[*found] = run;
            continue;
        }
        at.insert(run.id, distinct.size());
        distinct.append(run);
    }
    return distinct;
}

// Prefers the day written in the raw text over a conversion to UTC: "2024-03-05T23:30:00-05:00"
// gives 2024-03-05, although the UTC day is already 2024-03-06. Without such a prefix the UTC day
// is used, and an invalid time or one at or before the epoch becomes "an unknown date".
QString isoDay(const QDateTime &time, const QString &raw)
{
    static const QRegularExpression datePrefix(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    if (datePrefix.match(raw).hasMatch())
        return raw.left(10);
    if (!time.isValid() || time.toMSecsSinceEpoch() <= 0)
        return QStringLiteral("an unknown date");
    const QDate day = time.toUTC().date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

// The two inputs are judged separately, so a refused ticker still lets a valid status through and
// the other way round. There is room for one notice, and the ticker's wins because it is set
// first.
OrvexResearchParsedHistoryQuery parseOrvexResearchHistoryQuery(
    const QVariant &statusChoice, const QVariant &tickerInput)
{
    static const QRegularExpression tickerPattern(QStringLiteral("^[A-Z][A-Z0-9.-]{0,14}$"));
    OrvexResearchParsedHistoryQuery parsed;
    if (tickerInput.metaType() == QMetaType::fromType<QString>()) {
        // Trimmed and upper-cased before matching, so " brk.b " is accepted as BRK.B. Text that is
        // blank after trimming counts as no filter and raises no notice.
        const QString ticker = tickerInput.toString().trimmed().toUpper();
        if (tickerPattern.match(ticker).hasMatch())
            parsed.filters.symbol = ticker;
        else if (!ticker.isEmpty())
            parsed.notice = kTickerNotice;
    } else if (!tickerInput.isNull()) {
        parsed.notice = kManyTickersNotice;
    }
    if (statusChoice.isNull())
        return parsed;
    // The type must match exactly; a plain integer with the value of a status is refused, not
    // converted.
    const bool isStatus = statusChoice.metaType() == QMetaType::fromType<OrvexResearchRunStatus>();
    const auto status
        = isStatus ? statusChoice.value<OrvexResearchRunStatus>() : OrvexResearchRunStatus::unknown;
    if (isFilterableStatus(status)) {
        // Both forms of the status are set together, so they can't disagree.
        parsed.filters.status = status;
        parsed.filters.statusWire = QString::fromLatin1(research::wireName(status));
    } else if (!parsed.notice) {
        parsed.notice = kStatusNotice;
    }
    return parsed;
}

OrvexResearchHistoryState appendOlderOrvexResearchRuns(
    const OrvexResearchHistoryState &state, const OrvexResearchRunHistoryPage &page)
{
    // Starts from a copy of the loaded runs. A run that is already loaded keeps its loaded fields
    // here, unlike in the merge of a newest page.
    OrvexResearchHistoryState appended {state.runs, page.nextCursor};
    QSet<QString> known;
    for (const OrvexResearchRunSummary &run : state.runs)
        known.insert(run.id);
    for (const OrvexResearchRunSummary &run : page.runs) {
        if (known.contains(run.id))
            continue;
        // Recording the id at once also drops a repeat within the same page.
        known.insert(run.id);
        appended.runs.append(run);
    }
    return appended;
}

OrvexResearchMergedHistory mergeNewestOrvexResearchRuns(
    const OrvexResearchHistoryState &state, const OrvexResearchRunHistoryPage &page)
{
    // Repeats must go first: the overlap test below compares the number of added runs with the
    // page size, and a duplicate would distort both.
    const QList<OrvexResearchRunSummary> pageRuns = distinctRuns(page.runs);
    QHash<QString, qsizetype> pageIndex;
    for (qsizetype i = 0; i < pageRuns.size(); ++i)
        pageIndex.insert(pageRuns[i].id, i);
    QSet<QString> known;
    for (const OrvexResearchRunSummary &run : state.runs)
        known.insert(run.id);

    OrvexResearchMergedHistory merged;
    // With [c, b, a] loaded and a page [e, d, c], this puts e and d on top and makes added 2. The
    // loop further down then appends c with the page's fields, followed by b and a.
    for (const OrvexResearchRunSummary &run : pageRuns) {
        if (!known.contains(run.id))
            merged.state.runs.append(run);
    }
    merged.added = int(merged.state.runs.size());
    // An empty page joins nothing, so it never stands in for the loaded runs.
    const bool noOverlap = !pageRuns.isEmpty() && merged.added == pageRuns.size();
    // With [c, b, a] loaded and a page [g, f, e] that has a cursor, runs may lie between e and c,
    // so joining them could hide a gap. The result is then the page alone, with its own cursor and
    // added at 3. Without a cursor nothing older follows the page, so the lists are joined.
    if (noOverlap && page.nextCursor && !state.runs.isEmpty()) {
        merged.state.nextCursor = page.nextCursor;
        merged.replaced = true;
        return merged;
    }
    for (const OrvexResearchRunSummary &run : state.runs) {
        const auto fresh = pageIndex.constFind(run.id);
        merged.state.runs.append(fresh == pageIndex.constEnd() ? run : pageRuns[*fresh]);
    }
    // The loaded runs reach further back than the page, so their cursor still marks where older
    // runs continue. The page's cursor is right only when nothing was loaded.
    merged.state.nextCursor = state.runs.isEmpty() ? page.nextCursor : state.nextCursor;
    return merged;
}

OrvexResearchRunSummary orvexResearchSummaryFromRunView(const OrvexResearchRunView &run)
{
    OrvexResearchRunSummary summary;
    summary.id = run.id;
    summary.symbol = run.symbol;
    summary.status = run.status;
    summary.rawStatus = run.rawStatus;
    summary.presetId = run.config.presetId;
    summary.rawPresetId = run.config.rawPresetId;
    summary.horizon = run.config.horizon;
    summary.createdAt = run.createdAt;
    summary.rawCreatedAt = run.rawCreatedAt;
    summary.inputMode = run.inputMode;
    summary.rawEvidenceCutoff = run.rawEvidenceCutoff;
    // The cutoff time is copied only when the run has a raw text for it; otherwise the summary's
    // field keeps its default.
    if (!run.rawEvidenceCutoff.isEmpty())
        summary.evidenceCutoff = run.evidenceCutoff;
    return summary;
}

bool sameOrvexResearchSummary(
    const OrvexResearchRunSummary &left, const OrvexResearchRunSummary &right)
{
    return left.id == right.id && left.symbol == right.symbol && left.rawStatus == right.rawStatus
        && left.status == right.status && left.rawPresetId == right.rawPresetId
        && left.horizon == right.horizon && left.createdAt == right.createdAt
        && left.rawCreatedAt == right.rawCreatedAt && left.inputMode == right.inputMode
        && left.evidenceCutoff == right.evidenceCutoff
        && left.rawEvidenceCutoff == right.rawEvidenceCutoff;
}

QString orvexResearchStartedLabel(const QDateTime &created, const QString &raw)
{
    return QStringLiteral("Started ") + isoDay(created, raw);
}

QString orvexResearchEvidenceBasisLabel(
    OrvexResearchInputMode mode, const QDateTime &time, const QString &raw)
{
    return (mode == OrvexResearchInputMode::saved ? QStringLiteral("Using evidence captured on ")
                                                  : QStringLiteral("Fresh evidence captured "))
        + isoDay(time, raw);
}

} // namespace orvex
