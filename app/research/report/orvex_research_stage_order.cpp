/*
 * Ranks the stages of a run for display and tallies their statuses. The comparison goes from phase
 * to round to node key and stops at the first difference. The tally walks a list once and passes
 * each status to the same add method that callers can use for one stage at a time, so both ways
 * give equal counts.
 */
#include "app/research/report/orvex_research_stage_order.h"

namespace orvex {

namespace {

int phaseOf(QStringView rawNodeKey)
{
    // A key without a dot makes indexOf return -1, and left(-1) keeps the whole view, so "final"
    // matches as well as "risk.x" cut to "risk".
    const QStringView first = rawNodeKey.left(rawNodeKey.indexOf(u'.'));
    if (first == u"evidence")
        return 0;
    if (first == u"analyst")
        return 1;
    if (first == u"research" || first == u"debate" || first == u"research_chair")
        return 2;
    if (first == u"proposal")
        return 3;
    if (first == u"risk")
        return 4;
    if (first == u"final" || first == u"final_dossier")
        return 5;
    if (first == u"publish")
        return 6;
    return 9;
}

template<typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int orvexResearchStageSortCompare(const OrvexResearchStageView &a, const OrvexResearchStageView &b)
{
    if (const int byPhase = threeWay(phaseOf(a.rawNodeKey), phaseOf(b.rawNodeKey)))
        return byPhase;
    if (const int byRound = threeWay(a.round, b.round))
        return byRound;
    // QStringView::compare promises only a sign, so threeWay folds it to -1, 0 or 1 like the other
    // two steps.
    return threeWay(QStringView(a.rawNodeKey).compare(b.rawNodeKey, Qt::CaseSensitive), 0);
}

void OrvexResearchStageTotals::add(OrvexResearchStageStatus status)
{
    using Status = OrvexResearchStageStatus;
    ++total;
    switch (status) {
    case Status::succeeded:
        ++succeeded;
        ++finished;
        break;
    case Status::running:
    case Status::retrying:
        ++active;
        break;
    case Status::queued:
    case Status::pending:
    case Status::ready:
        ++queued;
        break;
    case Status::blocked:
    case Status::unknown:
        ++blocked;
        break;
    case Status::skipped:
        ++skipped;
        ++finished;
        break;
    case Status::failed:
        ++failed;
        break;
    case Status::canceled:
        ++canceled;
        break;
    }
}

OrvexResearchStageTotals orvexResearchStageTotals(const QList<OrvexResearchStageView> &stages)
{
    OrvexResearchStageTotals totals;
    for (const OrvexResearchStageView &stage : stages)
        totals.add(stage.status);
    return totals;
}

} // namespace orvex
